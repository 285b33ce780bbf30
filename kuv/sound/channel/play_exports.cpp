// Playing, stopping, fading and pausing sounds, and their state.
#include "kuv/sound/channel/post.h"

namespace kuv::sound {

namespace {

// The channel a handle names (with its kind), else null.
SoundChannel* Slot(SoundCore* s, SoundHandle h, int* kind = nullptr) {
  // Checks the handle only. The channel may be empty, so callers test loaded themselves once they
  // hold the lock.
  int k, index;
  if (!s || !SplitHandle(h, &k, &index)) return nullptr;
  SoundChannel& c = s->banks[k][index];
  if (kind) *kind = k;
  return &c;
}

constexpr int kDone = -1;  // what a preparation returns to give 1 without posting

// Under the sound lock, `prepare` readies the channel and returns the
// command to post (or 0 to refuse, or kDone); a posted command is waited for.
template <class Prepare>
int PostCommand(SoundHandle handle, Prepare prepare) {
  SoundCore* s = Sound();
  int kind;
  SoundChannel* c = Slot(s, handle, &kind);
  if (!c) return 0;
  int command;
  {
    SoundLock lock(s->lock);
    command = prepare(*s, *c, kind);
    // Nothing is posted for 0 or kDone, so there is nothing to wait for: 0 gives 0, kDone gives 1.
    if (command <= 0) return command == kDone ? 1 : 0;
    s->lastEvent = 0;
    c->command = command;
  }
  // The block above has ended the lock, which WaitTaken needs: while it were held here, the
  // command could not be taken.
  WaitTaken(*s, *c, command);
  return 1;
}

// A plain cast would turn -1 into 4294967295 ms.
uint32_t Ms(int ms) { return static_cast<uint32_t>(ms < 0 ? 0 : ms); }

}  // namespace

}  // namespace kuv::sound

using namespace kuv::sound;

extern "C" int KuvSoundPlay(SoundHandle handle, int loop) {
  return PostCommand(handle, [loop](SoundCore& s, SoundChannel& c, int kind) {
    if (!c.loaded) return 0;
    c.loop = loop;
    // The buffer is silenced before it is stopped and rewound, and gets its real volume back only
    // after it has started. kDone then skips the posting.
    if (!Streamed(kind)) {
      // A static buffer is played here and now.
      s.mixer.SetVolume(c.buffer, kSilence);
      if (c.playing) s.mixer.Stop(c.buffer);
      s.mixer.SetPosition(c.buffer, 0);
      s.mixer.Play(c.buffer, loop != 0);
      ApplyVolume(s, c);
      c.playing = 1;
      s.lastEvent = 0;
      return kDone;
    }
    // A stream is started by the sound thread, through the fade command with a time of 10 ms.
    c.fadeState = kFadeNone;
    c.fadeTime = 10;
    return static_cast<int>(kCmdFadePlay);
  });
}

// Unlike KuvSoundPlay this posts the command for static buffers too.
extern "C" int KuvSoundPlayFade(SoundHandle handle, int loop, int fadeMs) {
  return PostCommand(handle, [loop, fadeMs](SoundCore&, SoundChannel& c, int) {
    if (!c.loaded) return 0;
    c.fadeState = kFadeNone;
    c.loop = loop;
    c.fadeTime = Ms(fadeMs);
    return static_cast<int>(kCmdFadePlay);
  });
}

extern "C" int KuvSoundStop(SoundHandle handle) {
  return PostCommand(handle, [](SoundCore&, SoundChannel& c, int) {
    if (!c.loaded || !c.playing) return 0;
    c.fadeState = kFadeNone;
    return static_cast<int>(kCmdStop);
  });
}

extern "C" int KuvSoundStopFade(SoundHandle handle, int fadeMs) {
  return PostCommand(handle, [fadeMs](SoundCore&, SoundChannel& c, int) {
    if (!c.loaded || !c.playing) return 0;
    // A fade-out under way keeps its own time: a second call with 500 ms changes nothing and gives
    // 1. A time of 0 gets past this and posts a new stop.
    if (c.fadeState == kFadeOut && fadeMs != 0) return kDone;
    c.fadeTime = Ms(fadeMs);
    c.fadeState = kFadeNone;
    return static_cast<int>(kCmdFadeStop);
  });
}

extern "C" int KuvSoundPause(SoundHandle handle, int pause, int fadeMs) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c) return 0;
  {
    SoundLock lock(s->lock);
    // Both sides are compared as truth values, so pausing a paused channel with any nonzero value
    // gives 0.
    if (!c->loaded || !c->playing || (pause != 0) == (c->paused != 0)) return 0;
    c->paused = pause != 0;
    // Without a positive time the fade fields stay as they were.
    if (fadeMs > 0) {
      c->fadeState = pause ? kFadeOut : kFadeIn;
      c->fadeStart = KuvtimeGetTime();
      c->fadeTime = static_cast<uint32_t>(fadeMs);
    }
    s->lastEvent = 0;
    c->command = pause ? kCmdPause : kCmdResume;
  }
  // Only wakes the thread; unlike the calls through PostCommand, it returns without waiting for
  // the command to be taken.
  s->mixer.Wake();
  return 1;
}

extern "C" int KuvSoundPlayIs(SoundHandle handle) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c) return 0;
  SoundLock lock(s->lock);
  if (!c->loaded) return 0;
  // Chosen by type, not by bank: type 3 answers from the record's own flag, the others from the
  // mixer.
  if (c->type == 3) return c->playing;
  return s->mixer.Playing(c->buffer) ? 1 : 0;
}

// Handle 0 gives 0, while a bad handle or an empty channel gives -1.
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
  // Both marks change under one lock, so a holder of the lock never sees a new loop start with an
  // old end.
  SoundLock lock(s->lock);
  if (!c->loaded) return 0;
  c->loopStart = loopStart;
  c->end = end;
  return 1;
}
