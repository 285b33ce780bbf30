// Gray-level map, inversion and both blurs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "pixel/filters.h"
#include "tests/support/pixel_buffer.h"

namespace pixel {
namespace {

TEST(Filters, GrayToneMap) {
  uint32_t px[2] = {Argb(77, 200, 100, 50), Argb(3, 0, 255, 0)};
  GrayToneMap(px, 2, 1, nullptr);
  EXPECT_EQ(px[0], Argb(77, 125, 125, 125));
  EXPECT_EQ(px[1], Argb(3, 153, 153, 153));
  std::vector<uint8_t> table(1024);
  for (int g = 0; g < 256; ++g) {
    table[4 * g] = uint8_t(g);            // R
    table[4 * g + 1] = uint8_t(255 - g);  // G
    table[4 * g + 2] = uint8_t(g / 2);    // B
    table[4 * g + 3] = 0xEE;
  }
  uint32_t p = Argb(77, 200, 100, 50);
  GrayToneMap(&p, 1, 1, table.data());
  EXPECT_EQ(p, Argb(77, 125, 130, 62));
}

TEST(Filters, InvertColorSkipsTransparentAndRespectsPitch) {
  PixelBuffer img(2, 2, Argb(1, 10, 20, 30), 1);
  img.at(1, 0) = Argb(0, 10, 20, 30);
  InvertColor(img.px.data(), 2, 2, img.pitch);
  EXPECT_EQ(img.at(0, 0), Argb(1, 245, 235, 225));
  EXPECT_EQ(img.at(1, 0), Argb(0, 10, 20, 30));
  EXPECT_EQ(img.px[2], Argb(1, 10, 20, 30));  // the gap
  EXPECT_EQ(img.at(1, 1), Argb(1, 245, 235, 225));
}

TEST(Filters, BlurLevelZeroAveragesWithLeftNeighbour) {
  uint32_t src[2] = {Argb(255, 0, 0, 0), Argb(255, 255, 255, 255)};
  uint32_t dst[2];
  BlurSeparable16(dst, src, 2, 1, 2, 0, 0);
  EXPECT_EQ(dst[0], Argb(255, 0, 0, 0));
  EXPECT_EQ(dst[1], Argb(255, 127, 127, 127));
}

TEST(Filters, BlurKeepsColourOfIsolatedPixelAndLeavesEmptyAreasEmpty) {
  for (int level = 0; level < 8; ++level) {
    PixelBuffer img(24, 20, Argb(0, 0, 255, 0));  // transparent green must not bleed
    img.at(11, 9) = Argb(255, 255, 0, 0);
    PixelBuffer out(24, 20, 0xDEADBEEFu);
    BlurSeparable16(out.px.data(), img.px.data(), 24, 20, 24, 0, level);
    int lit = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 24; ++x) {
        const uint32_t v = out.at(x, y);
        if (v >> 24) {
          ++lit;
          EXPECT_EQ(v & 0xFFFFFFu, 0xFF0000u) << level << " at " << x << "," << y;
          // Taps reach -8..+7, so light lands at offsets -7..+8.
          EXPECT_TRUE(x >= 11 - 7 && x <= 11 + 8 && y >= 9 - 7 && y <= 9 + 8);
        } else {
          EXPECT_EQ(v, 0u);
        }
      }
    }
    EXPECT_GE(lit, 4) << level;
  }
}

TEST(Filters, BlurInPlaceWideImagesAndThreads) {
  // Wider than any fixed row buffer; in place; concurrent calls on their
  // own buffers must not share scratch.
  auto run = [](int seed, std::vector<uint32_t>* result) {
    Rng rng(seed);
    PixelBuffer img(5000, 3);
    for (auto& v : img.px) v = rng.pixel();
    PixelBuffer copy = img;
    BlurSeparable16(img.px.data(), img.px.data(), 5000, 3, 5000, 0, 5);
    PixelBuffer separate(5000, 3);
    BlurSeparable16(separate.px.data(), copy.px.data(), 5000, 3, 5000, 0, 5);
    EXPECT_EQ(img.px, separate.px);
    *result = img.px;
  };
  std::vector<uint32_t> a, b, a2;
  std::thread t1(run, 1, &a), t2(run, 2, &b);
  t1.join();
  t2.join();
  run(1, &a2);
  EXPECT_EQ(a, a2);
}

TEST(Filters, BlurBadLevelDoesNothing) {
  uint32_t src[4] = {1, 2, 3, 4}, dst[4] = {9, 9, 9, 9};
  BlurSeparable16(dst, src, 2, 2, 2, 0, 8);
  BlurSeparable16(dst, src, 2, 2, 2, 0, -1);
  for (uint32_t v : dst) EXPECT_EQ(v, 9u);
}

TEST(Filters, BlurCross5ThreeByThree) {
  PixelBuffer src(3, 3);
  for (int i = 0; i < 9; ++i) src.px[i] = Argb(10 + i, 8 * i, 16 * i, 24 * i);
  PixelBuffer dst(3, 3, 0);
  dst.at(0, 1) = 0xCAFEBABEu;
  BlurCross5(dst.px.data(), src.px.data(), 3, 3, 3);
  // Centre: (4 * c + l + r + u + d) / 8 per colour byte, alpha kept.
  const uint32_t c = src.at(1, 1);
  uint32_t centre = c & 0xFF000000u;
  for (int sh = 0; sh < 24; sh += 8) {
    auto b = [&](int x, int y) { return (src.at(x, y) >> sh) & 255u; };
    centre |= ((4 * b(1, 1) + b(0, 1) + b(2, 1) + b(1, 0) + b(1, 2)) / 8) << sh;
  }
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.at(x, y), (x == 0 && y == 0) ? 0xCAFEBABEu : centre) << x << "," << y;
}

TEST(Filters, BlurCross5InPlaceSeesBlurredNeighbours) {
  PixelBuffer img(4, 3);
  for (int i = 0; i < 12; ++i) img.px[i] = Argb(255, 0, 0, 40 * (i % 5));
  PixelBuffer separate(4, 3);
  BlurCross5(separate.px.data(), img.px.data(), 4, 3, 4);
  const uint32_t firstBlurred = separate.at(1, 1);
  BlurCross5(img.px.data(), img.px.data(), 4, 3, 4);
  EXPECT_EQ(img.at(1, 1), firstBlurred);
  // Pixel (2, 1) reads the already blurred (1, 1) as its left neighbour.
  PixelBuffer orig(4, 3);
  for (int i = 0; i < 12; ++i) orig.px[i] = Argb(255, 0, 0, 40 * (i % 5));
  const uint32_t want = (4 * (orig.at(2, 1) & 255) + (firstBlurred & 255) + (orig.at(3, 1) & 255) +
                         (orig.at(2, 0) & 255) + (orig.at(2, 2) & 255)) /
                        8;
  EXPECT_EQ(img.at(2, 1) & 255u, want);
}

TEST(Filters, BlurCross5WithoutInterior) {
  // Two wide: only the border copies run, on the destination's own pixels.
  PixelBuffer src(2, 3, 0x12345678u);
  PixelBuffer dst(2, 3);
  for (int i = 0; i < 6; ++i) dst.px[i] = uint32_t(i + 1);
  BlurCross5(dst.px.data(), src.px.data(), 2, 3, 2);
  for (uint32_t v : dst.px) EXPECT_NE(v, 0x12345678u);
  // One wide or one high: no neighbour to copy from, nothing changes.
  for (auto [w, h] : {std::pair{1, 5}, std::pair{5, 1}, std::pair{1, 1}}) {
    std::vector<uint32_t> px(size_t(w * h));
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 3 + 1);
    const auto before = px;
    BlurCross5(px.data(), px.data(), w, h, w);
    EXPECT_EQ(px, before) << w << "x" << h;
  }
}

}  // namespace
}  // namespace pixel
