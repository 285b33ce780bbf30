// Clipping, the choice of path, the transformed set-up and sampling.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "program/compositor/compositor.h"
#include "program/compositor/transform.h"
#include "tests/program/compositor/test_util.h"

using namespace comp;

namespace {

// Numbered sources are opaque while this fill has alpha 0x11, so a source pixel copied over it
// can't pass for an untouched one.
constexpr uint32_t kBlank = 0x11223344u;

// Source whose pixel (x, y) is opaque and encodes its position.
Image Numbered(int w, int h) {
  Image img(w, h);
  // Each coordinate has one 8-bit channel to itself, so positions stay distinct up to 255; the
  // widest source built here is 100.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.at(x, y) = Argb(255, x, y, 7);
  return img;
}

// Counts over the whole image, so a stray pixel outside the expected area shows up as a wrong
// total.
int CountChanged(const Image& img) {
  int n = 0;
  for (uint32_t v : img.px) n += v != kBlank;
  return n;
}

TEST(BlendTransferEntry, OpacityZeroAndBadModesDrawNothing) {
  Image src = Numbered(8, 8);
  // INT_MIN and -1 need a lower bound in the mode check, 14 an upper one.
  for (int mode : {0, 1, 5, 14, -1, INT_MIN}) {
    Image dst(8, 8, kBlank);
    BlendParams p = DefaultParams();
    p.mode = mode;
    p.useSourceAlpha = 0;
    // Valid modes get opacity 0 as their reason to draw nothing; the others keep the default
    // opacity, so the mode alone has to stop them.
    if (mode >= 0 && mode < kBlendModeCount) p.opacity = 0;
    BlendTransfer(dst.view(), src.view(), 0, 0, p);
    EXPECT_EQ(CountChanged(dst), 0) << "mode " << mode;
    p.angle = 0.5f;  // the transformed path rejects them as well
    BlendTransfer(dst.view(), src.view(), 0, 0, p);
    EXPECT_EQ(CountChanged(dst), 0) << "mode " << mode;
  }
}

struct ClipCase {
  const char* what;
  int srcX, srcW, dstX;
  int firstDst, count, firstSrc;  // columns drawn: dst firstDst.. from src firstSrc..
};

TEST(BlendTransferEntry, AxisClipping) {
  // The source is 100 columns wide and the destination 200. With srcX = -3 and width 20, three
  // columns lie left of the source, so 17 remain and start at destination column 3. At dstX = 150
  // just 50 of the 100 columns fit. The INT_MAX and INT_MIN rows would overflow a 32-bit sum or
  // difference such as dstX + width or 100 - srcX.
  const ClipCase cases[] = {
      {"width 0 means the rest", 10, 0, 0, 0, 90, 10},
      {"negative dstX skips source columns", 0, 20, -5, 0, 15, 5},
      {"negative srcX skips destination columns", -3, 20, 0, 3, 17, 0},
      {"right edge of the destination", 0, 0, 150, 150, 50, 0},
      {"negative width", 0, -4, 0, 0, 0, 0},
      {"dstX at INT_MAX", 0, 0, INT_MAX, 0, 0, 0},
      {"dstX near INT_MAX", 0, 50, INT_MAX - 10, 0, 0, 0},
      {"dstX at INT_MIN", 0, 0, INT_MIN, 0, 0, 0},
      {"srcX at INT_MIN with width 0", INT_MIN, 0, 0, 0, 0, 0},
      {"srcX at INT_MAX", INT_MAX, 0, 0, 0, 0, 0},
  };
  Image src = Numbered(100, 1);
  for (const ClipCase& c : cases) {
    Image dst(200, 1, kBlank);
    BlendParams p = DefaultParams();
    p.srcX = c.srcX;
    p.srcWidth = c.srcW;
    BlendTransfer(dst.view(), src.view(), c.dstX, 0, p);
    // The total together with the column checks below shows that nothing was drawn outside the
    // expected span.
    EXPECT_EQ(CountChanged(dst), c.count) << c.what;
    for (int i = 0; i < c.count; ++i)
      ASSERT_EQ(dst.at(c.firstDst + i, 0), src.at(c.firstSrc + i, 0)) << c.what << " column " << i;
  }
}

TEST(BlendTransferEntry, EmptyImagesDrawNothing) {
  Image src = Numbered(4, 4);
  Image dst(4, 4, kBlank);
  BlendParams p = DefaultParams();
  for (int w : {0, -1}) {
    PixelImage s = src.view();
    // The view alone is shrunk; the pixel buffer behind it stays whole.
    s.width = w;
    BlendTransfer(dst.view(), s, 0, 0, p);
    PixelImage d = dst.view();
    d.height = w;
    BlendTransfer(d, src.view(), 0, 0, p);
    p.angle = 1.0f;
    BlendTransfer(dst.view(), s, 0, 0, p);
    // Back to 0 so that the next round's first two calls take the axis-aligned path again.
    p.angle = 0.0f;
  }
  PixelImage none = src.view();
  none.pixels = nullptr;
  BlendTransfer(dst.view(), none, 0, 0, p);
  EXPECT_EQ(CountChanged(dst), 0);
}

TEST(BlendTransferEntry, AxisAlignedIgnoresBilinear) {
  Image src = Numbered(6, 5);
  Image a(8, 8, kBlank), b(8, 8, kBlank);
  BlendParams p = DefaultParams();
  BlendTransfer(a.view(), src.view(), 1, 2, p);
  p.bilinear = 1;
  BlendTransfer(b.view(), src.view(), 1, 2, p);
  EXPECT_EQ(a.px, b.px);
  // Without this, two destinations left blank would also compare equal.
  EXPECT_EQ(a.at(1, 2), src.at(0, 0));
}

TEST(BlendTransferEntry, SameImageOverlapIsPixelByPixel) {
  // ALPHA at full weight writes S; shifted one pixel right within one row,
  // each source pixel read is the one just written.
  Image img(12, 1);
  for (int x = 0; x < 12; ++x) img.at(x, 0) = Argb(255, x, 0, 0);
  BlendParams p = DefaultParams();
  p.useSourceAlpha = 0;
  p.srcWidth = 11;
  BlendTransfer(img.view(), img.view(), 1, 0, p);
  // Pixel 0 goes to 1, then 1 to 2 and so on, so red 0 spreads over the whole row.
  for (int x = 0; x < 12; ++x) EXPECT_EQ(img.at(x, 0), Argb(255, 0, 0, 0)) << x;

  // COPY's row move shifts the row intact.
  for (int x = 0; x < 12; ++x) img.at(x, 0) = Argb(x, x, 0, 0);
  p.mode = BLEND_MODE_COPY;
  BlendTransfer(img.view(), img.view(), 1, 0, p);
  // Column 0 is no destination when dstX is 1, so it keeps its old value.
  EXPECT_EQ(img.at(0, 0), Argb(0, 0, 0, 0));
  for (int x = 1; x < 12; ++x) EXPECT_EQ(img.at(x, 0), Argb(x - 1, x - 1, 0, 0)) << x;

  // Any other setting takes the per-pixel procedure, repeating pixel 0.
  for (int x = 0; x < 12; ++x) img.at(x, 0) = Argb(x, x, 0, 0);
  p.hueShift = -5;
  BlendTransfer(img.view(), img.view(), 1, 0, p);
  EXPECT_EQ(img.at(0, 0), Argb(0, 0, 0, 0));
  // The row move carried the source alpha along, but here the weight becomes the alpha: pixel 0
  // has alpha 0 and its copies have 255. Black stays black under the hue shift.
  for (int x = 1; x < 12; ++x) EXPECT_EQ(img.at(x, 0), Argb(255, 0, 0, 0)) << x;
}

struct SetupCase {
  const char* what;
  int w, h;
  float angle, scaleX, scaleY, pivotX, pivotY;
  bool flipX;
  int dstX, dstY;
  TransformBox want;
};

TEST(TransformSetup, WorkedExamples) {
  // The float nearest to pi/2 has a cosine of about 4e-8, far below one 1/65536 step, so the steps
  // that should vanish are expected to be exactly 0.
  const float quarter = static_cast<float>(M_PI / 2);
  // Starts and steps are 16.16 fixed point, 65536 being one source pixel, and sampling is at pixel
  // centres. At scale 2 the first centre, 0.5, maps to 0.25 = 16384 and the step is 0.5 = 32768.
  // With flipX the start is 9.5 = 622592 and u runs backwards. At scale 1.5 about 5 the image
  // spans -2.5 to 12.5, which widens to the box -3 to 13, and 65536 / 1.5 is cut to 43690.
  const SetupCase cases[] = {
      {"scale 2", 10, 10, 0, 2, 2, 0, 0, false, 0, 0, {0, 0, 16384, 16384, 32768, 0, 0, 32768, 20, 20}},
      {"flipX", 10, 10, 0, 1, 1, 0, 0, true, 0, 0, {0, 0, 622592, 32768, -65536, 0, 0, 65536, 10, 10}},
      {"quarter turn",
       64,
       32,
       quarter,
       1,
       1,
       32,
       16,
       false,
       100,
       100,
       {116, 84, 32768, 2064384, 0, -65536, 65536, 0, 32, 64}},
      {"scale 1.5 about the centre",
       10,
       10,
       0,
       1.5f,
       1.5f,
       5,
       5,
       false,
       0,
       0,
       {-3, -3, 0, 0, 43690, 0, 0, 43690, 16, 16}},
  };
  for (const SetupCase& c : cases) {
    BlendParams p = DefaultParams();
    p.angle = c.angle;
    p.scaleX = c.scaleX;
    p.scaleY = c.scaleY;
    p.pivotX = c.pivotX;
    p.pivotY = c.pivotY;
    p.flipX = c.flipX;
    TransformBox b{};
    ASSERT_TRUE(ComputeTransform(p, c.w, c.h, c.dstX, c.dstY, &b)) << c.what;
    EXPECT_EQ(b.boxLeft, c.want.boxLeft) << c.what;
    EXPECT_EQ(b.boxTop, c.want.boxTop) << c.what;
    EXPECT_EQ(b.boxWidth, c.want.boxWidth) << c.what;
    EXPECT_EQ(b.boxHeight, c.want.boxHeight) << c.what;
    EXPECT_EQ(b.startU, c.want.startU) << c.what;
    EXPECT_EQ(b.startV, c.want.startV) << c.what;
    EXPECT_EQ(b.dudx, c.want.dudx) << c.what;
    EXPECT_EQ(b.dvdx, c.want.dvdx) << c.what;
    EXPECT_EQ(b.dudy, c.want.dudy) << c.what;
    EXPECT_EQ(b.dvdy, c.want.dvdy) << c.what;
  }
}

TEST(TransformSetup, BothFlipsNegateAllSteps) {
  BlendParams p = DefaultParams();
  p.angle = 0.3f;
  TransformBox plain{}, both{};
  ASSERT_TRUE(ComputeTransform(p, 20, 10, 0, 0, &plain));
  p.flipX = p.flipY = 1;
  ASSERT_TRUE(ComputeTransform(p, 20, 10, 0, 0, &both));
  // Exact negation needs a conversion that treats both signs alike: 62608.9 rounded down gives
  // 62608, but its negative gives -62609.
  EXPECT_EQ(both.dudx, -plain.dudx);
  EXPECT_EQ(both.dvdx, -plain.dvdx);
  EXPECT_EQ(both.dudy, -plain.dudy);
  EXPECT_EQ(both.dvdy, -plain.dvdy);
}

TEST(TransformSetup, UnusableGeometryIsRefused) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A tiny scale fails because the source step is its inverse, about 1e30, which no 32-bit
  // fixed-point value holds. The NaN pivot comes with an angle because an upright, unscaled image
  // takes the axis-aligned path.
  struct Bad {
    const char* what;
    float angle, scaleX, scaleY, pivotX;
  } cases[] = {
      {"NaN angle", nan, 1, 1, 0},      {"infinite angle", inf, 1, 1, 0}, {"meaningless angle", 1e30f, 1, 1, 0},
      {"infinite scale", 0, inf, 1, 0}, {"NaN scale", 0, 1, nan, 0},      {"huge scale", 0, 1e30f, 1, 0},
      {"tiny scale", 0, 1e-30f, 1, 0},  {"NaN pivot", 0.1f, 1, 1, nan},
  };
  Image src = Numbered(8, 8);
  for (const Bad& c : cases) {
    BlendParams p = DefaultParams();
    p.angle = c.angle;
    p.scaleX = c.scaleX;
    p.scaleY = c.scaleY;
    p.pivotX = c.pivotX;
    TransformBox b{};
    EXPECT_FALSE(ComputeTransform(p, 8, 8, 0, 0, &b)) << c.what;
    Image dst(16, 16, kBlank);
    BlendTransfer(dst.view(), src.view(), 0, 0, p);
    EXPECT_EQ(CountChanged(dst), 0) << c.what;
  }
}

TEST(TransformedTransfer, FlipXNearestMirrorsColumns) {
  Image src = Numbered(10, 10);
  Image dst(10, 10, kBlank);
  BlendParams p = DefaultParams();
  // Column x samples at u = 9.5 - x, whose whole part is 9 - x.
  p.flipX = 1;
  BlendTransfer(dst.view(), src.view(), 0, 0, p);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(dst.at(x, y), src.at(9 - x, y)) << x << "," << y;
}

TEST(TransformedTransfer, QuarterTurnNearest) {
  Image src = Numbered(64, 32);
  Image dst(300, 300, kBlank);
  BlendParams p = DefaultParams();
  p.angle = static_cast<float>(M_PI / 2);
  p.pivotX = 32;
  p.pivotY = 16;
  BlendTransfer(dst.view(), src.view(), 100, 100, p);
  // The turned image fills its 32 by 64 box exactly, with no gaps or doubled pixels.
  EXPECT_EQ(CountChanged(dst), 64 * 32);
  // Box (116, 84, 32, 64): column i, row j shows source (j, 31 - i).
  for (int j = 0; j < 64; ++j)
    for (int i = 0; i < 32; ++i) ASSERT_EQ(dst.at(116 + i, 84 + j), src.at(j, 31 - i)) << i << "," << j;
  // The source's top left corner lands at the box's top right, so a positive angle turns clockwise
  // on screen.
  EXPECT_EQ(dst.at(116 + 31, 84), src.at(0, 0));
}

TEST(TransformedTransfer, BilinearAtScaleOneAveragesTwoByTwo) {
  Rng rng(5);
  Image src(10, 10);
  for (auto& v : src.px) v = rng.next();
  Image dst(10, 10, kBlank);
  BlendParams p = DefaultParams();
  p.mode = BLEND_MODE_COPY;
  p.useSourceAlpha = 0;
  p.bilinear = 1;
  // The flip forces the transformed path; the axis-aligned one would ignore bilinear.
  p.flipX = 1;
  BlendTransfer(dst.view(), src.view(), 0, 0, p);
  // Destination column x samples at source u = 9.5 - x, v = y + 0.5.
  for (int y = 0; y < 9; ++y) {
    // Column 0 and row 9 are left out because their 2 by 2 block reaches past the source: x = 0
    // gives sx = 9 and would need column 10.
    for (int x = 1; x < 10; ++x) {
      const int sx = 9 - x;
      uint32_t want = 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8) {
        const int sum = int((src.at(sx, y) >> sh) & 255) + int((src.at(sx + 1, y) >> sh) & 255) +
                        int((src.at(sx, y + 1) >> sh) & 255) + int((src.at(sx + 1, y + 1) >> sh) & 255);
        // Both fractions are one half, so each of the four pixels weighs 64 of 256. The shift
        // truncates: a sum of 1020 gives 255, 1019 gives 254.
        want |= uint32_t((sum * 64) >> 8) << sh;
      }
      ASSERT_EQ(dst.at(x, y), want) << x << "," << y;
    }
  }
}

TEST(TransformedTransfer, SampledRangeOfNearestAndBilinear) {
  // A turned image: nearest draws where the sample lies in the image,
  // bilinear also up to one pixel beyond it. Nothing else is touched.
  Image src(9, 7, 0xFF808080u);
  BlendParams p = DefaultParams();
  p.angle = 0.7f;
  p.scaleX = 1.7f;
  p.scaleY = 1.3f;
  p.pivotX = 4.5f;
  p.pivotY = 3.5f;
  TransformBox b{};
  // The same set-up gives the box and steps from which the loop below predicts, pixel by pixel,
  // what may be drawn.
  ASSERT_TRUE(ComputeTransform(p, 9, 7, 20, 20, &b));
  for (int bilinear = 0; bilinear < 2; ++bilinear) {
    p.bilinear = uint8_t(bilinear);
    Image dst(48, 48, kBlank);
    BlendTransfer(dst.view(), src.view(), 20, 20, p);
    int expected = 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 48; ++x) {
        bool inBox = x >= b.boxLeft && x < b.boxLeft + b.boxWidth && y >= b.boxTop && y < b.boxTop + b.boxHeight;
        const int32_t u = b.startU + (x - b.boxLeft) * b.dudx + (y - b.boxTop) * b.dudy;
        const int32_t v = b.startV + (x - b.boxLeft) * b.dvdx + (y - b.boxTop) * b.dvdy;
        // The shift rounds down, so u = -0.25 has whole part -1: nearest skips it, while bilinear
        // still reaches column 0 with its right-hand neighbour.
        const int lo = bilinear ? -1 : 0;
        const bool drawn = inBox && (u >> 16) >= lo && (u >> 16) < 9 && (v >> 16) >= lo && (v >> 16) < 7;
        expected += drawn;
        ASSERT_EQ(dst.at(x, y) != kBlank, drawn) << "bilinear " << bilinear << " at " << x << "," << y;
      }
    }
    // The source has 63 pixels and is enlarged about 2.2 times, so a larger count shows that the
    // comparison met real drawing.
    EXPECT_GT(expected, 63);
  }
}

TEST(TransformedTransfer, ScaleZeroNarrowsToAFewColumns) {
  Image src = Numbered(8, 8);
  Image dst(32, 32, kBlank);
  BlendParams p = DefaultParams();
  p.scaleX = 0.0f;
  p.pivotX = 4;
  BlendTransfer(dst.view(), src.view(), 10, 10, p);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (dst.at(x, y) != kBlank) {
        // The pivot lies at x = 10 + 4 = 14, the border between columns 13 and 14, so the
        // collapsed image may touch just those two.
        EXPECT_TRUE(x == 13 || x == 14) << x;
      }
}

TEST(TransformedTransfer, BoxFarOutsideDestinationDrawsNothing) {
  Image src = Numbered(8, 8);
  Image dst(16, 16, kBlank);
  BlendParams p = DefaultParams();
  // A nonzero angle sends these positions through the transformed set-up, where adding the box
  // offset or size to them could overflow 32 bits.
  p.angle = 0.25f;
  for (int32_t pos : {INT_MAX, INT_MIN, INT_MAX - 3, -2000000000}) {
    BlendTransfer(dst.view(), src.view(), pos, 0, p);
    BlendTransfer(dst.view(), src.view(), 0, pos, p);
  }
  EXPECT_EQ(CountChanged(dst), 0);
}

}  // namespace
