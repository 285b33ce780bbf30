// The four effects drawn byte for byte from a generated font file, the
// glyph boxes they record, and clipping at every edge of the buffer.
#include <map>
#include <utility>

#include "tests/kuv/font/font_fixture.h"

namespace {

constexpr uint32_t kText = 0x00C08040;
constexpr uint32_t kSecond = 0x00306090;

// colour blended into a zero pixel with coverage a, as the drawing blends.
uint32_t Ink(uint32_t colour, int a) {
  const uint32_t b = ((colour & 0xFF) * a) >> 8, g = ((colour >> 8 & 0xFF) * a) >> 8,
                 r = ((colour >> 16 & 0xFF) * a) >> 8;
  return static_cast<uint32_t>(a) << 24 | r << 16 | g << 8 | b;
}

using Pixels = std::map<std::pair<int, int>, uint32_t>;

}  // namespace

// One pixel of level 64 whose top-left lands on the pen (origin 0, ascent =
// origin y). Edge and shadow use the second colour at full, 0.7 and 0.45
// weight; the text colour lies over them.
TEST_F(FontTest, EachEffectDrawsItsStampsByteForByte) {
  UseFont({Solid('A', 1, 1, 0, 8, 3)}, Metrics(4, 8), 4);
  KuvFontSetColor(static_cast<int>(kText), static_cast<int>(kSecond));
  const int full = 255, diagonal = static_cast<int>(0.7f * 255), outer = static_cast<int>(0.45f * 255);
  ASSERT_EQ(diagonal, 178);
  ASSERT_EQ(outer, 114);

  Pixels edge1{{{6, 6}, Ink(kText, full)}};
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) edge1[{6 + dx, 6 + dy}] = Ink(kSecond, dx && dy ? diagonal : full);
  Pixels edge2{{{7, 7}, Ink(kText, full)}};
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const bool inner = std::abs(dx) <= 1 && std::abs(dy) <= 1;
      const bool corner = std::abs(dx) == 2 && std::abs(dy) == 2;
      if ((dx || dy) && !corner) edge2[{7 + dx, 7 + dy}] = Ink(kSecond, inner ? full : outer);
    }
  struct Case {
    int effect;
    Pixels expected;
    int boxLeft;  // 0: no box recorded
  };
  const Case cases[] = {
      {0, {{{6, 6}, Ink(kText, full)}}, 6},
      {1, edge1, 6},
      {2, {{{6, 6}, Ink(kText, full)}, {{7, 7}, Ink(kSecond, full)}}, 6},
      {3, edge2, 7},
      {4, {}, 0},
      {-1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    KuvFontSetEffect(c.effect);
    Image img(14, 14);
    ASSERT_EQ(img.Draw("A", 5, 5), 1);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        auto it = c.expected.find({x, y});
        EXPECT_EQ(img.at(x, y), it == c.expected.end() ? 0u : it->second) << x << "," << y;
      }
    EXPECT_EQ(KuvFontHasDrawTextRect(), c.boxLeft ? 1 : 0);
    if (c.boxLeft) {
      const DrawTextRect r = LastBox();
      // Advance 3 is not above half the line height + 1, so the box is the advance wide.
      EXPECT_EQ(r.left, c.boxLeft);
      EXPECT_EQ(r.top, 5);
      EXPECT_EQ(r.right, c.boxLeft + 3);
      EXPECT_EQ(r.bottom, 5 + 4);
      EXPECT_EQ(r.extra, 1);
    }
  }
}

TEST_F(FontTest, StepXFollowsTheEffect) {
  for (auto [effect, step] : {std::pair{-1, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 0}})
    EXPECT_EQ(KuvDrawTextStepX(effect), step) << effect;
}

// A wide advance (above half the line height + 1) gives a box of the line
// height; spaces record their advance.
TEST_F(FontTest, BoxesOfWideGlyphsAndSpaces) {
  UseFont({Solid('W', 2, 2, 0, 2, 7)}, Metrics(10, 8), 10);
  Image img(64, 16);
  img.Draw("W", 0, 0);
  EXPECT_EQ(LastBox().right - LastBox().left, 10);
  EXPECT_EQ(KuvFontGetDrawTextRect(nullptr), 2);
  img.Draw("W ", 0, 0);
  DrawTextRect r = LastBox();
  EXPECT_EQ((std::vector<int>{r.left, r.right, r.extra}), (std::vector<int>{8, 13, 5}));
  img.Draw("W" + SJ("　"), 0, 0);
  r = LastBox();
  EXPECT_EQ((std::vector<int>{r.left, r.right, r.extra}), (std::vector<int>{8, 18, 10}));
}

// A solid 6 x 6 glyph drawn past each edge with the widest stamps: nothing
// outside the buffer is written (guards around it stay zero), and nothing
// wraps onto the neighbouring row or column.
TEST_F(FontTest, DrawingIsClippedAtAllFourEdges) {
  UseFont({Solid('A', 6, 6, 0, 6, 6)}, Metrics(6, 6), 6);
  KuvFontSetColor(0x00FFFFFF, 0x00FF0000);
  constexpr int W = 16, H = 12, kGuard = 64;
  struct Case {
    int x, y;
  };
  for (int effect = 0; effect <= 3; ++effect) {
    KuvFontSetEffect(effect);
    for (const Case& c : {Case{-5, -5}, Case{-5, 6}, Case{W - 2, 3}, Case{3, H - 2}, Case{W - 2, H - 2},
                          Case{-100, -100}, Case{W + 50, H + 50}}) {
      SCOPED_TRACE(::testing::Message() << "effect " << effect << " at " << c.x << "," << c.y);
      std::vector<uint32_t> mem(W * H + 2 * kGuard, 0);
      uint32_t* px = mem.data() + kGuard;
      ASSERT_EQ(KuvFontDrawText(px, "A", c.x, c.y, W, H), 1);
      for (int i = 0; i < kGuard; ++i) {
        EXPECT_EQ(mem[i], 0u);
        EXPECT_EQ(mem[kGuard + W * H + i], 0u);
      }
      // The glyph covers x .. x + 5 (+ stamps of 2 and offsets of 2); a
      // glyph past the left edge must not reach the right column, and one
      // past the right edge not the left column.
      if (c.x <= -100 || c.x >= W + 50) {
        for (int i = 0; i < W * H; ++i) EXPECT_EQ(px[i], 0u) << "pixel " << i;
      }
      for (int y = 0; y < H; ++y) {
        if (c.x < 0) {
          EXPECT_EQ(px[y * W + W - 1], 0u) << "row " << y;
        }
        if (c.x >= W - 2) {
          EXPECT_EQ(px[y * W], 0u) << "row " << y;
        }
      }
    }
  }
}
