/*
 * Holds the blur kernels and builds two sine tables of one full turn in 512 steps. Each sine table
 * is a function-local static, so the first call fills it, concurrent first calls wait for that,
 * and later calls return the same array.
 */
#include "pixel/tables.h"

#include <charconv>
#include <cmath>

namespace pixel {

namespace {
constexpr double kTwoPi = 6.283185307179586476925286766559;
}  // namespace

const uint8_t BlurKernelTable[8][16] = {
    {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0},     {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 0, 0, 0, 0, 0},     {0, 0, 0, 0, 1, 1, 2, 4, 4, 2, 1, 1, 0, 0, 0, 0},
    {0, 0, 0, 1, 1, 2, 4, 8, 8, 4, 2, 1, 1, 0, 0, 0},     {0, 0, 2, 2, 4, 4, 8, 12, 12, 8, 4, 4, 2, 2, 0, 0},
    {0, 4, 4, 8, 8, 8, 16, 16, 16, 16, 8, 8, 8, 4, 4, 0}, {8, 8, 8, 8, 16, 16, 32, 32, 32, 32, 16, 16, 8, 8, 8, 8},
};

const std::array<float, 512>& SineTable() {
  static const std::array<float, 512> table = [] {
    std::array<float, 512> t{};
    for (int k = 0; k < 512; ++k) {
      // Round to six decimals, then read that decimal as a float.
      char buf[32];
      const double s = std::sin(kTwoPi * k / 512.0);
      // Six decimals make k = 1 the text 0.012272 rather than 0.0122715; the longest text, such as
      // -1.000000, fits buf easily.
      auto res = std::to_chars(buf, buf + sizeof buf, s, std::chars_format::fixed, 6);
      float f = 0.0f;
      std::from_chars(buf, res.ptr, f);
      t[static_cast<size_t>(k)] = f;
    }
    return t;
  }();
  return table;
}

const std::array<int32_t, 512>& SineTableFixed() {
  static const std::array<int32_t, 512> table = [] {
    std::array<int32_t, 512> t{};
    // Truncation keeps the halves symmetric: k = 1 gives 804 and k = 511 gives -804, where
    // rounding down would give -805.
    for (int k = 0; k < 512; ++k)
      t[static_cast<size_t>(k)] = static_cast<int32_t>(std::trunc(std::sin(kTwoPi * k / 512.0) * 65536.0));
    return t;
  }();
  return table;
}

}  // namespace pixel
