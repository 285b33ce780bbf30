/*
 * Resamples PCM by walking a 32.32 fixed-point position through a small window of source frames.
 * Convert picks the Run instance for the sample width and channel count; Run makes the output
 * frames and calls Refill when the pair it needs is not held. Reset must come first, as it sizes
 * the window and sets the step. Position, window and end flag then carry over from one Convert
 * call to the next.
 */
#include "kuv/sound/decode/convert.h"

#include <cstring>

#include "host/bytes.h"
#include "kuv/sound/mixer/pcm.h"

namespace kuv::sound {

namespace {
constexpr uint32_t kBufferFrames = 4096;
}

void StreamConverter::Reset(const PcmFormat& format, uint32_t fraction) {
  format_ = format;
  step_ = StepOf(format.rate);
  pos_ = fraction;
  buffer_.assign(static_cast<size_t>(kBufferFrames) * format.BlockAlign(), 0);
  frames_ = 0;
  ended_ = false;
}

void StreamConverter::Refill(uint32_t keep, const PullBytes& pull) {
  const uint32_t align = format_.BlockAlign();
  // A large step can pass the window's end: with 4096 frames held and i at 4098, keep becomes 4096
  // and pos_ is left at frame 2 of the data read next.
  if (keep > frames_) keep = frames_;  // frames not read yet are read (and passed) next
  const uint32_t kept = frames_ - keep;
  std::memmove(buffer_.data(), buffer_.data() + static_cast<size_t>(keep) * align, static_cast<size_t>(kept) * align);
  pos_ -= static_cast<uint64_t>(keep) << 32;
  frames_ = kept;
  // Reads whole frames; a partial frame at the source's end is dropped.
  uint32_t bytes = 0;
  const uint32_t room = (kBufferFrames - kept) * align;
  uint8_t* at = buffer_.data() + static_cast<size_t>(kept) * align;
  while (bytes < room) {
    const uint32_t got = pull(at + bytes, room - bytes);
    if (got == 0) {
      ended_ = true;
      break;
    }
    bytes += got;
  }
  frames_ += bytes / align;
}

template <int Bits, int Channels>
uint32_t StreamConverter::Run(uint8_t* out, uint32_t frames, const PullBytes& pull) {
  uint32_t made = 0;
  while (made < frames) {
    uint32_t i = static_cast<uint32_t>(pos_ >> 32);
    // Frame i and the one after it must be held, unless the source ended.
    if (i + 1 >= frames_ && !ended_) {
      Refill(i, pull);
      continue;
    }
    if (i >= frames_) break;
    float l, r;
    FrameAt<Bits, Channels>(buffer_.data(), i, l, r);
    const uint32_t fraction = static_cast<uint32_t>(pos_);
    if (fraction && i + 1 < frames_) {
      float l1, r1;
      FrameAt<Bits, Channels>(buffer_.data(), i + 1, l1, r1);
      l = Lerp(l, l1, fraction);
      r = Lerp(r, r1, fraction);
    }
    uint8_t* o = out + static_cast<size_t>(made) * 4;
    host::StoreLe16(o, static_cast<uint16_t>(Saturate16(l)));
    host::StoreLe16(o + 2, static_cast<uint16_t>(Saturate16(r)));
    pos_ += step_;
    ++made;
  }
  return made;
}

uint32_t StreamConverter::Convert(uint8_t* out, uint32_t frames, const PullBytes& pull) {
  // Any width but 16 is read as 8-bit, and any channel count but 2 as mono.
  if (format_.bits == 16) return format_.channels == 2 ? Run<16, 2>(out, frames, pull) : Run<16, 1>(out, frames, pull);
  return format_.channels == 2 ? Run<8, 2>(out, frames, pull) : Run<8, 1>(out, frames, pull);
}

}  // namespace kuv::sound
