// The shared pixel routines: formulas checked on small hand-computed cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/msgbox.h"
#include "kuv/render/pixel/cpu.h"
#include "kuv/render/pixel/matrix.h"
#include "kuv/render/pixel/pixel.h"

namespace kuv {
namespace {

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

TEST(PixelGrey, WeighsChannelsThreeSixOne) {
  struct Case {
    uint32_t in, out;
  } cases[] = {
      {Argb(0x80, 255, 0, 0), Argb(0x80, 76, 76, 76)},
      {Argb(0xFF, 0, 255, 0), Argb(0xFF, 153, 153, 153)},
      {Argb(0x00, 0, 0, 255), Argb(0x00, 25, 25, 25)},
      {Argb(0x12, 255, 255, 255), Argb(0x12, 255, 255, 255)},
  };
  for (const Case& c : cases) {
    uint32_t p = c.in;
    EXPECT_EQ(PixelGreyRow(&p, 1, 1, nullptr), 1);
    EXPECT_EQ(p, c.out) << std::hex << c.in;
  }
}

TEST(PixelGrey, TableGivesRFromByteZero) {
  std::vector<uint32_t> table(256);
  for (uint32_t i = 0; i < 256; ++i) table[i] = i | (255 - i) << 8 | (i / 2) << 16;  // bytes R, G, B
  uint32_t p = Argb(0x40, 255, 0, 0);                                                  // g = 76
  PixelGreyRow(&p, 1, 1, table.data());
  EXPECT_EQ(p, Argb(0x40, 76, 255 - 76, 38));
}

TEST(PixelInvert, FlipsColoursOfVisiblePixelsOnly) {
  // 1 x 2 at pitch 2: the odd words lie outside the rectangle.
  uint32_t px[4] = {Argb(0, 1, 2, 3), 0xDEADBEEF, Argb(1, 0, 0x0F, 0xFF), 0xDEADBEEF};
  ASSERT_EQ(PixelInvertRect(px, 1, 2, 2), 1);
  EXPECT_EQ(px[0], Argb(0, 1, 2, 3));
  EXPECT_EQ(px[2], Argb(1, 0xFF, 0xF0, 0));
  EXPECT_EQ(px[1], 0xDEADBEEFu);
  EXPECT_EQ(px[3], 0xDEADBEEFu);
}

TEST(PixelBlur, KernelRowsSumToPowersOfTwo) {
  for (int k = 0; k < 8; ++k) {
    int sum = 0;
    for (int j = 0; j < 16; ++j) sum += kBlurKernels[k][j];
    EXPECT_EQ(sum, 2 << k) << "row " << k;
    EXPECT_NE(kBlurKernels[k][8], 0) << "row " << k << " must weigh the pixel itself";
  }
}

TEST(PixelBlur, RowZeroAveragesWithLeftNeighbourBothWays) {
  // Opaque 3 x 2, blue channel only: every value averages with the one to
  // its left, then with the one above; edges keep themselves.
  const uint32_t b[6] = {10, 21, 40, 30, 50, 61};
  std::vector<uint32_t> src(6), dst(6, 0x12345678);
  for (int i = 0; i < 6; ++i) src[i] = Argb(255, 0, 0, b[i]);
  ASSERT_EQ(PixelBlur16(dst.data(), src.data(), 3, 2, 3, 0), 1);
  // Horizontal: row 0 -> 10, 15, 30; row 1 -> 30, 40, 55. Vertical: row 1 -> 20, 27, 42.
  const uint32_t want[6] = {10, 15, 30, 20, 27, 42};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], Argb(255, 0, 0, want[i])) << i;
}

TEST(PixelBlur, ColoursArePremultipliedAndRestored) {
  // Opaque red 200 beside a transparent pixel of red 100: the transparent
  // colour does not bleed in, and the average is un-premultiplied rounded.
  const uint32_t src[2] = {Argb(255, 200, 0, 0), Argb(0, 100, 0, 0)};
  uint32_t dst[2];
  PixelBlur16(dst, src, 2, 1, 2, 0);
  EXPECT_EQ(dst[0], Argb(255, 200, 0, 0));
  EXPECT_EQ(dst[1], Argb(127, 201, 0, 0));  // (100 * 255 + 63) / 127
}

TEST(PixelBlur, TransparentRegionStaysZeroAndPitchIsKept) {
  const int w = 20, h = 20, pitch = 24;
  std::vector<uint32_t> src(pitch * h, 0x00FFFFFFu), dst(pitch * h, 0xAAAAAAAAu);
  for (int k = 0; k < 8; ++k) {
    ASSERT_EQ(PixelBlur16(dst.data(), src.data(), w, h, pitch, k), 1);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) ASSERT_EQ(dst[y * pitch + x], 0u) << k;
      for (int x = w; x < pitch; ++x) ASSERT_EQ(dst[y * pitch + x], 0xAAAAAAAAu);
    }
  }
  EXPECT_EQ(PixelBlur16(dst.data(), src.data(), w, h, pitch, 8), 0);
}

TEST(PixelSmooth, ThreeByThreeSmoothsCentreThenCopiesBorderInOrder) {
  uint32_t px[9];
  for (int i = 0; i < 9; ++i) px[i] = Argb(0x10 + i, 0, 8 * i, i);
  ASSERT_EQ(PixelSmooth5(px, 3, 3, 3), 1);
  // centre = (4*4 + 3 + 5 + 1 + 7) / 8 = 4 in blue, 32 in green; alpha of the centre
  const uint32_t c = Argb(0x14, 0, 32, 4);
  // The top-left corner was copied from (0, 1) before the left column took the centre.
  EXPECT_EQ(px[0], Argb(0x13, 0, 24, 3));
  for (int i = 1; i < 9; ++i) EXPECT_EQ(px[i], c) << i;
}

TEST(PixelSmooth, UsesAlreadySmoothedLeftAndUpperNeighbours) {
  // 4 x 3: the second inner pixel sees the first one's new value.
  uint32_t px[12] = {};
  px[5] = 80;  // (1, 1)
  PixelSmooth5(px, 4, 3, 4);
  EXPECT_EQ(px[5] & 0xFF, 40u);  // 4 * 80 / 8
  EXPECT_EQ(px[6] & 0xFF, 5u);   // (40 + 0 ...) / 8 with the new left value
  uint32_t small[4] = {1, 2, 3, 4};
  EXPECT_EQ(PixelSmooth5(small, 2, 2, 2), 0);
  EXPECT_EQ(small[3], 4u);
}

TEST(PixelFill, FillsColumnsLeftToRightMinusOne) {
  const int pitch = 8, rows = 9;
  std::vector<uint32_t> px(pitch * rows, 0);
  PixelFillRect({2, 3, 5, 7}, px.data(), 7, pitch, rows);
  int filled = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < pitch; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 3 && y < 7;
      EXPECT_EQ(px[y * pitch + x], inside ? 7u : 0u) << x << "," << y;
      filled += inside;
    }
  EXPECT_EQ(filled, 12);
  // Clipped to the buffer.
  PixelFillRect({-5, -5, 100, 100}, px.data(), 9, pitch, rows);
  for (uint32_t v : px) EXPECT_EQ(v, 9u);
}

TEST(PixelScale, BilinearAtScaleOneCopiesExactly) {
  std::vector<uint32_t> src(5 * 4), dst(5 * 4, 0);
  for (size_t i = 0; i < src.size(); ++i) src[i] = 0x9E3779B9u * (i + 1);
  ASSERT_EQ(PixelScaleBilinear(dst.data(), 5, 4, src.data(), 5, 4, 1.0f, 1.0f), 1);
  EXPECT_EQ(dst, src);
}

TEST(PixelScale, BilinearTruncatesEachWeightingAndTakesAAtEdges) {
  // 2 x 2 source scaled by 2: 4 x 4 output, steps of 64/128.
  const uint32_t src[4] = {0x00000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  uint32_t dst[16] = {};
  ASSERT_EQ(PixelScaleBilinear(dst, 4, 4, src, 2, 2, 2.0f, 2.0f), 1);
  EXPECT_EQ(dst[0], 0u);
  EXPECT_EQ(dst[1], 0x7F7F7F7Fu);   // half way to B
  EXPECT_EQ(dst[5], 0xBEBEBEBEu);   // 63 + 127 = 190; the exact blend would give 191
  EXPECT_EQ(dst[3], 0xFFFFFFFFu);   // last source column: B and D are A
  // Both weightings truncated: even four equal neighbours give 127 + 127.
  EXPECT_EQ(dst[15], 0xFEFEFEFEu);
  // In the last row the neighbours below are A, not the pixel to the right.
  const uint32_t row[2] = {0x10u, 0x90u};
  uint32_t out[8] = {};
  PixelScaleBilinear(out, 4, 2, row, 2, 1, 2.0f, 2.0f);
  EXPECT_EQ(out[1], 0x50u);
  EXPECT_EQ(out[5], 0x30u);  // 40 + (64 * 16) >> 7: D taken as A
}

TEST(PixelScale, OutputIsLimitedByDestinationAndBadScalesDrawNothing) {
  const uint32_t src[4] = {1, 2, 3, 4};
  uint32_t dst[9];
  std::fill(dst, dst + 9, 0xEEu);
  PixelScaleNearest(dst, 3, 3, src, 2, 2, 2.0f, 2.0f);  // wants 4 x 4, gets 3 x 3
  const uint32_t want[9] = {1, 1, 2, 1, 1, 2, 3, 3, 4};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(dst[i], want[i]) << i;

  const float bad[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  for (float s : bad) {
    std::fill(dst, dst + 9, 0xEEu);
    uint8_t d8[9] = {};
    const uint8_t s8[4] = {1, 2, 3, 4};
    EXPECT_EQ(PixelScaleBilinear(dst, 3, 3, src, 2, 2, s, 1.0f), 0);
    EXPECT_EQ(PixelScaleNearest(dst, 3, 3, src, 2, 2, 1.0f, s), 0);
    EXPECT_EQ(PixelScaleBilinear8(d8, 3, 3, s8, 2, 2, s, s), 0);
    for (uint32_t v : dst) EXPECT_EQ(v, 0xEEu);
  }
  // A huge scale stays inside the destination.
  EXPECT_EQ(PixelScaleBilinear(dst, 3, 3, src, 2, 2, 1e30f, 1e30f), 1);
}

TEST(PixelScale, Bilinear8CountsOutsideNeighboursAsZero) {
  const uint8_t src[1] = {200};
  uint8_t dst[4] = {};
  ASSERT_EQ(PixelScaleBilinear8(dst, 2, 2, src, 1, 1, 2.0f, 2.0f), 1);
  EXPECT_EQ(dst[0], 200);
  EXPECT_EQ(dst[1], 100);
  EXPECT_EQ(dst[2], 100);
  EXPECT_EQ(dst[3], 50);
}

TEST(PixelCopy, CopyRectTakesTheSmallerSizes) {
  std::vector<uint32_t> src(6 * 5);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint32_t>(i);
  // Source block 4 x 2 at (1, 2), destination 3 x 4: 3 columns of 2 rows.
  std::vector<uint32_t> dst(3 * 4, 0xFFu);
  ASSERT_EQ(PixelCopyRect(dst.data(), 3, 4, 3, src.data(), 1, 2, 4, 2, 6), 1);
  const uint32_t want[12] = {13, 14, 15, 19, 20, 21, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(dst[i], want[i]) << i;
}

TEST(PixelCopy, FlipsTurnBottomUpRowsTopDown) {
  const uint8_t packed[12] = {1, 2, 3, 4, 5, 6, /* row 1 */ 7, 8, 9, 10, 11, 12};
  uint32_t out[4];
  FlipRows24To32(out, packed, 2, 2);
  EXPECT_EQ(out[0], 0xFF090807u);
  EXPECT_EQ(out[1], 0xFF0C0B0Au);
  EXPECT_EQ(out[2], 0xFF030201u);
  EXPECT_EQ(out[3], 0xFF060504u);
  const uint32_t words[4] = {1, 2, 3, 4};
  uint32_t flipped[4];
  FlipRows32(flipped, words, 2, 2);
  EXPECT_EQ(std::vector<uint32_t>(flipped, flipped + 4), (std::vector<uint32_t>{3, 4, 1, 2}));
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  uint8_t fb[6];
  FlipRows8(fb, bytes, 2, 3);
  EXPECT_EQ(std::string(fb, fb + 6), std::string("\5\6\3\4\1\2", 6));
  uint8_t rect[4] = {};
  ByteRectCopy(rect, 2, 2, 2, bytes, 1, 3);
  EXPECT_EQ(std::string(rect, rect + 4), std::string("\2\3\5\6", 4));
}

TEST(Matrix, RotationsUseTheResolutionOnlyWhenItIs512Or360) {
  Matrix4 m;
  MatrixRotateZ(&m, 128, 512);  // a quarter turn
  EXPECT_NEAR(m.m[0][0], 0, 1e-6);
  EXPECT_NEAR(m.m[0][1], 1, 1e-6);
  EXPECT_NEAR(m.m[1][0], -1, 1e-6);
  EXPECT_EQ(m.m[2][2], 1);
  MatrixRotateX(&m, 90, 360);
  EXPECT_NEAR(m.m[1][2], 1, 1e-6);
  EXPECT_NEAR(m.m[2][1], -1, 1e-6);
  MatrixRotateY(&m, 128, 100);  // taken as 512
  EXPECT_NEAR(m.m[0][2], -1, 1e-6);
  EXPECT_NEAR(m.m[2][0], 1, 1e-6);
  MatrixScale(&m, 2, 3, 4);
  EXPECT_EQ(m.m[0][0], 2);
  EXPECT_EQ(m.m[1][1], 3);
  EXPECT_EQ(m.m[2][2], 4);
  EXPECT_EQ(m.m[3][3], 1);
  EXPECT_EQ(m.m[0][1], 0);
}

TEST(Matrix, LookAtIsLeftHanded) {
  Matrix4 m;
  MatrixLookAtLH(&m, {0, 0, -10}, {0, 0, 0}, {0, 1, 0});
  const float want[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], want[r][c], 1e-6) << r << c;
  // Looking along +x: the view's z axis is +x, its x axis is -z.
  MatrixLookAtLH(&m, {0, 0, 0}, {5, 0, 0}, {0, 1, 0});
  EXPECT_NEAR(m.m[0][2], 1, 1e-6);
  EXPECT_NEAR(m.m[2][0], -1, 1e-6);
}

TEST(Cpu, MmxFlagFollowsFeatureBit23) {
  ProcessorDetect();
  EXPECT_EQ(ProcessorHasMmx.load(), (CpuFeatureFlags() & 0x00800000u) ? 1 : 0);
#if defined(__x86_64__)
  EXPECT_EQ(CpuHasCpuid(), 1);
  EXPECT_EQ(ProcessorHasMmx.load(), 1);
#endif
}

TEST(MessageBoxFormat, FormatsAtMost2047Characters) {
  std::vector<host::MessageBoxRequest> seen;
  host::SetMessageBoxHook([&](const host::MessageBoxRequest& r) {
    seen.push_back(r);
    return host::kIdYes;
  });
  EXPECT_EQ(MessageBoxFormat(nullptr, "cap", host::kMbYesNo, "code %d [%s]", 7, "x"), host::kIdYes);
  const std::string big(3000, 'a');
  MessageBoxFormat(nullptr, "cap", host::kMbOk, "%s", big.c_str());
  host::SetMessageBoxHook(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, "code 7 [x]");
  EXPECT_EQ(seen[0].caption, "cap");
  EXPECT_EQ(seen[0].style, host::kMbYesNo);
  EXPECT_EQ(seen[1].text.size(), 2047u);
}

}  // namespace
}  // namespace kuv
