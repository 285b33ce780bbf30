// Volumes, pan, frequency and the inspection of channels.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "kuv/sound/channel/post.h"

namespace kuv::sound {

namespace {

std::atomic<float> g_voiceSpeed{0.0f};  // kept for the game, not applied

// Accepts a null core, so one test covers both sound being down and a handle that names no
// channel. It runs before the lock is taken: the banks are fixed arrays in the core, so the
// address holds, but the channel's fields must be read under the lock.
SoundChannel* Slot(SoundCore* s, SoundHandle h) { return s ? ChannelOf(*s, h) : nullptr; }

bool CommandPending(int command) {
  return command == kCmdPlay || command == kCmdStop || command == kCmdRelease || command == kCmdFadePlay ||
         command == kCmdFadeStop;
}

// Parameter n of a channel, under the sound lock.
int Param(SoundCore& s, const SoundChannel& c, int n) {
  // Parameters 5 and 6 need a running sound and give -1 unless the channel is both loaded and
  // playing.
  const bool live = c.loaded && c.playing;
  switch (n) {
    case 0:
      return static_cast<int>(c.start);
    case 1:
      return static_cast<int>(c.loopStart);
    case 2:
      return static_cast<int>(c.end);
    case 3:
      return static_cast<int>(c.readPosition);
    case 4:
      return static_cast<int>(c.bufferBytes);
    case 5:
      // Time since fadeStart whatever fadeState says, so parameter 15 must be read with it.
      return live ? static_cast<int>(KuvtimeGetTime() - c.fadeStart) : -1;
    case 6:
      return live ? static_cast<int>(s.mixer.Position(c.buffer)) : -1;
    case 7:
      return c.loaded;
    case 8:
      return c.playing;
    case 9:
      return c.loop;
    case 10:
      return c.isOgg;
    case 11:
      return c.endReached;
    case 12:
      return c.paused;
    case 13:
      return c.command;
    case 14:
      return c.type;
    case 15:
      return c.fadeState;
    case 16:
      return static_cast<int>(c.fadeTime);
    case 17:
      return c.reserved;
    case 18:
      return c.reserved || c.loaded || c.playing;
    case 19:
      return c.source ? 1 : 0;
    case 20:
      return static_cast<int>(c.fadeStart);
    case 21:
      return c.volume;
    case 22:
      return static_cast<int>(c.lastPlayCursor);
    case 23:
      return static_cast<int>(c.playedPosition);
    default:
      return 0;
  }
}

}  // namespace

}  // namespace kuv::sound

using namespace kuv::sound;

extern "C" int KuvSoundSetVolume(int volume, int type) {
  SoundCore* s = Sound();
  if (!s || type < 0 || type > 7) return 0;
  SoundLock lock(s->lock);
  // Out of range input is clamped, not refused: 12000 is stored as 10000 and -5 as 0.
  s->master[type] = std::clamp(volume, 0, 10000);
  const int kind = CountKind(type);
  for (int i = 0; i < kBankSizes[kind]; ++i) {
    SoundChannel& c = s->banks[kind][i];
    // The bank is walked by slot, so c.type is compared to leave sounds of other types alone. A
    // fading channel is passed over because applying its plain volume would break into the fade.
    if (!c.loaded || c.fadeState != kFadeNone || c.type != type) continue;
    // Type 3 is also left alone while a start, stop or release waits; the new master is already
    // stored by then.
    if (type == 3 && CommandPending(c.command)) continue;
    ApplyVolume(*s, c);
  }
  return 1;
}

extern "C" int KuvSoundGetVolume(int* out, int type) {
  SoundCore* s = Sound();
  if (!s || !out || type < 0 || type > 7) return -1;
  SoundLock lock(s->lock);
  *out = s->master[type];
  return *out;
}

extern "C" int KuvSoundSetPrimaryVolume(int volume) {
  SoundCore* s = Sound();
  if (!s) return 0;
  SoundLock lock(s->lock);
  // Stored unclamped; AttenuationOf limits the product to 0..10000 instead. At primary 5000 an
  // effective volume of 10000 becomes 5000, and 2000 x log10(0.5) gives -602.
  s->primary = volume;
  // Setting each master to its own value changes no master but runs the re-apply pass for each
  // type. The inner call locks again on the same thread, which needs the lock to be recursive.
  for (int t = 0; t < 8; ++t) KuvSoundSetVolume(s->master[t], t);
  return 1;
}

extern "C" int KuvSoundGetPrimaryVolume(void) {
  SoundCore* s = Sound();
  if (!s) return 0;
  SoundLock lock(s->lock);
  return s->primary;
}

extern "C" int KuvSoundSetVolumeChannel(SoundHandle handle, int volume) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c) return 0;
  SoundLock lock(s->lock);
  if (!c->loaded) return 0;
  c->volume = volume;
  // During a fade only the stored volume changes, so the level in the buffer is not disturbed.
  if (c->fadeState == kFadeNone) ApplyVolume(*s, *c);
  return 1;
}

extern "C" int KuvSoundGetVolumeChannel(SoundHandle handle) {
  // Handle 0 answers 0 even with sound down; other handles without a loaded channel give -1.
  if (handle == 0) return 0;
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c) return -1;
  SoundLock lock(s->lock);
  return c->loaded ? c->volume : -1;
}

extern "C" int KuvSoundSetVolumeRatio(SoundHandle handle, float ratio) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c) return 0;
  SoundLock lock(s->lock);
  if (!c->loaded) return 0;
  c->gain = ratio;
  return 1;
}

extern "C" int KuvSoundSetPanChannel(SoundHandle handle, int pan) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c) return 0;
  SoundLock lock(s->lock);
  return c->loaded && s->mixer.SetPan(c->buffer, pan) ? 1 : 0;
}

extern "C" int KuvSoundSetFraquencyChannel(SoundHandle handle, int frequency) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  // A negative value is refused before the cast, which would turn -1 into 4294967295.
  if (!c || frequency < 0) return 0;
  SoundLock lock(s->lock);
  return c->loaded && s->mixer.SetFrequency(c->buffer, static_cast<uint32_t>(frequency)) ? 1 : 0;
}

extern "C" int KuvSoundSetFreq(SoundHandle handle, int frequency) {
  return KuvSoundSetFraquencyChannel(handle, frequency);
}

extern "C" int KuvSoundGetFreq(SoundHandle handle) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c) return -1;
  SoundLock lock(s->lock);
  const uint32_t f = c->loaded ? s->mixer.Frequency(c->buffer) : 0;
  return f ? static_cast<int>(f) : -1;
}

// For a streamed kind this describes the stream buffer, not the source file. Bytes per second are
// rate x block align: 44100 Hz 16-bit stereo gives 176400.
extern "C" int KuvGetSoundBufferFormat(SoundHandle handle, SoundWaveFormat* out) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  PcmFormat f;
  if (!c || !out) return 0;
  SoundLock lock(s->lock);
  if (!c->loaded || !s->mixer.Format(c->buffer, &f)) return 0;
  *out =
      SoundWaveFormat{1, f.channels, f.rate, f.rate * f.BlockAlign(), static_cast<uint16_t>(f.BlockAlign()), f.bits, 0};
  return 1;
}

extern "C" int KuvSoundGetPlayCursorToBuffer(SoundHandle handle, void* buffer, int bytes) {
  SoundCore* s = Sound();
  SoundChannel* c = Slot(s, handle);
  if (!c || !buffer || bytes <= 0) return 0;
  SoundLock lock(s->lock);
  if (!c->loaded) return 0;
  const int64_t cursor = s->mixer.Position(c->buffer);
  const uint32_t size = s->mixer.Size(c->buffer);
  if (cursor < 0 || cursor >= size) return 0;
  // The copy stops at the buffer's end and does not wrap: with the cursor at 352000 of 352800
  // bytes, a request for 4096 yields 800. The caller learns of success only, not the count.
  const uint32_t n = std::min(static_cast<uint32_t>(bytes), size - static_cast<uint32_t>(cursor));
  return s->mixer.Peek(c->buffer, static_cast<uint32_t>(cursor), buffer, n) ? 1 : 0;
}

extern "C" int KuvSoundGetChannelCount(int type) {
  SoundCore* s = Sound();
  if (!s) return 0;
  const int kind = CountKind(type);
  SoundLock lock(s->lock);
  int free = 0;
  for (int i = 0; i < kBankSizes[kind]; ++i) {
    const SoundChannel& c = s->banks[kind][i];
    // A claimed slot is taken too: its load is still opening the file and has not set loaded yet.
    free += !c.loaded && !c.reserved && !c.claimed;
  }
  return free;
}

extern "C" int KuvSoundGetStatus(int index) {
  SoundCore* s = Sound();
  if (!s || index < 0 || index > 1) return -1;
  SoundLock lock(s->lock);
  return s->banks[2][index].command;
}

extern "C" int KuvSoundGetNowChannel(void) {
  SoundCore* s = Sound();
  if (!s) return -1;
  SoundLock lock(s->lock);
  // Index 0 wins when both channels hold a source.
  if (s->banks[2][0].source) return 0;
  if (s->banks[2][1].source) return 1;
  return -1;
}

extern "C" int KuvSoundGetParam(int index, int n) {
  SoundCore* s = Sound();
  if (!s || index < 0 || index > 1) return 0;
  SoundLock lock(s->lock);
  return Param(*s, s->banks[2][index], n);
}

extern "C" int KuvSoundGetParamByType(int type, int index, int n) {
  // The index limit follows the bank chosen here: type 2 reads kind 7 and accepts 0 to 7. A bad
  // type or index gives 0, which a valid parameter can also be.
  static constexpr int kKindOfType[7] = {1, 3, 7, 2, 4, 5, 6};
  SoundCore* s = Sound();
  if (!s || type < 0 || type > 6) return 0;
  const int kind = kKindOfType[type];
  if (index < 0 || index >= kBankSizes[kind]) return 0;
  SoundLock lock(s->lock);
  return Param(*s, s->banks[kind][index], n);
}

// Hands back the speed held before this call, not the new one.
extern "C" float KuvSetVoiceSpeed(float speed) { return g_voiceSpeed.exchange(std::clamp(speed, 0.0f, 200.0f)); }

extern "C" float KuvGetVoiceSpeed(void) { return g_voiceSpeed.load(); }
