// Playing, stopping, fading and pausing sounds, and their state.
#include "kuv/sound/channel/post.h"

namespace kuv::sound {

namespace {

// The channel a handle names (with its kind), else null.
SoundChannel* Slot(SoundCore* s, SoundHandle h, int* kind = nullptr) {
  int k, index;
  if (!s || !SplitHandle(h, &k, &index)) return nullptr;
  SoundChannel& c = s->banks[k][index];
  if (kind) *kind = k;
  return &c;
}

// Sets a command for the thread, under the sound lock.
void Post(SoundCore& s, SoundChannel& c, int command) {
  s.lastEvent = 0;
  c.command = command;
}

}  // namespace

}  // namespace kuv::sound

using namespace kuv::sound;

extern "C" int KuvSoundPlay(SoundHandle handle, int loop) {
  SoundCore* s = Sound();
  int kind;
  SoundChannel* c = Slot(s, handle, &kind);
  if (!c) return 0;
  {
    SoundLock lock(s->lock);
    if (!c->loaded) return 0;
    if (!Streamed(kind)) {
      s->mixer.SetVolume(c->buffer, kSilence);
      if (c->playing) s->mixer.Stop(c->buffer);
      s->mixer.SetPosition(c->buffer, 0);
      s->mixer.Play(c->buffer, loop != 0);
      ApplyVolume(*s, *c);
      c->loop = loop;
      c->playing = 1;
      s->lastEvent = 0;
      return 1;
    }
    c->loop = loop;
    c->fadeState = kFadeNone;
    c->fadeTime = 10;
    Post(*s, *c, kCmdFadePlay);
  }
  WaitTaken(*s, *c, kCmdFadePlay);
  return 1;
}

extern "C" int KuvSoundPlayFade(SoundHandle handle, int loop, int fadeMs) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c) return 0;
  {
    SoundLock lock(s->lock);
    if (!c->loaded) return 0;
    c->fadeState = kFadeNone;
    c->loop = loop;
    c->fadeTime = static_cast<uint32_t>(fadeMs < 0 ? 0 : fadeMs);
    Post(*s, *c, kCmdFadePlay);
  }
  WaitTaken(*s, *c, kCmdFadePlay);
  return 1;
}

extern "C" int KuvSoundStop(SoundHandle handle) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c) return 0;
  {
    SoundLock lock(s->lock);
    if (!c->loaded || !c->playing) return 0;
    c->fadeState = kFadeNone;
    Post(*s, *c, kCmdStop);
  }
  WaitTaken(*s, *c, kCmdStop);
  return 1;
}

extern "C" int KuvSoundStopFade(SoundHandle handle, int fadeMs) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c) return 0;
  {
    SoundLock lock(s->lock);
    if (!c->loaded || !c->playing) return 0;
    if (c->fadeState == kFadeOut && fadeMs != 0) return 1;
    c->fadeTime = static_cast<uint32_t>(fadeMs < 0 ? 0 : fadeMs);
    c->fadeState = kFadeNone;
    Post(*s, *c, kCmdFadeStop);
  }
  WaitTaken(*s, *c, kCmdFadeStop);
  return 1;
}

extern "C" int KuvSoundPause(SoundHandle handle, int pause, int fadeMs) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c) return 0;
  {
    SoundLock lock(s->lock);
    if (!c->loaded || !c->playing || (pause != 0) == (c->paused != 0)) return 0;
    c->paused = pause != 0;
    if (fadeMs > 0) {
      c->fadeState = pause ? kFadeOut : kFadeIn;
      c->fadeStart = KuvtimeGetTime();
      c->fadeTime = static_cast<uint32_t>(fadeMs);
    }
    Post(*s, *c, pause ? kCmdPause : kCmdResume);
  }
  s->mixer.Wake();
  return 1;
}

extern "C" int KuvSoundPlayIs(SoundHandle handle) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c) return 0;
  SoundLock lock(s->lock);
  if (!c->loaded) return 0;
  if (c->type == 3) return c->playing;
  return s->mixer.Playing(c->buffer) ? 1 : 0;
}

extern "C" int KuvSoundGetState(SoundHandle handle) {
  if (handle == 0) return 0;
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c) return -1;
  SoundLock lock(s->lock);
  return c->loaded ? c->fadeState : -1;
}

extern "C" int KuvSoundSetStartEnd(SoundHandle handle, uint32_t loopStart, uint32_t end) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c) return 0;
  SoundLock lock(s->lock);
  if (!c->loaded) return 0;
  c->loopStart = loopStart;
  c->end = end;
  return 1;
}
