// The software mixer: PCM buffers played by voices, mixed into 44,100 Hz
// signed 16-bit stereo. Mix is a pure function of the mixer's state (no
// clock), so the output device and tests pull exact frames from it.
//
// Units follow the channels' expectations: volume is an attenuation in
// hundredths of a decibel (-10000 silent .. 0 full), pan in the same unit
// (negative attenuates the right side, positive the left), frequency in Hz
// (0 = the buffer's own rate). The play cursor is the next frame to mix.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace kuv::sound {

constexpr uint32_t kOutputRate = 44100;
constexpr uint32_t kMinFrequency = 100;
constexpr uint32_t kMaxFrequency = 200000;
constexpr int32_t kSilence = -10000;
constexpr int32_t kPanMax = 10000;
// The notification offset that stands for "the voice stopped".
constexpr uint32_t kStopOffset = 0xFFFFFFFFu;

struct PcmFormat {
  uint32_t rate = kOutputRate;
  uint16_t channels = 2;
  uint16_t bits = 16;
  uint32_t BlockAlign() const { return channels * (bits / 8u); }
  // 8-bit unsigned or 16-bit signed, mono or stereo, 100-200,000 Hz.
  bool Valid() const;
};

// Linear gain of an attenuation; -10000 and below give exactly 0.
float GainOf(int32_t attenuation);
// The 32.32 resampling step of a source rate against the output rate.
uint64_t StepOf(uint32_t rate);

// 0 is no voice; otherwise an index into the voice table and a generation.
using VoiceId = uint32_t;

// Something a waiter learns: a crossed notification offset, a stop, or a
// wake-up without one.
struct MixEvent {
  enum Kind : uint8_t { kNotify, kStop, kWake };
  Kind kind = kWake;
  VoiceId voice = 0;
  uint32_t cookie = 0;  // given with the notifications
  int index = -1;       // position of the offset in the list given
  uint64_t frame = 0;   // output frame (MixedFrames count) in which it fired
};

// A region of a buffer for writing: the second part is used when the
// region wraps past the end of the buffer.
struct Region {
  uint8_t* first = nullptr;
  uint32_t firstBytes = 0;
  uint8_t* second = nullptr;
  uint32_t secondBytes = 0;
};

class Mixer {
 public:
  Mixer();
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // A buffer of `bytes` zero bytes in `format` and the voice that plays it;
  // 0 for an invalid format or a size that holds no whole frame. A voice
  // without global focus is muted while the focus is away.
  VoiceId Create(const PcmFormat& format, uint32_t bytes, bool globalFocus = true);
  // A new voice over the same data (shared, counted), stopped at 0, starting
  // with the original's volume, pan and frequency; each keeps its own after.
  VoiceId Duplicate(VoiceId voice);
  // Stops (raising its stop notification) and frees the voice; the data goes
  // with the last voice that shares it.
  bool Release(VoiceId voice);

  // Pointers into the buffer for writing `bytes` from `offset` (0 bytes: the
  // whole buffer). The mixer lock is not held while the caller writes;
  // Unlock publishes what was written. The caller keeps off the region
  // being played.
  bool Lock(VoiceId voice, uint32_t offset, uint32_t bytes, Region* out);
  void Unlock(VoiceId voice);
  // Copies bytes of the buffer from offset (they must lie inside it).
  bool Peek(VoiceId voice, uint32_t offset, void* dst, uint32_t bytes) const;

  bool Play(VoiceId voice, bool loop);
  bool Stop(VoiceId voice);
  bool Playing(VoiceId voice) const;
  bool SetPosition(VoiceId voice, uint32_t byte);
  // The play cursor in bytes (whole frames), or -1 for an unknown voice.
  int64_t Position(VoiceId voice) const;

  // Attenuations beyond the range are clamped; a frequency outside
  // 100-200,000 Hz other than 0 is refused and the old one kept.
  bool SetVolume(VoiceId voice, int32_t attenuation);
  bool SetPan(VoiceId voice, int32_t pan);
  bool SetFrequency(VoiceId voice, uint32_t hz);
  int32_t Volume(VoiceId voice) const;
  int32_t Pan(VoiceId voice) const;
  // The rate played at (the buffer's own when set to 0), 0 for an unknown voice.
  uint32_t Frequency(VoiceId voice) const;
  bool Format(VoiceId voice, PcmFormat* out) const;
  // Bytes of the buffer, 0 for an unknown voice.
  uint32_t Size(VoiceId voice) const;

  // Byte offsets (kStopOffset for the stop) at which the voice raises an
  // event for the waiter; each fires once per pass, in the frame where the
  // cursor reaches the offset's frame. Replaces earlier ones.
  bool SetNotifications(VoiceId voice, const uint32_t* offsets, int count, uint32_t cookie);
  // The oldest event, waiting up to ms; false on time-out.
  bool WaitEvent(MixEvent* out, uint32_t ms);
  // Wakes the waiter with a kWake event.
  void Wake();

  // Whether the window has the focus; voices without global focus are
  // silent while it does not, their cursors going on.
  void SetFocus(bool active);

  // External stream voices: a producer writes 44,100 Hz stereo frames into
  // a ring of `capacity` frames that the mixer consumes while the voice
  // plays (with its volume and pan); an empty ring plays silence.
  VoiceId CreateStream(uint32_t capacity, bool globalFocus = true);
  // Copies up to count frames in; returns how many fitted.
  uint32_t StreamWrite(VoiceId voice, const int16_t* frames, uint32_t count);
  // Frames the ring can take now, and the frames consumed so far (the
  // producer's audio clock).
  uint32_t StreamSpace(VoiceId voice) const;
  uint64_t StreamConsumed(VoiceId voice) const;
  // Drops what the ring holds (a seek of the producer).
  bool StreamFlush(VoiceId voice);

  // Mixes `frames` frames of interleaved stereo into out.
  void Mix(int16_t* out, uint32_t frames);
  uint64_t MixedFrames() const;

  struct Impl;  // the state, known to the mixer's own files only

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kuv::sound
