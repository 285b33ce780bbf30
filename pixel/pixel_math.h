// Byte arithmetic and addressing shared by every blend mode and image
// routine. Pixels are 32-bit 0xAARRGGBB (bytes B, G, R, A in memory).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace pixel {

// Rounded x*y/255 by shifts. Works in 32-bit wrap-around arithmetic so that
// out-of-range factors (saturation, value) stay defined; only the low 8 bits
// of the result are kept, which do not depend on how the high bits wrap.
constexpr int mul255(int32_t x, int32_t y) {
  uint32_t t = static_cast<uint32_t>(x) * static_cast<uint32_t>(y);
  return static_cast<int>(((t + (t >> 8) + 128u) >> 8) & 255u);
}

constexpr int clamp255(int x) { return x < 0 ? 0 : (x > 255 ? 255 : x); }

constexpr int PixB(uint32_t p) { return static_cast<int>(p & 255u); }
constexpr int PixG(uint32_t p) { return static_cast<int>((p >> 8) & 255u); }
constexpr int PixR(uint32_t p) { return static_cast<int>((p >> 16) & 255u); }
constexpr int PixA(uint32_t p) { return static_cast<int>(p >> 24); }

constexpr uint32_t MakePixel(int r, int g, int b, int a) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

// Luma used by grayscale and the whole-colour comparisons.
constexpr int Luma(int r, int g, int b) { return (77 * r + 150 * g + 29 * b) >> 8; }

// Colour bytes times alpha: (c * A + 127) / 255, alpha kept.
constexpr uint32_t PremultiplyPixel(uint32_t p) {
  const uint32_t a = p >> 24;
  const uint32_t r = (((p >> 16) & 255u) * a + 127u) / 255u;
  const uint32_t g = (((p >> 8) & 255u) * a + 127u) / 255u;
  const uint32_t b = ((p & 255u) * a + 127u) / 255u;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Straight colour byte from a premultiplied one, alpha a > 0. A colour above
// its alpha (not premultiplied input) saturates instead of wrapping.
constexpr uint32_t UnpremultiplyByte(uint32_t c, uint32_t a) {
  const uint32_t v = (c * 255u + a / 2u) / a;
  return v > 255u ? 255u : v;
}

// Element (x, y) of a buffer whose rows are pitch elements apart, in 64 bits
// so that no product overflows.
inline ptrdiff_t Offset(int64_t x, int64_t y, int64_t pitch) { return static_cast<ptrdiff_t>(y * pitch + x); }

// Truncation toward zero into int32, refusing NaN and out-of-range values
// (their conversion would be undefined).
inline bool TruncToInt32(float f, int32_t* out) {
  if (!(std::fabs(f) < 2147483648.0f)) return false;
  *out = static_cast<int32_t>(f);
  return true;
}

// Truncation toward zero held inside the int32 range, 0 for NaN: positions
// and angles come from files and scripts.
inline int32_t SaturateToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace pixel
