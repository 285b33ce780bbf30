// Sample access and linear interpolation of PCM frames, shared by the
// mixer's voices and the conversion of stream sources, so that every rate
// change sounds the same.
#pragma once
#include <cstdint>
#include <cstring>

#include "host/bytes.h"

namespace kuv::sound {

// One sample as a 16-bit value: 16-bit signed little-endian as it is, 8-bit
// unsigned as (u - 128) << 8.
template <int Bits>
inline float SampleAt(const uint8_t* p) {
  if constexpr (Bits == 8) {
    return static_cast<float>((static_cast<int>(*p) - 128) * 256);
  } else {
    return static_cast<float>(static_cast<int16_t>(host::LoadLe16(p)));
  }
}

// Frame i of interleaved data as left and right; mono goes to both sides.
template <int Bits, int Channels>
inline void FrameAt(const uint8_t* data, uint32_t i, float& left, float& right) {
  constexpr uint32_t kSample = Bits / 8;
  const uint8_t* p = data + static_cast<size_t>(i) * kSample * Channels;
  left = SampleAt<Bits>(p);
  right = Channels == 2 ? SampleAt<Bits>(p + kSample) : left;
}

// a + (b - a) x fraction, the fraction in units of 2^-32.
inline float Lerp(float a, float b, uint32_t fraction) {
  return a + (b - a) * (static_cast<float>(fraction) * (1.0f / 4294967296.0f));
}

// A float sample rounded to the nearest 16-bit value, saturated.
inline int16_t Saturate16(float x) {
  if (x >= 32767.0f) return 32767;
  if (x <= -32768.0f) return -32768;
  return static_cast<int16_t>(__builtin_lrintf(x));
}

}  // namespace kuv::sound
