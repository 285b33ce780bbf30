// Wave, rotation, scaling, fill and copy routines of the image library.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "program/compositor/image_ops.h"
#include "tests/program/compositor/test_util.h"

using namespace comp;

namespace {

// Swaps the shared CpuHasMmx value for one scope. exchange hands back the old value as it stores
// the new one, and the destructor puts it back, so a scope that is left early does not carry its
// setting into later tests.
class MmxFlag {
 public:
  explicit MmxFlag(int v) : previous_(CpuHasMmx.exchange(v)) {}
  ~MmxFlag() { CpuHasMmx.store(previous_); }

 private:
  int previous_;
};

// The leading :: picks the global Noise; an unqualified call would find this function and recurse.
// The buffer it returns becomes an Image through the explicit constructor.
Image Noise(int w, int h, uint64_t seed) { return Image(::Noise(w, h, seed)); }

TEST(RotateImage, AngleZeroCopiesEvenSizes) {
  Image src = Noise(6, 4, 1), dst(6, 4);
  RotateImage(dst.px.data(), 6, 4, src.px.data(), 6, 4, 0);
  EXPECT_EQ(dst.px, src.px);
  // 512 steps make a full turn.
  RotateImage(dst.px.data(), 6, 4, src.px.data(), 6, 4, 512);
  EXPECT_EQ(dst.px, src.px);
}

TEST(RotateImage, AngleZeroOddSizeShiftsByOne) {
  Image src = Noise(3, 3, 2), dst(3, 3, 0xFFFFFFFFu);
  // Destination pixel (1, 1) takes source (0, 0), so the source's last row and column drop out.
  // Row 0 and column 0 have no source pixel and must be cleared, which the 0xFFFFFFFF fill makes
  // visible.
  RotateImage(dst.px.data(), 3, 3, src.px.data(), 3, 3, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(dst.at(x, y), (x == 0 || y == 0) ? 0u : src.at(x - 1, y - 1)) << x << "," << y;
}

// 128 of 512 steps is 90 degrees. Destination column x reads source row n - x: column 1 reads row
// 7 and column 7 reads row 1, while column 0 would need row 8, past the end, and is cleared.
TEST(RotateImage, QuarterTurn) {
  const int n = 8;
  Image src = Noise(n, n, 3), dst(n, n, 0xFFFFFFFFu);
  RotateImage(dst.px.data(), n, n, src.px.data(), n, n, 128);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) EXPECT_EQ(dst.at(x, y), x == 0 ? 0u : src.at(y, n - x)) << x << "," << y;
}

TEST(RotateImage, ClearsCornersAndSurvivesExtremeAngles) {
  Image src(16, 16, 0xFF00FF00u), dst(16, 16, 0xFFFFFFFFu);
  // 64 steps is 45 degrees. The corner is about 11.3 pixels from the centre at (8, 8), more than
  // the half side of 8, so it maps outside the source, while the centre keeps its colour.
  RotateImage(dst.px.data(), 16, 16, src.px.data(), 16, 16, 64);
  EXPECT_EQ(dst.at(0, 0), 0u);
  EXPECT_EQ(dst.at(8, 8), 0xFF00FF00u);
  // No pixels are compared after these two calls; they only have to get through the angle
  // arithmetic at both ends of the int32 range.
  RotateImage(dst.px.data(), 16, 16, src.px.data(), 16, 16, INT32_MIN);
  RotateImage(dst.px.data(), 16, 16, src.px.data(), 16, 16, INT32_MAX);
}

TEST(ScaleBilinear, CheckerAtScaleTwo) {
  Image src(2, 2);
  src.at(0, 0) = src.at(1, 1) = 0xFFFFFFFFu;
  for (int mmx = 0; mmx < 2; ++mmx) {
    MmxFlag flag(mmx);
    Image dst(4, 4);
    ScaleBilinear(dst.px.data(), 4, 4, src.px.data(), 2, 2, 2.0f, 2.0f);
    // 1 / 2.0 is 0.5 on both axes, so two white and two clear pixels average to 127.5. The two
    // settings of the flag round differently, to 0x7F and 0x7E, and both results are pinned.
    EXPECT_EQ(dst.at(1, 1), mmx ? 0x7E7E7E7Eu : 0x7F7F7F7Fu);
    EXPECT_EQ(dst.at(0, 0), 0xFFFFFFFFu);
  }
}

TEST(WaveDistort, ZeroFactorsCopyTheOverlap) {
  Image src = Noise(5, 4, 7), dst(6, 3, 0x77777777u);
  WaveDistort(dst.px.data(), 6, 3, src.px.data(), 5, 4, 0.3f, 0.0f, 0.0f);
  // The overlap is 5 x 3. Source rows are 5 pixels apart, and destination column 5 has no source,
  // so it keeps its fill.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.at(x, y), x < 5 ? src.px[y * 5 + x] : 0x77777777u);
}

TEST(WaveDistort, RowWaveShiftsRowsAndKeepsPixelsShiftedOut) {
  const int w = 32, h = 16;
  Image src = Noise(w, h, 8), dst(w, h, 0x77777777u);
  const float factor = 2.5f;  // amplitude trunc(16 * 2.5 * 0.1) = 4
  WaveDistort(dst.px.data(), w, h, src.px.data(), w, h, 0.0f, factor, 0.0f);
  const auto& sine = SineTableFixed();
  for (int y = 0; y < h; ++y) {
    // The table holds 16.16 values: an entry of 32768 times the amplitude 4, shifted down by 16,
    // moves the row by 2 pixels.
    const int dx = (sine[y & 511] * 4) >> 16;
    for (int x = 0; x < w; ++x) {
      const int sx = x + dx;
      EXPECT_EQ(dst.at(x, y), sx >= 0 && sx < w ? src.at(sx, y) : 0x77777777u) << x << "," << y;
    }
  }
  // Non-finite settings do nothing.
  Image untouched(w, h, 1);
  WaveDistort(untouched.px.data(), w, h, src.px.data(), w, h, std::numeric_limits<float>::infinity(), 1, 1);
  WaveDistort(untouched.px.data(), w, h, src.px.data(), w, h, 0, std::numeric_limits<float>::quiet_NaN(), 1);
  for (uint32_t v : untouched.px) EXPECT_EQ(v, 1u);
  // Amplitudes past the 32-bit product limit stay defined.
  WaveDistort(untouched.px.data(), w, h, src.px.data(), w, h, -3.0f, 1e8f, 1e8f);
}

TEST(FillAndCopy, FillPixelRect) {
  Image img(6, 4, 0, 2);
  FillPixelRect(img.px.data(), {2, 1, 5, 3}, 0xABCDEF01u, img.pitch);
  // The image is 6 wide with a pitch of 8, and the loop runs to 8 so that the two padding columns
  // are checked too. Right and bottom are exclusive: {2, 1, 5, 3} fills 3 x 2 pixels.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(img.px[y * 8 + x], (x >= 2 && x < 5 && y >= 1 && y < 3) ? 0xABCDEF01u : 0u);
  Image none(4, 4);
  // Empty rectangles draw nothing: zero width, zero height, then right and bottom smaller than
  // left and top.
  FillPixelRect(none.px.data(), {2, 1, 2, 3}, 5, 4);
  FillPixelRect(none.px.data(), {0, 2, 4, 2}, 5, 4);
  FillPixelRect(none.px.data(), {3, 3, 1, 1}, 5, 4);
  for (uint32_t v : none.px) EXPECT_EQ(v, 0u);
  FillPixels(none.px.data(), 3, 1, 9);
  EXPECT_EQ(none.px[2], 9u);
  EXPECT_EQ(none.px[3], 0u);
}

TEST(FillAndCopy, CopyPixelRectTakesTheCommonPart) {
  Image src = Noise(10, 10, 9), dst(10, 10);
  CopyPixelRect(dst.px.data(), 1, 2, 3, 5, 10, 0, src.px.data(), 4, 3, 4, 2, 10);
  int copied = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // The smaller of 3 x 5 and 4 x 2 on each axis gives 3 x 2, six pixels. The offset from
      // destination (1, 2) to source (4, 3) is (3, 1).
      const bool in = x >= 1 && x < 4 && y >= 2 && y < 4;
      EXPECT_EQ(dst.at(x, y), in ? src.at(x + 3, y + 1) : 0u);
      copied += in;
    }
  EXPECT_EQ(copied, 6);
}

TEST(FillAndCopy, CopyPixelsAndRows) {
  Image src = Noise(4, 3, 10), dst(4, 3);
  CopyPixels(dst.px.data(), src.px.data(), 4, 3);
  EXPECT_EQ(dst.px, src.px);
  Image rows(5, 3);
  CopyRows(rows.px.data(), 5, 0, 3, 2, src.px.data(), 4);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(rows.at(x, y), (x < 3 && y < 2) ? src.at(x, y) : 0u);
  // Front to back one pixel at a time: an overlapping copy one pixel
  // ahead repeats the first pixel.
  std::vector<uint32_t> line = {1, 2, 3, 4, 5};
  CopyRows(line.data() + 1, 5, 0, 4, 1, line.data(), 5);
  EXPECT_EQ(line, (std::vector<uint32_t>{1, 1, 1, 1, 1}));
}

TEST(ToFixed16, Conversions) {
  EXPECT_EQ(ToFixed16(1.5f), 98304);
  EXPECT_EQ(ToFixed16(-1.5f), -98304);
  // 0.00001 * 65536 is about 0.66, which truncates to 0. Values out of range clamp to the int32
  // limits below, and NaN becomes 0.
  EXPECT_EQ(ToFixed16(0.00001f), 0);
  EXPECT_EQ(ToFixed16(1e10f), INT32_MAX);
  EXPECT_EQ(ToFixed16(-1e10f), INT32_MIN);
  EXPECT_EQ(ToFixed16(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
