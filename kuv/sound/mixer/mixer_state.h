// The mixer's private state, shared by its parameter code (mixer.cpp) and
// the mixing loops (mix.cpp).
#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "host/zeroed_array.h"
#include "kuv/sound/mixer/mixer.h"

namespace kuv::sound {

struct PcmBuffer {
  PcmFormat format;
  host::ZeroedArray<uint8_t> data;
  uint32_t frames = 0;
};

// Frames of an external stream, 44,100 Hz stereo.
struct FrameRing {
  std::vector<int16_t> samples;  // capacity x 2
  uint32_t capacity = 0;
  uint32_t head = 0;   // next frame to play
  uint32_t count = 0;  // frames held
  uint64_t consumed = 0;
};

struct Voice {
  bool used = false;
  uint16_t generation = 0;
  std::shared_ptr<PcmBuffer> buffer;  // null for a stream voice
  std::unique_ptr<FrameRing> ring;    // null for a buffer voice
  uint64_t pos = 0;                   // frame << 32 | fraction
  bool playing = false, looping = false, globalFocus = true;
  int32_t volume = 0, pan = 0;
  uint32_t frequency = 0;  // 0: the buffer's rate
  uint64_t step = uint64_t{1} << 32;
  float gainLeft = 1.0f, gainRight = 1.0f;
  // Notification frames in ascending order with the index each was given
  // at; nextNote is the first one not yet reached in this pass.
  std::vector<uint32_t> noteFrames;
  std::vector<int> noteIndex;
  size_t nextNote = 0;
  int stopIndex = -1;  // -1: no stop notification
  bool notify = false;
  uint32_t cookie = 0;
};

struct Mixer::Impl {
  mutable std::mutex mutex;  // parameters, cursors, rings
  std::vector<Voice> voices;
  uint64_t mixedFrames = 0;
  std::vector<float> accumulator;
  std::vector<MixEvent> fired;  // events of the running Mix, posted after it
  std::atomic<bool> focus{true};

  std::mutex eventMutex;
  std::condition_variable eventCv;
  std::deque<MixEvent> events;

  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;
  // Raises the voice's stop notification and stops it; frame is where.
  void StopVoice(VoiceId id, Voice& v, uint64_t frame, std::vector<MixEvent>& out);
  void Post(const std::vector<MixEvent>& list);
  void MixVoice(VoiceId id, Voice& v, uint32_t frames);
};

inline VoiceId IdOf(size_t index, uint16_t generation) {
  return static_cast<VoiceId>(index + 1) | static_cast<VoiceId>(generation) << 16;
}

// The first notification at or after the cursor's frame.
inline void SeekNotes(Voice& v) {
  const uint32_t frame = static_cast<uint32_t>(v.pos >> 32);
  v.nextNote =
      static_cast<size_t>(std::lower_bound(v.noteFrames.begin(), v.noteFrames.end(), frame) - v.noteFrames.begin());
}

// The mixing loop of a buffer voice in one sample format.
template <int Bits, int Channels>
void MixBufferVoice(Mixer::Impl& m, VoiceId id, Voice& v, uint32_t frames);

}  // namespace kuv::sound
