// Byte arithmetic shared by every blend mode and image routine.
#pragma once

#include <cstdint>

namespace comp {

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
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
           (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// Luma used by grayscale and the whole-colour comparisons.
constexpr int Luma(int r, int g, int b) { return (77 * r + 150 * g + 29 * b) >> 8; }

}  // namespace comp
