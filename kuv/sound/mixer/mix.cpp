// The mix: every playing voice summed into 32-bit floats, then rounded to
// the nearest 16-bit value and saturated.
#include <algorithm>

#include "kuv/sound/mixer/mixer_state.h"
#include "kuv/sound/mixer/pcm.h"

namespace kuv::sound {

// Adds one buffer voice to the accumulator in runs. Each run stops at the next notification, the
// buffer's end or the end of the request, so the inner loop needs no test for them.
template <int Bits, int Channels>
void MixBufferVoice(Mixer::Impl& m, VoiceId id, Voice& v, uint32_t frames) {
  const PcmBuffer& b = *v.buffer;
  const uint8_t* data = b.data.data();
  const uint32_t n = b.frames;
  const uint64_t end = static_cast<uint64_t>(n) << 32;
  const uint64_t step = v.step;
  const bool heard = v.globalFocus || m.focus.load(std::memory_order_relaxed);
  // An unheard voice is mixed with zero gain rather than skipped, so its cursor and notifications
  // keep their timing.
  const float gl = heard ? v.gainLeft : 0.0f, gr = heard ? v.gainRight : 0.0f;
  float* acc = m.accumulator.data();
  uint32_t k = 0;
  while (k < frames) {
    if (v.pos >= end) {
      // The remainder keeps the overshoot: position 10.5 in a 10-frame buffer goes on at 0.5. One
      // step can exceed a very short buffer, which a single subtraction would not cover.
      v.pos %= end;
      v.nextNote = 0;  // a new pass
    }
    const uint32_t frame = static_cast<uint32_t>(v.pos >> 32);
    // A step above one frame can pass several notifications; the loop raises them together at this
    // output frame.
    while (v.nextNote < v.noteFrames.size() && v.noteFrames[v.nextNote] <= frame) {
      if (v.notify)
        m.fired.push_back(MixEvent{MixEvent::kNotify, id, v.cookie, v.noteIndex[v.nextNote], m.mixedFrames + k});
      ++v.nextNote;
    }
    // Mix up to the next notification's frame or the end, whichever is first.
    const uint64_t limit =
        v.nextNote < v.noteFrames.size() ? static_cast<uint64_t>(v.noteFrames[v.nextNote]) << 32 : end;
    // Steps needed to reach the limit, rounded up: from 0.5 to frame 3 at step 1 takes 3 and lands
    // on 3.5. The limit lies beyond the cursor here, so the run is at least 1 and the outer loop
    // advances.
    const uint64_t run = std::min<uint64_t>((limit - v.pos + step - 1) / step, frames - k);
    uint64_t pos = v.pos;
    float* out = acc + static_cast<size_t>(k) * 2;
    for (uint64_t j = 0; j < run; ++j, pos += step, out += 2) {
      const uint32_t i = static_cast<uint32_t>(pos >> 32);
      const uint32_t fraction = static_cast<uint32_t>(pos);
      float l0, r0;
      FrameAt<Bits, Channels>(data, i, l0, r0);
      if (fraction) {
        // The frame after the last is the first of a looping buffer and the
        // last itself of one that ends.
        const uint32_t next = i + 1 < n ? i + 1 : v.looping ? 0 : i;
        float l1, r1;
        FrameAt<Bits, Channels>(data, next, l1, r1);
        l0 = Lerp(l0, l1, fraction);
        r0 = Lerp(r0, r1, fraction);
      }
      out[0] += l0 * gl;
      out[1] += r0 * gr;
    }
    v.pos = pos;
    k += static_cast<uint32_t>(run);
    if (pos >= end && !v.looping) {
      // Stopped in the frame after its last, and rewound as a finished buffer is.
      v.pos = 0;
      // The notification cursor has to follow the rewind, or the next play would miss the early
      // ones.
      SeekNotes(v);
      m.StopVoice(id, v, m.mixedFrames + k, m.fired);
      return;
    }
  }
}

void Mixer::Impl::MixVoice(VoiceId id, Voice& v, uint32_t frames) {
  if (v.ring) {
    FrameRing& r = *v.ring;
    const bool heard = v.globalFocus || focus.load(std::memory_order_relaxed);
    const float gl = heard ? v.gainLeft : 0.0f, gr = heard ? v.gainRight : 0.0f;
    // Ring frames are already at the output rate and are taken one for one. If the ring runs
    // short, the rest of the block gets nothing from this voice, which keeps playing.
    const uint32_t n = std::min(frames, r.count);
    float* out = accumulator.data();
    for (uint32_t j = 0; j < n; ++j) {
      const int16_t* s = &r.samples[static_cast<size_t>((r.head + j) % r.capacity) * 2];
      out[2 * j] += s[0] * gl;
      out[2 * j + 1] += s[1] * gr;
    }
    r.head = (r.head + n) % r.capacity;
    r.count -= n;
    r.consumed += n;
    return;
  }
  const PcmFormat& f = v.buffer->format;
  if (f.bits == 16) {
    if (f.channels == 2)
      MixBufferVoice<16, 2>(*this, id, v, frames);
    else
      MixBufferVoice<16, 1>(*this, id, v, frames);
  } else {
    if (f.channels == 2)
      MixBufferVoice<8, 2>(*this, id, v, frames);
    else
      MixBufferVoice<8, 1>(*this, id, v, frames);
  }
}

void Mixer::Mix(int16_t* out, uint32_t frames) {
  if (!out) return;
  std::vector<MixEvent> fired;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& m = *impl_;
    m.accumulator.assign(static_cast<size_t>(frames) * 2, 0.0f);
    m.fired.clear();
    for (size_t i = 0; i < m.voices.size(); ++i) {
      Voice& v = m.voices[i];
      if (v.used && v.playing) m.MixVoice(IdOf(i, v.generation), v, frames);
    }
    // Saturation waits until the voices are summed, so opposite peaks can cancel before anything
    // is clipped.
    for (size_t s = 0; s < m.accumulator.size(); ++s) out[s] = Saturate16(m.accumulator[s]);
    // Advanced after the voices, because their events are stamped as this count plus an offset
    // into the block.
    m.mixedFrames += frames;
    fired.swap(m.fired);
  }
  // Posted after the mixer lock is released, so a woken waiter can call the mixer without waiting
  // for this block.
  impl_->Post(fired);
}

}  // namespace kuv::sound
