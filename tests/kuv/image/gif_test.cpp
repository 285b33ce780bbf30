// The first frame of a GIF on its logical screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kuv/image/image.h"
#include "tests/support/gif_writer.h"

namespace kuv {
namespace {

// Entries are 0xRRGGBB without alpha, and there are four of them to match the "mod 4" in Pattern,
// so no index runs past the palette.
const std::vector<uint32_t> kPalette = {0x102030, 0xFF0000, 0x00FF80, 0x0000FF};

// Index (x + 2y) mod 4, so that every row differs from its neighbours.
gif_writer::Frame Pattern(int left, int top, int w, int h, bool interlace) {
  gif_writer::Frame f{left, top, w, h, interlace, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.indices.push_back(static_cast<uint8_t>((x + 2 * y) % 4));
  return f;
}

uint32_t Bgra(uint32_t rgb) { return 0xFF000000u | rgb; }

TEST(GifTest, TheFirstFrameLandsAtItsPlaceOnTheBackground) {
  // Ten rows are enough for all four GIF interlace passes to carry data: rows 0 and 8, then 4,
  // then 2 and 6, then the odd ones. Both storage orders must give the same picture.
  for (bool interlace : {false, true}) {
    SCOPED_TRACE(interlace ? "interlaced" : "progressive");
    // A second frame that would cover everything must not be drawn.
    const std::string gif =
        gif_writer::Gif(7, 12, kPalette, 3, {Pattern(2, 1, 4, 10, interlace), Pattern(0, 0, 7, 12, false)});
    ASSERT_FALSE(gif.empty());
    ImageRecord r;
    ASSERT_TRUE(GifDecode(reinterpret_cast<const uint8_t*>(gif.data()), gif.size(), &r));
    ASSERT_EQ(r.width, 7);
    ASSERT_EQ(r.height, 12);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 7; ++x) {
        // Screen pixel (3, 2) is frame pixel (1, 1), index 1 + 2 = 3. Outside the frame the
        // background index 3 is expected.
        const bool inside = x >= 2 && x < 6 && y >= 1 && y < 11;
        const uint32_t want = inside ? Bgra(kPalette[((x - 2) + 2 * (y - 1)) % 4]) : Bgra(kPalette[3]);
        ASSERT_EQ(r.pixels[static_cast<size_t>(y) * 7 + x], want) << x << ", " << y;
      }
  }
}

TEST(GifTest, AFrameReachingPastTheScreenIsClipped) {
  // A 5 x 5 frame at (2, 2) leaves 2 x 2 pixels on the 4 x 4 screen.
  const std::string gif = gif_writer::Gif(4, 4, kPalette, 0, {Pattern(2, 2, 5, 5, false)});
  ImageRecord r;
  ASSERT_TRUE(GifDecode(reinterpret_cast<const uint8_t*>(gif.data()), gif.size(), &r));
  EXPECT_EQ(r.pixels[3 * 4 + 3], Bgra(kPalette[3]));  // frame pixel (1, 1)
  EXPECT_EQ(r.pixels[0], Bgra(kPalette[0]));
}

TEST(GifTest, BrokenFilesAreRefused) {
  const std::string good = gif_writer::Gif(4, 4, kPalette, 0, {Pattern(0, 0, 4, 4, false)});
  const std::string noFrame = gif_writer::Gif(4, 4, kPalette, 0, {});
  // Thirteen bytes are the 6-byte signature and the 7-byte screen descriptor, so that case ends
  // before the palette.
  const std::string cases[] = {good.substr(0, good.size() / 2), good.substr(0, 13), noFrame, "GIF89a", "not a gif"};
  for (const std::string& c : cases) {
    ImageRecord r;
    EXPECT_FALSE(GifDecode(reinterpret_cast<const uint8_t*>(c.data()), c.size(), &r)) << c.size();
    EXPECT_TRUE(r.pixels.empty());
  }
}

}  // namespace
}  // namespace kuv
