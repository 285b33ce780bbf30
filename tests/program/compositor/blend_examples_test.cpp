// Worked single-pixel examples of the blend modes and the source front end.
#include <gtest/gtest.h>

#include <string>

#include "program/compositor/compositor.h"
#include "tests/program/compositor/test_util.h"

using namespace comp;

namespace {

struct Rgb3 {
  int r, g, b;
};

// One source pixel over one destination pixel.
uint32_t Blend1(uint32_t src, uint32_t dst, const BlendParams& p) {
  Image s(1, 1, src), d(1, 1, dst);
  BlendTransfer(d.view(), s.view(), 0, 0, p);
  return d.px[0];
}

struct ModeCase {
  int mode;
  Rgb3 s;
  int a;  // weight
  Rgb3 d;
  int da;  // -1: colour must not depend on it
  Rgb3 out;
  int outA;  // -1: not checked
};

std::string Describe(const ModeCase& c) {
  char buf[160];
  snprintf(buf, sizeof buf, "mode %d S(%d,%d,%d) a=%d D(%d,%d,%d) Da=%d", c.mode, c.s.r, c.s.g, c.s.b, c.a, c.d.r,
           c.d.g, c.d.b, c.da);
  return buf;
}

const ModeCase kModeCases[] = {
    // ALPHA
    {1, {10, 20, 30}, 255, {200, 100, 50}, -1, {10, 20, 30}, 255},
    {1, {10, 20, 30}, 100, {0, 0, 0}, 0, {10, 20, 30}, 100},
    {1, {255, 255, 255}, 128, {0, 0, 0}, 255, {255, 255, 255}, 255},
    {1, {200, 200, 200}, 128, {200, 200, 200}, 0, {255, 255, 255}, 128},
    // ADD
    {2, {100, 100, 100}, 200, {200, 100, 0}, 128, {255, 200, 100}, 255},
    {2, {100, 100, 100}, 128, {200, 100, 0}, 128, {255, 200, 100}, 255},
    // SUBTRACT
    {3, {50, 150, 50}, 255, {200, 100, 50}, 255, {150, 0, 0}, 0},
    {3, {0, 0, 0}, 40, {200, 100, 50}, 255, {200, 100, 50}, 215},
    // MULTIPLY
    {4, {255, 255, 255}, 255, {200, 100, 50}, -1, {200, 100, 50}, 255},
    {4, {0, 0, 0}, 255, {200, 100, 50}, -1, {0, 0, 0}, 255},
    {4, {0, 0, 0}, 128, {200, 100, 50}, 255, {100, 50, 25}, 255},
    {4, {128, 64, 255}, 255, {200, 100, 50}, -1, {100, 25, 50}, 255},
    {4, {100, 50, 200}, 200, {200, 100, 50}, 128, {121, 42, 50}, 228},
    {4, {255, 255, 255}, 64, {255, 100, 0}, 0, {255, 175, 0}, 64},
    // SCREEN
    {5, {128, 128, 128}, 255, {128, 128, 128}, -1, {192, 192, 192}, 255},
    {5, {128, 128, 128}, 128, {128, 128, 128}, 255, {255, 255, 255}, 255},
    {5, {0, 0, 0}, 128, {100, 100, 100}, 255, {150, 150, 150}, 255},
    {5, {0, 0, 0}, 255, {100, 150, 200}, 0, {100, 150, 200}, 255},
    {5, {255, 255, 255}, 1, {100, 150, 200}, 0, {255, 255, 255}, 1},
    {5, {200, 100, 50}, 255, {50, 100, 200}, -1, {211, 161, 211}, 255},
    {5, {200, 100, 50}, 64, {50, 100, 200}, 0, {248, 236, 255}, 64},
    // LIGHTEN
    {6, {50, 100, 200}, 77, {0, 0, 0}, 0, {50, 100, 200}, 77},
    {6, {200, 100, 50}, 255, {50, 100, 200}, -1, {200, 100, 200}, 255},
    {6, {200, 100, 50}, 100, {50, 100, 200}, 128, {230, 161, 255}, 178},
    {6, {50, 50, 50}, 128, {200, 200, 200}, 255, {255, 255, 255}, 255},
    // DARKEN
    {7, {200, 100, 50}, 255, {50, 100, 200}, -1, {50, 100, 50}, 255},
    {7, {200, 100, 50}, 100, {50, 100, 200}, 128, {80, 161, 172}, 178},
    {7, {0, 0, 0}, 255, {200, 200, 200}, -1, {0, 0, 0}, 255},
    {7, {0, 0, 0}, 128, {200, 200, 200}, -1, {100, 100, 100}, -1},
    {7, {255, 255, 255}, 128, {100, 100, 100}, 255, {150, 150, 150}, 255},
    // COLOR_DODGE
    {8, {128, 128, 128}, 255, {100, 100, 100}, -1, {201, 201, 201}, 255},
    {8, {128, 128, 128}, 128, {100, 100, 100}, 255, {251, 251, 251}, 255},
    {8, {255, 255, 255}, 255, {0, 0, 0}, -1, {255, 255, 255}, 255},
    {8, {254, 100, 0}, 255, {0, 0, 0}, -1, {0, 0, 0}, 255},
    {8, {0, 0, 0}, 255, {10, 200, 255}, -1, {10, 200, 255}, 255},
    {8, {200, 200, 200}, 255, {60, 60, 60}, -1, {255, 255, 255}, 255},
    {8, {200, 100, 50}, 255, {50, 100, 200}, -1, {232, 165, 249}, 255},
    {8, {200, 100, 50}, 100, {50, 100, 200}, 128, {255, 226, 255}, 178},
    {8, {255, 0, 128}, 64, {0, 0, 0}, 0, {255, 0, 0}, 64},
    // OVERLAY
    {9, {200, 200, 200}, 255, {100, 100, 100}, -1, {157, 157, 157}, 255},
    {9, {100, 100, 100}, 255, {200, 200, 200}, -1, {188, 188, 188}, 255},
    {9, {200, 200, 200}, 255, {200, 200, 200}, -1, {231, 231, 231}, 255},
    {9, {0, 0, 0}, 255, {127, 128, 255}, -1, {0, 1, 255}, 255},
    {9, {255, 255, 255}, 255, {127, 128, 0}, -1, {254, 255, 0}, 255},
    {9, {128, 128, 128}, 255, {100, 200, 37}, -1, {100, 200, 37}, 255},
    {9, {200, 100, 50}, 255, {50, 100, 200}, -1, {78, 78, 167}, 255},
    {9, {200, 100, 50}, 100, {50, 100, 200}, 128, {108, 139, 255}, 178},
    // COLOR_BURN
    {10, {128, 128, 128}, 255, {200, 200, 200}, -1, {145, 145, 145}, 255},
    {10, {0, 0, 0}, 255, {255, 255, 255}, -1, {0, 0, 0}, 255},
    {10, {1, 100, 255}, 255, {255, 255, 255}, -1, {255, 255, 255}, 255},
    {10, {255, 255, 255}, 255, {0, 1, 254}, -1, {0, 1, 254}, 255},
    {10, {50, 50, 50}, 255, {100, 100, 100}, -1, {0, 0, 0}, 255},
    {10, {200, 200, 200}, 255, {254, 254, 254}, -1, {254, 254, 254}, 255},
    {10, {200, 100, 50}, 255, {50, 100, 200}, -1, {0, 0, 0}, 255},
    {10, {200, 100, 50}, 100, {50, 100, 200}, 128, {30, 61, 122}, 178},
    {10, {0, 0, 0}, 128, {200, 150, 100}, 255, {100, 75, 50}, 255},
    // LINEAR_BURN
    {11, {200, 100, 50}, 255, {100, 200, 250}, -1, {45, 45, 45}, 255},
    {11, {200, 100, 50}, 128, {100, 200, 250}, 128, {95, 145, 170}, 192},
    {11, {255, 255, 255}, 255, {10, 20, 30}, -1, {10, 20, 30}, 255},
    {11, {255, 255, 255}, 100, {10, 20, 30}, 255, {16, 32, 48}, 255},
    {11, {0, 0, 0}, 255, {100, 150, 200}, -1, {0, 0, 0}, 255},
    {11, {0, 0, 0}, 128, {100, 150, 200}, 255, {50, 75, 100}, 255},
    {11, {128, 128, 128}, 255, {128, 128, 128}, -1, {1, 1, 1}, 255},
    // DARKER_COLOR and LIGHTER_COLOR
    {12, {100, 100, 100}, 255, {101, 100, 99}, -1, {101, 100, 99}, 255},
    {13, {100, 100, 100}, 255, {101, 100, 99}, -1, {101, 100, 99}, 255},
    {12, {200, 0, 0}, 255, {0, 100, 0}, -1, {0, 100, 0}, 255},
    {12, {200, 0, 0}, 128, {0, 100, 0}, 0, {0, 150, 0}, 128},
    {13, {200, 0, 0}, 255, {0, 100, 0}, -1, {200, 0, 0}, 255},
    {13, {200, 0, 0}, 128, {0, 100, 0}, 0, {200, 50, 0}, 128},
    {12, {0, 0, 255}, 255, {30, 30, 30}, -1, {0, 0, 255}, 255},
    {13, {0, 0, 255}, 255, {30, 30, 30}, -1, {30, 30, 30}, 255},
    {12, {255, 255, 255}, 128, {100, 100, 100}, 255, {150, 150, 150}, 255},
    {13, {255, 255, 255}, 128, {100, 100, 100}, 255, {255, 255, 255}, 255},
    {12, {0, 0, 0}, 128, {100, 100, 100}, 255, {50, 50, 50}, 255},
    {13, {0, 0, 0}, 128, {100, 100, 100}, 255, {150, 150, 150}, 255},
    {12, {10, 20, 30}, 64, {200, 150, 100}, 0, {160, 132, 105}, 64},
    {13, {10, 20, 30}, 64, {200, 150, 100}, 0, {255, 255, 175}, 64},
};

// Every case through six variants: axis-aligned, nearest and bilinear (a
// mirrored 1x1 image), each with the weight from opacity alone and from an
// opaque source's alpha times opacity. All must agree.
TEST(BlendModeExamples, AllVariantsGiveTheWorkedResult) {
  for (const ModeCase& c : kModeCases) {
    const int daList[2] = {c.da < 0 ? 0 : c.da, c.da < 0 ? 200 : c.da};
    for (int da : daList) {
      for (int path = 0; path < 3; ++path) {
        for (int srcAlpha = 0; srcAlpha < 2; ++srcAlpha) {
          BlendParams p = DefaultParams();
          p.mode = c.mode;
          p.opacity = static_cast<uint8_t>(c.a);
          p.useSourceAlpha = static_cast<uint8_t>(srcAlpha);
          p.flipX = path > 0;
          p.bilinear = path == 2;
          const uint32_t src = Argb(srcAlpha ? 255 : 0x37, c.s.r, c.s.g, c.s.b);
          const uint32_t out = Blend1(src, Argb(da, c.d.r, c.d.g, c.d.b), p);
          SCOPED_TRACE(Describe(c) + " path " + std::to_string(path) + " srcAlpha " + std::to_string(srcAlpha) +
                       " Da " + std::to_string(da));
          EXPECT_EQ(out & 0xFFFFFFu, Argb(0, c.out.r, c.out.g, c.out.b));
          if (c.outA >= 0) {
            EXPECT_EQ(int(out >> 24), c.outA);
          }
        }
      }
    }
  }
}

TEST(BlendModeExamples, ZeroWeightLeavesDestinationInEveryMode) {
  const uint32_t dst = Argb(77, 12, 34, 56);
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    BlendParams p = DefaultParams();
    p.mode = mode;
    EXPECT_EQ(Blend1(Argb(0, 255, 255, 255), dst, p), dst) << "mode " << mode;
    p.opacity = 127;  // mul255(1, 127) == 0
    EXPECT_EQ(Blend1(Argb(1, 255, 255, 255), dst, p), dst) << "mode " << mode;
    p.opacity = 0;
    p.useSourceAlpha = 0;
    EXPECT_EQ(Blend1(Argb(255, 255, 255, 255), dst, p), dst) << "mode " << mode;
  }
}

TEST(BlendModeExamples, SourceAlphaClearDrawsTransparentPixelsWithOpacity) {
  BlendParams p = DefaultParams();
  p.useSourceAlpha = 0;
  p.opacity = 100;
  EXPECT_EQ(Blend1(Argb(0, 10, 20, 30), Argb(0, 0, 0, 0), p), Argb(100, 10, 20, 30));
}

TEST(BlendModeExamples, CopyWeights) {
  const uint32_t dst = Argb(9, 1, 2, 3);
  BlendParams p = DefaultParams();
  p.mode = BLEND_MODE_COPY;
  p.opacity = 200;
  EXPECT_EQ(Blend1(Argb(0, 50, 60, 70), dst, p), dst);
  EXPECT_EQ(Blend1(Argb(128, 50, 60, 70), dst, p), Argb(100, 50, 60, 70));  // mul255(128, 200)
  p.useSourceAlpha = 0;
  p.opacity = 128;
  EXPECT_EQ(Blend1(Argb(3, 50, 60, 70), dst, p), Argb(128, 50, 60, 70));
  // Neutral settings move the pixel unchanged, alpha included; any other
  // setting takes the per-pixel procedure, which writes the weight.
  p.opacity = 255;
  EXPECT_EQ(Blend1(Argb(3, 50, 60, 70), dst, p), Argb(3, 50, 60, 70));
  p.hueShift = -5;
  EXPECT_EQ(Blend1(Argb(3, 50, 60, 70), dst, p), Argb(255, 50, 60, 70));
  p.hueShift = 0;
  p.opacity = 254;
  EXPECT_EQ(Blend1(Argb(3, 50, 60, 70), dst, p), Argb(254, 50, 60, 70));
}

struct ShadeCase {
  const char* what;
  Rgb3 src;
  uint32_t tint;
  bool gray, fill;
  int hue, sat, val;
  Rgb3 out;
};

const ShadeCase kShadeCases[] = {
    {"grayscale", {200, 100, 50}, 0xFFFFFF, true, false, 0, 255, 255, {124, 124, 124}},
    {"grayscale tinted", {200, 100, 50}, 0xFF8000, true, false, 0, 255, 255, {124, 62, 0}},
    {"grayscale beats hue", {200, 100, 50}, 0xFFFFFF, true, false, 120, 0, 7, {124, 124, 124}},
    {"fill beats grayscale", {200, 100, 50}, 0x0A141E, true, true, 0, 255, 255, {10, 20, 30}},
    {"tint", {200, 100, 50}, 0x80FF40, false, false, 0, 255, 255, {100, 100, 13}},
    {"hue 120", {255, 0, 0}, 0xFFFFFF, false, false, 120, 255, 255, {0, 255, 0}},
    {"hue 60", {0, 0, 255}, 0xFFFFFF, false, false, 60, 255, 255, {255, 0, 255}},
    {"hue 360 truncates", {200, 111, 50}, 0xFFFFFF, false, false, 360, 255, 255, {200, 110, 50}},
    {"hue 360 exact", {200, 100, 50}, 0xFFFFFF, false, false, 360, 255, 255, {200, 100, 50}},
    {"saturation 0", {200, 100, 50}, 0xFFFFFF, false, false, 0, 0, 255, {200, 200, 200}},
    {"value 128", {255, 255, 255}, 0xFFFFFF, false, false, 0, 255, 128, {128, 128, 128}},
    {"hue 180 sat 128", {200, 100, 50}, 0xFFFFFF, false, false, 180, 128, 255, {125, 175, 200}},
    {"grey keeps colour", {100, 100, 100}, 0xFFFFFF, false, false, 77, 255, 255, {100, 100, 100}},
    {"negative hue alone", {200, 100, 50}, 0xFFFFFF, false, false, -30, 255, 255, {200, 100, 50}},
    {"negative hue sat 254", {200, 100, 50}, 0xFFFFFF, false, false, -30, 254, 255, {200, 27, 51}},
    {"hue -90 sat 254", {10, 20, 30}, 0xFFFFFF, false, false, -90, 254, 255, {10, 30, 10}},
    {"value 300 wraps", {255, 128, 0}, 0xFFFFFF, false, false, 0, 255, 300, {44, 22, 0}},
};

TEST(SourceFrontEnd, ColourTreatments) {
  for (const ShadeCase& c : kShadeCases) {
    for (int path = 0; path < 2; ++path) {
      BlendParams p = DefaultParams();
      p.mode = BLEND_MODE_COPY;
      p.useSourceAlpha = 0;
      p.tint = c.tint;
      p.grayscale = c.gray;
      p.fill = c.fill;
      p.hueShift = c.hue;
      p.saturation = c.sat;
      p.value = c.val;
      p.flipY = path == 1;
      const uint32_t out = Blend1(Argb(0, c.src.r, c.src.g, c.src.b), 0, p);
      EXPECT_EQ(out, Argb(255, c.out.r, c.out.g, c.out.b)) << c.what << " path " << path;
    }
  }
}

TEST(SourceFrontEnd, HugeFactorsAndShiftsStayDefined) {
  // Products and sums beyond int32 wrap; the byte results must still come
  // out (the sanitizer build checks that nothing overflows).
  BlendParams p = DefaultParams();
  p.mode = BLEND_MODE_COPY;
  p.useSourceAlpha = 0;
  p.hueShift = INT32_MAX;
  p.saturation = INT32_MIN;
  p.value = INT32_MAX;
  Blend1(Argb(0, 200, 100, 50), 0, p);
  p.hueShift = INT32_MIN;
  p.saturation = INT32_MAX;
  p.value = INT32_MIN;
  Blend1(Argb(0, 3, 200, 99), 0, p);
}

TEST(SourceFrontEnd, FillPaintsTintInTheShapeOfSourceAlpha) {
  BlendParams p = DefaultParams();
  p.mode = BLEND_MODE_ADD;
  p.fill = 1;
  p.tint = 0x0A141E;
  EXPECT_EQ(Blend1(Argb(100, 250, 250, 250), 0, p), Argb(100, 10, 20, 30));
  EXPECT_EQ(Blend1(Argb(0, 250, 250, 250), Argb(5, 6, 7, 8), p), Argb(5, 6, 7, 8));
}

TEST(SourceFrontEnd, MultiplyGrayscaleTinted) {
  BlendParams p = DefaultParams();
  p.mode = BLEND_MODE_MULTIPLY;
  p.grayscale = 1;
  p.tint = 0xFF8000;
  EXPECT_EQ(Blend1(Argb(255, 200, 100, 50), 0xFFFFFFFFu, p), Argb(255, 124, 62, 0));
}

}  // namespace
