// Per-pixel filters and blurs of the image library.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "program/compositor/image_filters.h"
#include "tests/program/compositor/test_util.h"

using namespace comp;

namespace {

TEST(ImageFilters, AlphaFromMaskRowsAreStrideApart) {
  // 4 x 3 image, region from (1, 1), two rows; the mask has the same
  // stride. Each row takes `stride` bytes, so the run reaches one pixel into
  // the next row, and consecutive rows are exactly one stride apart.
  Image img(4, 4, 0x00ABCDEFu);
  std::vector<uint8_t> mask(16);
  for (int i = 0; i < 16; ++i) mask[i] = uint8_t(100 + i);
  AlphaFromMask(img.px.data(), 1, 1, 4, 2, mask.data(), 0, 2);
  for (int i = 0; i < 16; ++i) {
    const int run = i - 5;  // pixel offset from (1, 1)
    const int want = run >= 0 && run < 8 ? 100 + 8 + run : 0;
    EXPECT_EQ(int(img.px[i] >> 24), want) << i;
    EXPECT_EQ(img.px[i] & 0xFFFFFFu, 0xABCDEFu);
  }
}

TEST(ImageFilters, ThresholdAlpha) {
  const struct {
    int threshold, v, alpha;
  } cases[] = {{100, 99, 255},  {100, 100, 248}, {100, 130, 8}, {100, 131, 0}, {100, 255, 0},
               {240, 239, 255}, {240, 240, 120}, {240, 254, 8}, {240, 255, 0}, {0, 0, 248}};
  for (const auto& c : cases) {
    uint32_t src = Argb(9, 200, 201, c.v), dst = 0x00123456u;
    ThresholdAlpha(&dst, &src, 1, 1, uint8_t(c.threshold));
    EXPECT_EQ(dst, (uint32_t(c.alpha) << 24) | 0x123456u) << c.threshold << " " << c.v;
  }
}

TEST(ImageFilters, PremultiplyAndBack) {
  uint32_t p = Argb(128, 255, 128, 1);
  Premultiply(&p, 1, 1);
  EXPECT_EQ(p, Argb(128, 128, 64, 1));
  Unpremultiply(&p, 1, 1);
  EXPECT_EQ(p, Argb(128, 255, 128, 2));
  uint32_t clear[2] = {Argb(0, 9, 9, 9), Argb(0, 255, 1, 2)};
  Premultiply(clear, 2, 1);
  EXPECT_EQ(clear[0], 0u);
  clear[1] = Argb(0, 255, 1, 2);
  Unpremultiply(clear, 2, 1);
  EXPECT_EQ(clear[1], 0u);
}

TEST(ImageFilters, UnpremultiplyColourAboveAlphaSaturates) {
  uint32_t p = Argb(10, 200, 10, 5);
  Unpremultiply(&p, 1, 1);
  EXPECT_EQ(p, Argb(10, 255, 255, 128));
}

TEST(ImageFilters, StoreAveragePixel) {
  uint32_t out = 1;
  StoreAveragePixel(&out, 300, 600, 900, 1200, 10);
  EXPECT_EQ(out, Argb(120, 191, 128, 64));
  StoreAveragePixel(&out, 300, 600, 900, 0, 10);
  EXPECT_EQ(out, 0u);
  out = 1;
  StoreAveragePixel(&out, 300, 600, 900, 1200, 0);
  EXPECT_EQ(out, 0u);
  // Colour sums above the alpha sum saturate rather than wrap.
  StoreAveragePixel(&out, 2000, 100, 50, 500, 10);
  EXPECT_EQ(out, Argb(50, 26, 51, 255));
}

TEST(ImageFilters, WeightedAverage2x3) {
  Rng rng(3);
  Image src(5, 4);
  for (auto& v : src.px) v = rng.next();
  const float centre[7] = {0, 0, 0, 1, 0, 0, 0};
  Image dst(5, 4, 0xDEADBEEFu);
  WeightedAverage2x3(dst.px.data(), src.px.data(), 5, 4, 5, 0, centre);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.at(x, y), x == 4 ? 0u : src.at(x, y)) << x << "," << y;

  // One pixel wide: the only column is the last, so no tap is used.
  const float all[7] = {1, 1, 1, 1, 1, 1, 1};
  Image narrow(1, 3, 0xFFFFFFFFu), out(1, 3, 7);
  WeightedAverage2x3(out.px.data(), narrow.px.data(), 1, 3, 1, 0, all);
  for (uint32_t v : out.px) EXPECT_EQ(v, 0u);

  // Equal weights: pixel (1, 1) averages columns 0 and 1 of rows 0..2.
  Image flat(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) flat.at(x, y) = Argb(0, 0, 0, 10 * (3 * y + x));
  Image avg(3, 3);
  const float six[7] = {1, 1, 1, 1, 99, 1, 1};
  WeightedAverage2x3(avg.px.data(), flat.px.data(), 3, 3, 3, 0, six);
  EXPECT_EQ(avg.at(1, 1), uint32_t((0 + 10 + 30 + 40 + 60 + 70) / 6));
}

TEST(ImageFilters, WeightedAverageOutOfRangeWeightsSaturate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  uint32_t src[4] = {Argb(255, 255, 255, 255), Argb(0, 0, 0, 0), Argb(10, 10, 10, 10), 0};
  uint32_t dst[4];
  const float mixed[7] = {0, 0, 0, -1, 0, 0, 2};  // s/t far outside a byte
  WeightedAverage2x3(dst, src, 2, 2, 2, 0, mixed);
  EXPECT_EQ(dst[0], 0u);  // (-255 + 20) / 1: below 0
  const float bad[7] = {nan, nan, nan, nan, nan, nan, nan};
  WeightedAverage2x3(dst, src, 2, 2, 2, 0, bad);
  for (uint32_t v : dst) EXPECT_EQ(v, 0u);
  const float huge[7] = {0, 0, 1e30f, 1e30f, 0, 0, -1e30f};
  WeightedAverage2x3(dst, src, 2, 2, 2, 0, huge);
}

}  // namespace
