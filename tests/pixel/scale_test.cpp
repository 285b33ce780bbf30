// Bilinear and nearest scaling of 32-bit images and 8-bit planes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "pixel/scale.h"
#include "tests/support/pixel_buffer.h"

namespace pixel {
namespace {

constexpr BilinearRounding kRoundings[] = {BilinearRounding::Exact, BilinearRounding::Staged};

TEST(ScaleBilinear, ScaleOneCopiesBothPaths) {
  PixelBuffer src = Noise(7, 5, 4);
  for (BilinearRounding rounding : kRoundings) {
    PixelBuffer dst(6, 9, 0x01010101u);
    EXPECT_TRUE(ScaleBilinear(dst.px.data(), 6, 9, src.px.data(), 7, 5, 1.0f, 1.0f, rounding));
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.at(x, y), y < 5 ? src.at(x, y) : 0x01010101u);
  }
}

TEST(ScaleBilinear, CheckerAtScaleTwoRoundsByTheChosenRule) {
  // (1, 1) has fx = fy = 64 between 255 and 0: 127 exactly, 126 staged.
  PixelBuffer src(2, 2);
  src.at(0, 0) = src.at(1, 1) = 0xFFFFFFFFu;
  for (auto [rounding, want] :
       {std::pair{BilinearRounding::Exact, 0x7F7F7F7Fu}, std::pair{BilinearRounding::Staged, 0x7E7E7E7Eu}}) {
    PixelBuffer dst(4, 4);
    ScaleBilinear(dst.px.data(), 4, 4, src.px.data(), 2, 2, 2.0f, 2.0f, rounding);
    EXPECT_EQ(dst.at(1, 1), want);
    EXPECT_EQ(dst.at(0, 0), 0xFFFFFFFFu);
  }
}

TEST(ScaleBilinear, SinglePixelRepeats) {
  uint32_t src = 0x80402010u, dst[4] = {};
  for (BilinearRounding rounding : kRoundings) {
    ScaleBilinear(dst, 2, 2, &src, 1, 1, 2.0f, 2.0f, rounding);
    for (uint32_t v : dst) EXPECT_EQ(v, src);
  }
}

TEST(ScaleBilinear8, MissingNeighbourCountsAsZero) {
  uint8_t src = 255, dst[4] = {1, 1, 1, 1};
  ScaleBilinear8(dst, 2, 2, &src, 1, 1, 2.0f, 2.0f);
  EXPECT_EQ(dst[0], 255);
  EXPECT_EQ(dst[1], 127);
  EXPECT_EQ(dst[2], 127);
  EXPECT_EQ(dst[3], 63);
}

TEST(ScaleNearest, RepeatsAndSkipsColumns) {
  PixelBuffer src = Noise(6, 2, 5);
  PixelBuffer wide(10, 2);
  ScaleNearest(wide.px.data(), 10, 2, src.px.data(), 6, 2, 2.0f, 1.0f);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(wide.at(x, 1), src.at(x / 2, 1)) << x;  // capped at 10
  PixelBuffer half(3, 2);
  ScaleNearest(half.px.data(), 3, 2, src.px.data(), 6, 2, 0.5f, 1.0f);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(half.at(x, 0), src.at(2 * x, 0));
  std::vector<uint8_t> s8 = {1, 2, 3, 4}, d8(8);
  ScaleNearest8(d8.data(), 8, 1, s8.data(), 4, 1, -2.0f, 1.0f);  // negative: no output
  EXPECT_EQ(d8, std::vector<uint8_t>(8));
  ScaleNearest8(d8.data(), 8, 1, s8.data(), 4, 1, 2.0f, 1.0f);
  EXPECT_EQ(d8, (std::vector<uint8_t>{1, 1, 2, 2, 3, 3, 4, 4}));
}

TEST(Scalers, ZeroAndNonFiniteScalesDoNothing) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  PixelBuffer src = Noise(4, 4, 6);
  std::vector<uint8_t> s8(16, 200);
  for (float bad : {0.0f, -0.0f, inf, -inf, nan, 1e-30f, 1e30f}) {
    PixelBuffer dst(8, 8, 0x5A5A5A5Au);
    std::vector<uint8_t> d8(64, 0x5A);
    for (BilinearRounding rounding : kRoundings)
      EXPECT_EQ(ScaleBilinear(dst.px.data(), 8, 8, src.px.data(), 4, 4, bad, 1.0f, rounding), bad == 1e30f);
    ScaleNearest(dst.px.data(), 8, 8, src.px.data(), 4, 4, 1.0f, bad);
    ScaleBilinear8(d8.data(), 8, 8, s8.data(), 4, 4, bad, 1.0f);
    ScaleNearest8(d8.data(), 8, 8, s8.data(), 4, 4, 1.0f, bad);
    if (bad != 1e30f) {  // a huge scale fills the destination from pixel 0
      for (uint32_t v : dst.px) EXPECT_EQ(v, 0x5A5A5A5Au) << bad;
      for (uint8_t v : d8) EXPECT_EQ(v, 0x5A) << bad;
    }
  }
}

}  // namespace
}  // namespace pixel
