// Pixel operations on sprites of the software device: masks, the
// displacement map, copies and blends with their clipping, fills, the disc,
// the warp, single pixels, whole-store scaling and image files laid over a
// sprite; every function under hostile arguments.
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

#include "host/error.h"
#include "kuv/render/pixel/pixel.h"
#include "tests/kuv/sprite/sprite_fixture.h"
#include "tests/support/pixel_buffer.h"

namespace sprite_test {
namespace {

constexpr uint32_t kBack = 0x11223344u;  // untouched background

class PixelOpsTest : public PixelSpriteTest {};

// The midpoint loop as it is written, on a w x h image.
std::vector<uint32_t> LiteralDisc(int w, int h, int cx, int cy, int r, uint32_t c) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, kBack);
  auto span = [&](int row, int x0, int x1) {
    if (row < 0 || row >= h) return;
    for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x) px[static_cast<size_t>(row) * w + x] = c;
  };
  int x = 0, y = r, d = 1 - r;
  while (y >= x) {
    span(cy - y, cx - x, cx + x);
    span(cy + y, cx - x, cx + x);
    span(cy - x, cx - y, cx + y);
    span(cy + x, cx - y, cx + y);
    if (d < 0) {
      d += 2 * x + 3;
    } else {
      d += 2 * (x - y) + 5;
      --y;
    }
    ++x;
  }
  return px;
}

TEST_F(PixelOpsTest, EdgeCasesAndWorkedValues) {
  const EdgeCase cases[] = {
      {"a 100-wide mix from x 50 of a 120-wide source covers 70 columns",
       [](PixelSpriteTest& t) {
         KuvHandle dst = t.Filled(200, 2, kBack), src = t.Filled(120, 2, 0xFF00FF00u);
         EXPECT_EQ(KuvMixSpriteToSprite(dst, 0, 0, 100, 2, src, 50, 0), 1);
         EXPECT_EQ(At(dst, 69, 1), 0x1100FF00u);  // B, G, R copied, alpha kept
         EXPECT_EQ(At(dst, 70, 1), kBack);
       }},
      {"delete-no-alpha-255: alpha 64 red becomes opaque red, alpha 0 becomes 0",
       [](PixelSpriteTest& t) {
         KuvHandle s = t.Filled(2, 1, {0x40FF0000u, 0x00ABCDEFu});
         EXPECT_EQ(KuvSpriteDeleteNoAlpha255(s, 0, 0, 2, 1), 1);
         EXPECT_EQ(t.Pixels(s), (std::vector<uint32_t>{0xFFFF0000u, 0}));
         KuvHandle k = t.Filled(2, 1, {0x40FF0000u, 0x00ABCDEFu});
         EXPECT_EQ(KuvSpriteDeleteNoAlpha(k, 0, 0, 2, 1), 1);
         EXPECT_EQ(t.Pixels(k), (std::vector<uint32_t>{0x40FF0000u, 0}));
       }},
      {"KuvGetPixel at the cell width gives 0 on a sheet",
       [](PixelSpriteTest& t) {
         KuvHandle s = t.Filled(400, 100, 0xFF123456u);
         KuvSpriteSetOffsetRect(s, 100, 100);
         EXPECT_EQ(KuvGetPixel(s, 99, 99), 0xFF123456u);
         EXPECT_EQ(KuvGetPixel(s, 100, 0), 0u);
         EXPECT_EQ(KuvGetPixel(s, -1, 0), 0u);
         KuvSetPixel(s, 100, 0, 7);
         KuvSetPixel(s, 3, 4, 7);
         EXPECT_EQ(At(s, 100, 0), 0xFF123456u);
         EXPECT_EQ(At(s, 3, 4), 7u);
       }},
      {"radius 1 at (5, 5) fills the five pixels of a plus",
       [](PixelSpriteTest& t) {
         KuvHandle s = t.Filled(11, 11, kBack);
         EXPECT_EQ(KuvSpriteCircleFill(s, 5, 5, 1, 9), 1);
         std::vector<uint32_t> want(121, kBack);
         for (int k : {4 * 11 + 5, 5 * 11 + 4, 5 * 11 + 5, 5 * 11 + 6, 6 * 11 + 5}) want[k] = 9;
         EXPECT_EQ(t.Pixels(s), want);
         EXPECT_EQ(KuvSpriteCircleFill(s, 5, 5, 0, 3), 0);
       }},
      {"a warp of amplitude 0 copies the source",
       [](PixelSpriteTest& t) {
         KuvHandle src = t.Noise(13, 7, 1), dst = t.Filled(13, 7, kBack);
         for (int type : {0, 1, 2, 3}) {
           EXPECT_EQ(KuvSpriteWaveformWarp(dst, src, 0.3f, 0.0f, 4.0f, 1.0f, 30.0f, type), 1);
           EXPECT_EQ(t.Pixels(dst), t.Pixels(src)) << "type " << type;
         }
       }},
      {"channel multiply: 255 x 255 = 255, 128 x 128 = 64",
       [](PixelSpriteTest& t) {
         KuvHandle dst = t.Filled(2, 1, {0x000000FFu, 0x00000080u}), src = t.Filled(2, 1, {0x00FF0000u, 0x00800000u});
         const KuvRect r{0, 0, 2, 1};
         EXPECT_EQ(KuvChannelCopyEx(dst, &r, 0, src, 0, 0, 2, 2), 1);
         EXPECT_EQ(t.Pixels(dst), (std::vector<uint32_t>{0xFFu, 0x40u}));
       }},
      {"KuvMixSpriteToSpriteEx: white at alpha 128 over opaque black",
       [](PixelSpriteTest& t) {
         KuvHandle dst = t.Filled(1, 1, 0xFF000000u), src = t.Filled(1, 1, 0x80FFFFFFu);
         const SpriteMixRecord mix{dst, 0, 0, 1, 1, src, 0, 0};
         EXPECT_EQ(KuvMixSpriteToSpriteEx(&mix), 1);
         EXPECT_EQ(At(dst, 0, 0), 0xFF808080u);
       }},
      {"KuvMixSpriteToSprite: 255 at alpha 128 over 0 gives 127",
       [](PixelSpriteTest& t) {
         KuvHandle dst = t.Filled(3, 1, 0x20000000u), src = t.Filled(3, 1, {0x80FFFFFFu, 0x00FFFFFFu, 0xFF0A0B0Cu});
         EXPECT_EQ(KuvMixSpriteToSprite(dst, 0, 0, 3, 1, src, 0, 0), 1);
         // alpha 0 leaves the pixel; an opaque one copies its colour exactly
         EXPECT_EQ(t.Pixels(dst), (std::vector<uint32_t>{0x207F7F7Fu, 0x20000000u, 0x200A0B0Cu}));
       }},
  };
  RunEdgeCases(*this, cases);
}

TEST_F(PixelOpsTest, NegativePositionsClipAndMoveTheOtherStartOn) {
  // Source column k holds k in its blue byte, opaque.
  std::vector<uint32_t> ramp(40);
  for (int k = 0; k < 40; ++k) ramp[k] = 0xFF000000u | static_cast<uint32_t>(k);
  KuvHandle src = Filled(40, 1, ramp);
  KuvHandle dst = Filled(20, 1, kBack);
  EXPECT_EQ(KuvMixSpriteToSprite(dst, -5, 0, 10, 1, src, 2, 0), 1);
  EXPECT_EQ(At(dst, 0, 0) & 255u, 7u);  // the source start moved on by 5
  EXPECT_EQ(At(dst, 4, 0) & 255u, 11u);
  EXPECT_EQ(At(dst, 5, 0), kBack);
  // A negative source x moves the destination on instead.
  dst = Filled(20, 1, kBack);
  EXPECT_EQ(KuvMixSpriteToSprite(dst, 0, 0, 10, 1, src, -4, 0), 1);
  EXPECT_EQ(At(dst, 3, 0), kBack);
  EXPECT_EQ(At(dst, 4, 0) & 255u, 0u);
  EXPECT_EQ(At(dst, 9, 0) & 255u, 5u);
  EXPECT_EQ(At(dst, 10, 0), kBack);
  // The whole-pixel and channel copies put a negative source x at -sx,
  // whatever destination x was given.
  dst = Filled(20, 1, kBack);
  EXPECT_EQ(KuvCopySpriteToSpriteRGB(dst, 12, 0, src, -3, 0, 4, 1), 1);
  EXPECT_EQ(At(dst, 2, 0), kBack);
  EXPECT_EQ(At(dst, 3, 0), 0xFF000000u);
  EXPECT_EQ(At(dst, 6, 0), 0xFF000003u);
  EXPECT_EQ(At(dst, 12, 0), kBack);
  dst = Filled(20, 1, kBack);
  EXPECT_EQ(KuvCopySpriteToSpriteRGBStr(dst, 0, 0, 99, 99, src, 30, 0, 100, 1), 1);
  EXPECT_EQ(At(dst, 9, 0), 0xFF000027u);  // 10 columns left in the source
  EXPECT_EQ(At(dst, 10, 0), kBack);
  dst = Filled(20, 1, kBack);
  EXPECT_EQ(KuvCopySpriteToSpriteChannel(dst, 0, 0, 3, src, -2, 0, 3, 1, 0), 1);
  EXPECT_EQ(At(dst, 1, 0), kBack);
  EXPECT_EQ(At(dst, 3, 0), 0x01223344u);  // source blue into destination alpha
  EXPECT_EQ(KuvCopySpriteToSpriteChannel(dst, 0, 0, 4, src, 0, 0, 3, 1, 0), 0);
  EXPECT_EQ(KuvCopySpriteToSpriteRGB(dst, 0, 0, src, 0, 0, 0, 5), 0);
  EXPECT_EQ(KuvMixSpriteToSprite(0, 0, 0, 1, 1, src, 0, 0), 0);
  EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);
}

TEST_F(PixelOpsTest, CellBoundOperationsAddressRowsByPitchOnASheet) {
  // A 400 x 100 sheet of 100-pixel cells: the extended channel copy stays in
  // the first cell and walks the store's rows (a shear would show as the
  // wrong row being written).
  KuvHandle sheet = Filled(400, 100, 0xFF000000u);
  KuvSpriteSetOffsetRect(sheet, 100, 100);
  std::vector<uint32_t> rows(400 * 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 400; ++x) rows[y * 400 + x] = static_cast<uint32_t>(y);
  KuvHandle src = Filled(400, 100, rows);
  KuvSpriteSetOffsetRect(src, 100, 100);
  const KuvRect r{90, 0, 300, 100};
  EXPECT_EQ(KuvChannelCopyEx(sheet, &r, 1, src, 0, 0, 0, 0), 1);
  EXPECT_EQ(At(sheet, 95, 37), 0xFF002500u);  // row 37 of the source
  EXPECT_EQ(At(sheet, 99, 99), 0xFF006300u);
  EXPECT_EQ(At(sheet, 100, 37), 0xFF000000u);  // past the cell
  EXPECT_EQ(At(sheet, 89, 37), 0xFF000000u);
  // Mode 1 adds with saturation; the same sprite may be both.
  const KuvRect one{0, 0, 1, 1};
  KuvHandle p = Filled(1, 1, 0x00F0A000u);
  EXPECT_EQ(KuvChannelCopyEx(p, &one, 1, p, 0, 0, 2, 1), 1);
  EXPECT_EQ(At(p, 0, 0), 0x00F0FF00u);
  EXPECT_EQ(KuvChannelCopyEx(p, &one, 1, p, 0, 0, 2, 3), 0);
  EXPECT_EQ(KuvChannelCopyEx(p, nullptr, 1, p, 0, 0, 2, 0), 0);
}

TEST_F(PixelOpsTest, RectCopyTakesTheSourceCellToTheSourcePosition) {
  std::vector<uint32_t> px(6 * 4);
  for (int k = 0; k < 24; ++k) px[k] = 0xFF000000u | static_cast<uint32_t>(k);
  KuvHandle src = Filled(6, 4, px);
  KuvSpriteSetOffsetRect(src, 2, 2);
  KuvSpriteRectSetPos(src, 1, 1);  // cell at (2, 2)
  KuvSpriteSetPos(src, 3.7f, 1.2f, 0.0f);
  KuvHandle dst = Filled(8, 5, kBack);
  EXPECT_EQ(KuvCopySpriteToSpriteRectRGB(dst, src), 1);
  EXPECT_EQ(At(dst, 3, 1), px[2 * 6 + 2]);
  EXPECT_EQ(At(dst, 4, 2), px[3 * 6 + 3]);
  EXPECT_EQ(At(dst, 5, 1), kBack);
  EXPECT_EQ(At(dst, 2, 1), kBack);
}

TEST_F(PixelOpsTest, StretchScalesByNearestAndClipsEachEdge) {
  KuvHandle src = Filled(2, 2, {1, 2, 3, 4});
  KuvHandle dst = Filled(4, 4, kBack);
  KuvSpriteStretchBlt(dst, 0, 0, 4, 4, src, 0, 0, 2, 2);
  EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
  // A destination x to the left: the source start moves on by (-x x sw) / w.
  dst = Filled(4, 4, kBack);
  KuvSpriteStretchBlt(dst, -2, 0, 4, 4, src, 0, 0, 2, 2);
  EXPECT_EQ(At(dst, 0, 0), 2u);
  EXPECT_EQ(At(dst, 1, 3), 4u);
  EXPECT_EQ(At(dst, 2, 0), kBack);
  // A destination x at or past the store's edge leaves no width to divide by.
  dst = Filled(4, 4, kBack);
  KuvSpriteStretchBlt(dst, 4, 0, 4, 4, src, 0, 0, 2, 2);
  KuvSpriteStretchBlt(dst, 9, 9, 4, 4, src, 0, 0, 2, 2);
  KuvSpriteStretchBlt(dst, 0, 0, 4, 4, src, 5, 0, 2, 2);
  EXPECT_EQ(Pixels(dst), std::vector<uint32_t>(16, kBack));
}

TEST_F(PixelOpsTest, MasksScaleAlphaByTheMaskBlueWithClipping) {
  const uint32_t mask[] = {0x00000080u, 0x000000FFu, 0x00000000u, 0x00000040u};
  const MaskImage m{2, 2, mask};
  KuvHandle s = Filled(3, 1, 0xC8102030u);
  // x = -1 moves the mask x on by one: pixel 0 takes mask (1, 0).
  EXPECT_EQ(KuvSpriteMaskAlpha(s, -1, 0, 3, 1, &m, 0, 0), 1);
  EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{0xC7102030u, 0xC8102030u, 0xC8102030u}));
  s = Filled(3, 1, 0xC8102030u);
  EXPECT_EQ(KuvSpriteMaskAlpha2(s, 0, 0, 3, 1, &m, 0, 1), 1);
  EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{0xC7102030u, 0x95102030u, 0xC8102030u}));
  // A sprite as mask; a negative mask x moves the sprite x on.
  KuvHandle ms = Filled(2, 2, std::vector<uint32_t>(mask, mask + 4));
  s = Filled(3, 1, 0xC8102030u);
  EXPECT_EQ(KuvSpriteMaskAlphaEx(s, 0, 0, 3, 1, ms, -1, 0, 0), 1);
  EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{0xC8102030u, 0x64102030u, 0xC7102030u}));
  EXPECT_EQ(KuvSpriteMaskAlphaEx(s, 0, 0, 1, 1, ms, 0, 0, 1), 1);  // flags bit 0: 255 - m
  EXPECT_EQ(At(s, 0, 0), 0x63102030u);
  EXPECT_EQ(KuvSpriteMaskAlpha(s, 0, 0, 3, 1, nullptr, 0, 0), 0);
  EXPECT_EQ(KuvSpriteMaskAlphaEx(s, 0, 0, 3, 1, 0, 0, 0, 0), 0);
}

TEST_F(PixelOpsTest, AppliedMaskTilesByStepsAndOffsets) {
  KuvHandle mask = Filled(2, 1, {0x000000FFu, 0x00000000u});
  KuvHandle s = Filled(6, 2, 0xFF000000u);
  // Step 2: each mask pixel covers two columns; offset 0.5 shifts by one column.
  EXPECT_EQ(KuvSpriteApplyAlphaMask(s, 0, 0, 6, 2, mask, 0.5f, 0.0f, 2.0f, 1.0f), 1);
  const uint32_t k = 0xFE000000u, z = 0;
  EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{k, z, z, k, k, z, k, z, z, k, k, z}));
  // Clipped at the left, the pattern stays where the whole rect puts it.
  KuvHandle c = Filled(3, 1, 0xFF000000u);
  EXPECT_EQ(KuvSpriteApplyAlphaMask(c, -1, 0, 4, 1, mask, 0.0f, 0.0f, 1.0f, 1.0f), 1);
  EXPECT_EQ(Pixels(c), (std::vector<uint32_t>{z, k, z}));
  // Steps of 0, below 0 or not finite do nothing.
  for (float step : {0.0f, -1.0f, NAN, INFINITY}) {
    EXPECT_EQ(KuvSpriteApplyAlphaMask(c, 0, 0, 3, 1, mask, 0.0f, 0.0f, step, 1.0f), 0);
    EXPECT_EQ(KuvSpriteApplyAlphaMask(c, 0, 0, 3, 1, mask, 0.0f, 0.0f, 1.0f, step), 0);
  }
  EXPECT_EQ(Pixels(c), (std::vector<uint32_t>{z, k, z}));
}

TEST_F(PixelOpsTest, DisplacementMovesBySignedMapBytes) {
  std::vector<uint32_t> ramp(8);
  for (int k = 0; k < 8; ++k) ramp[k] = 0xFF000000u | static_cast<uint32_t>(k);
  KuvHandle src = Filled(8, 1, ramp);
  // With amount 256, blue 129 moves one pixel right, 127 two left (the
  // shift rounds down), 128 not at all.
  KuvHandle map = Filled(3, 1, {0x00008081u, 0x0000807Fu, 0x00008080u});
  KuvHandle dst = Filled(6, 1, kBack);
  EXPECT_EQ(KuvSpriteDisplacementMap(dst, 0, 0, 6, 1, map, 0, 0, 1, 1, src, 1, 0, 256, 256), 1);
  // Map columns repeat every 3; source x = j + 1 + shift.
  EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>{ramp[2], ramp[0], ramp[3], ramp[5], ramp[3], ramp[6]}));
  // Sampled past the source's edge: the pixel is left.
  dst = Filled(2, 1, kBack);
  EXPECT_EQ(KuvSpriteDisplacementMap(dst, 0, 0, 2, 1, map, 0, 0, 1, 1, src, 7, 0, 256, 256), 1);
  EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>{kBack, ramp[6]}));
  EXPECT_EQ(KuvSpriteDisplacementMap(dst, 0, 0, 2, 1, map, 0, 0, 0, 1, src, 0, 0, 1, 1), 0);
}

TEST_F(PixelOpsTest, TheDiscIsTheMidpointLoopsAndHugeRadiiEndAtOnce) {
  for (int r = 1; r <= 60; r += 3) {
    for (auto [cx, cy] : {std::pair{20, 15}, std::pair{-7, 3}, std::pair{44, 33}}) {
      KuvHandle s = Filled(41, 31, kBack);
      EXPECT_EQ(KuvSpriteCircleFill(s, cx, cy, r, 5), 1);
      ASSERT_EQ(Pixels(s), LiteralDisc(41, 31, cx, cy, r, 5)) << "r " << r << " at " << cx << ", " << cy;
      KuvSpriteRelease(list_, s);
    }
  }
  KuvHandle s = Filled(41, 31, kBack);
  EXPECT_EQ(KuvSpriteCircleFill(s, 20, 15, INT_MAX, 5), 1);
  EXPECT_EQ(Pixels(s), std::vector<uint32_t>(41 * 31, 5));
  // Far away with a radius that just reaches: the near edge of a huge disc.
  s = Filled(41, 31, kBack);
  EXPECT_EQ(KuvSpriteCircleFill(s, -1000000000, 15, 1000000010, 5), 1);
  EXPECT_EQ(At(s, 10, 15), 5u);
  EXPECT_EQ(At(s, 11, 15), kBack);
}

TEST_F(PixelOpsTest, AWarpOfASpriteOntoItselfReadsTheOriginal) {
  KuvHandle a = Noise(17, 9, 3), b = Noise(17, 9, 3), out = Filled(17, 9, kBack);
  for (int type : {0, 1, 2}) {
    EXPECT_EQ(KuvSpriteWaveformWarp(out, a, 1.25f, 3.0f, 5.0f, 0.5f, 20.0f, type), 1);
    EXPECT_EQ(KuvSpriteWaveformWarp(b, b, 1.25f, 3.0f, 5.0f, 0.5f, 20.0f, type), 1);
    EXPECT_EQ(Pixels(b), Pixels(out)) << "type " << type;
    EXPECT_NE(Pixels(b), Pixels(a)) << "type " << type;
    KuvSpriteSetBuffer(b, Pixels(a).data(), 17, 9);
  }
  KuvHandle small = Filled(16, 9, 0);
  EXPECT_EQ(KuvSpriteWaveformWarp(small, a, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0), 0);
}

TEST_F(PixelOpsTest, StretchImageModes) {
  KuvHandle src = Filled(2, 2, {0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF102030u});
  KuvHandle dst = Filled(4, 4, kBack);
  StretchImageRecord r{dst, src, 0};
  EXPECT_EQ(StretchImage(&r), 1);
  EXPECT_EQ(Pixels(dst), std::vector<uint32_t>(16, 0xFF102030u));
  // Mode 1 scales each byte on its own: no channel leaks into the next.
  dst = Filled(4, 4, kBack);
  r = {dst, src, 1};
  EXPECT_EQ(StretchImage(&r), 1);
  EXPECT_EQ(At(dst, 0, 0), 0xFF102030u);
  EXPECT_EQ(At(dst, 3, 0), 0x7F081018u);  // the 8-bit scaler's outside neighbour counts as 0
  KuvHandle noise = Noise(5, 3, 4), big = Filled(9, 7, kBack);
  r = {big, noise, 2};
  EXPECT_EQ(StretchImage(&r), 1);
  std::vector<uint32_t> want(9 * 7, kBack), from = Pixels(noise);
  kuv::PixelScaleBilinear(want.data(), 9, 7, from.data(), 5, 3, 9.0f / 5.0f, 7.0f / 3.0f);
  EXPECT_EQ(Pixels(big), want);
  KuvHandle same = Noise(5, 3, 9);
  r = {same, noise, 7};
  EXPECT_EQ(StretchImage(&r), 1);  // equal sizes copy whatever the mode
  EXPECT_EQ(Pixels(same), from);
}

// The file's picture laid over the sprite by its alpha, the sprite's alpha kept.
std::vector<uint32_t> LaidOver(std::vector<uint32_t> back, int bw, const qimwrite::Picture& p, int x, int y, int sx,
                               int sy, int w, int h) {
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      uint32_t& d = back[static_cast<size_t>(y + r) * bw + x + c];
      const uint32_t s = p.pixels[static_cast<size_t>(sy + r) * p.width + sx + c], a = s >> 24;
      uint32_t out = d & 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8) {
        const uint32_t sc = (s >> sh) & 255u, dc = (d >> sh) & 255u;
        out |= (a == 255 ? sc : a == 0 ? dc : (sc * a + dc * (255 - a)) >> 8) << sh;
      }
      d = out;
    }
  }
  return back;
}

TEST_F(PixelOpsTest, FileCopyDecodesEveryFormatInItsRowOrder) {
  const qimwrite::Picture pic = TestPicture(6, 4);
  std::string bmpTopDown = Bmp32(pic);
  {
    // A top-down BMP: negative height and the rows in reading order.
    qimwrite::Picture flipped = pic;
    for (int y = 0; y < pic.height; ++y)
      for (int x = 0; x < pic.width; ++x)
        flipped.pixels[static_cast<size_t>(y) * pic.width + x] =
            pic.pixels[static_cast<size_t>(pic.height - 1 - y) * pic.width + x];
    bmpTopDown = Bmp32(flipped);
    const int32_t negative = -pic.height;
    std::memcpy(&bmpTopDown[22], &negative, 4);
  }
  struct File {
    const char* name;
    std::string bytes;
  };
  std::vector<File> files = {{"p.png", Png(pic)}, {"p.tga", Tga32(pic)}, {"p.bmp", Bmp32(pic)}, {"d.bmp", bmpTopDown}};
  for (int method : {1, 3, 0}) {
    qimwrite::BaseOptions o;
    o.method = method;
    o.bitsPerPixel = 32;
    files.push_back({method == 1 ? "m1.qim" : method == 3 ? "m3.qim" : "m0.qim", Qim(pic, o)});
  }
  for (const File& f : files) Write(f.name, f.bytes);
  const std::vector<uint32_t> back(8 * 5, 0x80406080u);
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    KuvHandle s = Filled(8, 5, back);
    // From (1, 1) of the picture, 3 x 2, to (4, 2).
    EXPECT_EQ(KuvCopyFileToSpriteRGB(s, 4, 2, f.name, 1, 1, 3, 2), 1);
    EXPECT_EQ(Pixels(s), LaidOver(back, 8, pic, 4, 2, 1, 1, 3, 2));
    // A size of -1 takes the picture's, cut to the picture from (sx, sy)
    // and to the sprite from (x, y).
    s = Filled(8, 5, back);
    EXPECT_EQ(KuvCopyFileToSpriteRGB(s, 5, 0, f.name, 2, 1, -1, -1), 1);
    EXPECT_EQ(Pixels(s), LaidOver(back, 8, pic, 5, 0, 2, 1, 3, 3));
  }
  KuvHandle s = Filled(8, 5, back);
  EXPECT_EQ(KuvCopyFileToSpriteRGB(s, 0, 0, "missing.png", 0, 0, 1, 1), 0);
  EXPECT_EQ(KuvCopyFileToSpriteRGB(s, 0, 0, "p.png", 7, 0, 1, 1), 0);  // sx past the picture
  Write("junk.tga", std::string(40, '\x07'));
  EXPECT_EQ(KuvCopyFileToSpriteRGB(s, 0, 0, "junk.tga", 0, 0, 1, 1), 0);
  EXPECT_EQ(Pixels(s), back);
}

// Every function under the arguments that used to reach outside a store.
// Under the sanitizers any stray read or write fails the run.
TEST_F(PixelOpsTest, HostileArgumentsStayInsideTheStores) {
  KuvHandle sheet = Noise(400, 100, 5), other = Noise(400, 100, 6);
  KuvSpriteSetOffsetRect(sheet, 100, 100);
  KuvHandle huge = Noise(30, 20, 7);
  KuvSpriteSetOffsetRect(huge, 5000, 5000);  // a cell larger than the store
  std::vector<uint32_t> big(1000 * 1000, 0xFFFFFFFFu);
  const MaskImage mask{3, 3, big.data()};
  struct Args {
    int x, y, w, h, sx, sy;
  };
  const Args args[] = {
      {-50, -50, 120, 120, 0, 0},       {350, 90, 200, 200, 0, 0},      {0, 0, 1000, 1000, 390, 95},
      {0, 0, INT_MIN, INT_MIN, 0, 0},   {0, 0, INT_MAX, INT_MAX, 0, 0}, {INT_MIN, INT_MIN, 10, 10, 0, 0},
      {INT_MAX, INT_MAX, 10, 10, 0, 0}, {10, 10, 50, 50, -60, -60},     {0, 0, 30, 30, INT_MIN, INT_MIN},
      {0, 0, 30, 30, INT_MAX, INT_MAX}, {-10, 5, 500, 5, -20, 3},       {405, 0, 10, 10, 0, 0},
  };
  for (KuvHandle dst : {sheet, huge}) {
    for (KuvHandle src : {other, huge, dst}) {
      for (const Args& a : args) {
        SCOPED_TRACE(testing::Message() << a.x << "," << a.y << " " << a.w << "x" << a.h << " from " << a.sx << ","
                                        << a.sy);
        KuvSpriteMaskAlpha(dst, a.x, a.y, a.w, a.h, &mask, a.sx, a.sy);
        KuvSpriteMaskAlpha2(dst, a.x, a.y, a.w, a.h, &mask, a.sx, a.sy);
        KuvSpriteMaskAlphaEx(dst, a.x, a.y, a.w, a.h, src, a.sx, a.sy, 1);
        KuvSpriteApplyAlphaMask(dst, a.x, a.y, a.w, a.h, src, static_cast<float>(a.sx), -1e30f, 0.001f, 1e30f);
        KuvSpriteApplyAlphaMask(dst, a.x, a.y, a.w, a.h, src, 0.0f, 0.0f, 1e-44f, 1e-44f);
        KuvSpriteDisplacementMap(dst, a.x, a.y, std::min(a.w, 600), std::min(a.h, 600), src, a.sx, a.sy, 1, 3, src,
                                 a.sx, a.sy, INT_MAX, INT_MIN);
        KuvSpriteStretchBlt(dst, a.x, a.y, a.w, a.h, src, a.sx, a.sy, a.h, a.w);
        KuvSpriteStretchBlt(dst, a.x, a.y, 7, 3, src, a.sx, a.sy, 1000, 1);
        KuvMixSpriteToSprite(dst, a.x, a.y, a.w, a.h, src, a.sx, a.sy);
        const SpriteMixRecord mix{dst, a.x, a.y, a.w, a.h, src, a.sx, a.sy};
        KuvMixSpriteToSpriteEx(&mix);
        KuvCopySpriteToSpriteRGB(dst, a.x, a.y, src, a.sx, a.sy, a.w, a.h);
        KuvCopySpriteToSpriteChannel(dst, a.x, a.y, 2, src, a.sx, a.sy, a.w, a.h, 1);
        auto sat = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
        const KuvRect r{a.x, a.y, sat(int64_t{a.x} + a.w), sat(int64_t{a.y} + a.h)};
        KuvChannelCopyEx(dst, &r, 0, src, a.sx, a.sy, 3, 2);
        KuvSpriteBoxFill(dst, a.x, a.y, a.w, a.h, 0x12345678u);
        KuvSpriteDeleteNoAlpha(dst, a.x, a.y, a.w, a.h);
        KuvSpriteDeleteNoAlpha255(dst, a.x, a.y, a.w, a.h);
        KuvSpriteCircleFill(dst, a.x, a.y, a.w, 0x1u);
        KuvGetPixel(dst, a.x, a.y);
        KuvSetPixel(dst, a.sx, a.sy, 0);
        KuvCopyFileToSpriteRGB(dst, a.x, a.y, "none.png", a.sx, a.sy, a.w, a.h);
      }
      KuvSpriteWaveformWarp(dst, src, 3e9f, 1e30f, 0.0f, NAN, 1e20f, 2);
      KuvSpriteWaveformWarp(dst, src, 1.0f, INFINITY, 1.0f, 1.0f, 45.0f, 0);
      StretchImageRecord rec{dst, src, 1};
      StretchImage(&rec);
      rec.mode = 2;
      StretchImage(&rec);
      KuvSpriteSetBuffer(dst, big.data(), 1000, 1000);
      KuvCopySpriteToSpriteRectRGB(dst, src);
    }
  }
}

}  // namespace
}  // namespace sprite_test
