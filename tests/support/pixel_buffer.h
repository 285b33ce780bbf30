// An owned buffer of 32-bit pixels with a pitch, and deterministic pixel
// noise, for the tests of the pixel routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PixelBuffer {
  int32_t w = 0, h = 0, pitch = 0;
  std::vector<uint32_t> px;
  PixelBuffer(int32_t width, int32_t height, uint32_t fill = 0, int32_t extraPitch = 0)
      : w(width),
        h(height),
        pitch(width + extraPitch),
        px(static_cast<size_t>(pitch) * static_cast<size_t>(height), fill) {}
  uint32_t& at(int x, int y) { return px[static_cast<size_t>(y) * pitch + x]; }
};

inline uint32_t Argb(int a, int r, int g, int b) {
  return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// Deterministic pixel noise for tests.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 11);
  }
  // Pixels with plenty of fully transparent and fully opaque ones.
  uint32_t pixel() {
    uint32_t v = next();
    switch (next() % 4) {
      case 0:
        return v & 0x00FFFFFFu;
      case 1:
        return v | 0xFF000000u;
      default:
        return v;
    }
  }
};

inline PixelBuffer Noise(int w, int h, uint64_t seed) {
  Rng rng(seed);
  PixelBuffer img(w, h);
  for (auto& v : img.px) v = rng.next();
  return img;
}
