// Thumbnails of coordinate-coded images: each pixel names its own x and y,
// so the source pixel behind every thumbnail pixel can be read off.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "kuv/core/system_core.h"
#include "kuv/render/device.h"
#include "kuv/render/render_list.h"
#include "tests/support/render_list_fixture.h"

namespace {

constexpr uint32_t kUntouched = 0x12345678u;

uint32_t Code(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x) << 12 | static_cast<uint32_t>(y); }
int CodeX(uint32_t p) { return static_cast<int>((p >> 12) & 0xFFF); }
int CodeY(uint32_t p) { return static_cast<int>(p & 0xFFF); }

std::vector<uint32_t> Coded(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = Code(x, y);
  return px;
}

// Every thumbnail pixel is the source pixel of every tenth column and row.
void ExpectEveryTenth(const std::vector<uint32_t>& out, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(out[static_cast<size_t>(y) * w + x], Code(10 * x, 10 * y)) << x << ", " << y;
}

// The distinct blocks of a mosaic along its first row and first column.
void ExpectBlocks(const std::vector<uint32_t>& out, int w, int h, size_t across, size_t down) {
  std::set<int> xs, ys;
  for (int x = 0; x < w; ++x) xs.insert(CodeX(out[static_cast<size_t>(x)]));
  for (int y = 0; y < h; ++y) ys.insert(CodeY(out[static_cast<size_t>(y) * w]));
  EXPECT_EQ(xs.size(), across);
  EXPECT_EQ(ys.size(), down);
  for (uint32_t p : out) ASSERT_NE(p, kUntouched);
}

TEST(ThumbnailBufferTest, ScalesWithOneTwentyEighthSteps) {
  std::vector<uint32_t> src = Coded(1280, 720), out(128 * 72, kUntouched);
  EXPECT_EQ(KuvThumbnailCreateEx(out.data(), 128, 72, src.data(), 1280, 720), 1);
  ExpectEveryTenth(out, 128, 72);
}

TEST(ThumbnailBufferTest, MosaicShowsBlocksOfAboutTheBlockSize) {
  std::vector<uint32_t> src = Coded(1280, 720), out(160 * 90, kUntouched);
  EXPECT_EQ(KuvThumbnailCreateMosaicEx(out.data(), 160, 90, src.data(), 1280, 720, 8), 1);
  ExpectBlocks(out, 160, 90, 20, 11);
  EXPECT_EQ(out[0], Code(0, 0));
  EXPECT_EQ(out.back(), Code(64 * 19, 64 * 10));  // the small image took every 64th pixel
  // A block below 1 counts as 1; a block larger than the thumbnail gives one block.
  EXPECT_EQ(KuvThumbnailCreateMosaicEx(out.data(), 160, 90, src.data(), 1280, 720, 0), 1);
  ExpectBlocks(out, 160, 90, 160, 90);
  EXPECT_EQ(KuvThumbnailCreateMosaicEx(out.data(), 160, 90, src.data(), 1280, 720, 1000), 1);
  ExpectBlocks(out, 160, 90, 1, 1);
  EXPECT_EQ(out.back(), Code(0, 0));
}

TEST(ThumbnailBufferTest, EmptySizesWriteNothing) {
  std::vector<uint32_t> src = Coded(16, 16), out(64, kUntouched);
  struct Case {
    int w, h, sw, sh;
    const uint32_t* src;
  };
  const Case cases[] = {{0, 8, 16, 16, src.data()},  {8, 0, 16, 16, src.data()}, {8, 8, 0, 16, src.data()},
                        {8, 8, 16, 0, src.data()},   {-8, 8, 16, 16, src.data()}, {8, 8, 16, 16, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " from " << c.sw << " x " << c.sh);
    EXPECT_EQ(KuvThumbnailCreateEx(out.data(), c.w, c.h, c.src, c.sw, c.sh), 0);
    EXPECT_EQ(KuvThumbnailCreateMosaicEx(out.data(), c.w, c.h, c.src, c.sw, c.sh, 4), 0);
  }
  EXPECT_EQ(KuvThumbnailCreateNull(out.data(), 0, 0, 8), 0);
  EXPECT_EQ(out, std::vector<uint32_t>(64, kUntouched));
}

// The screen as each device presents it: a full-screen coded sprite drawn
// by the frame render, compared with the buffer forms of the device's own
// read-back of the whole screen (drawing may round the codes). Flags bit 3
// asks for the GPU device.
class ThumbnailScreenTest : public DeviceListTest {
 protected:
  std::vector<uint32_t> DrawCodedScreen() {
    KuvHandle s = KuvSpriteCreate(list_, 1280, 720, 0);
    std::vector<uint32_t> coded = Coded(1280, 720), screen(coded.size());
    uint32_t* px = KuvSpriteLock(s, nullptr, nullptr);
    std::copy(coded.begin(), coded.end(), px);
    KuvSpriteUnlock(s);
    KuvSpriteViewCtrl(s, 1);
    EXPECT_EQ(kuv::RenderFrame(), 1);
    EXPECT_EQ(kuv::CurrentDeviceOps()->readBack(kuv::CurrentDevice(), screen.data(), 1280, 720), 1);
    EXPECT_GT(std::set<uint32_t>(screen.begin(), screen.end()).size(), 100000u);
    return screen;
  }
};

TEST_P(ThumbnailScreenTest, ScreenFormsScaleTheReadBackOnceTheThreadsRun) {
  std::vector<uint32_t> screen = DrawCodedScreen();
  std::vector<uint32_t> out(128 * 72, kUntouched);
  EXPECT_EQ(KuvThumbnailCreate(out.data(), 0, 128, 72), 0);
  EXPECT_EQ(KuvThumbnailCreateMosaic(out.data(), 0, 128, 72, 8), 0);
  EXPECT_EQ(out, std::vector<uint32_t>(128 * 72, kUntouched));
  EXPECT_EQ(KuvThumbnailCreateNull(out.data(), 0, 128, 72), 1);
  EXPECT_EQ(out, std::vector<uint32_t>(128 * 72, 0xFF000000u));

  kuv::Core()->running.store(1);  // as KuvRun sets it once the threads run
  EXPECT_EQ(KuvThumbnailCreate(out.data(), 0, 128, 72), 1);
  for (int y = 0; y < 72; ++y)
    for (int x = 0; x < 128; ++x)
      ASSERT_EQ(out[static_cast<size_t>(y) * 128 + x], screen[static_cast<size_t>(10 * y) * 1280 + 10 * x]);
  std::vector<uint32_t> mosaic(160 * 90, kUntouched), mosaicExpected(mosaic.size());
  EXPECT_EQ(KuvThumbnailCreateMosaic(mosaic.data(), 0, 160, 90, 8), 1);
  KuvThumbnailCreateMosaicEx(mosaicExpected.data(), 160, 90, screen.data(), 1280, 720, 8);
  EXPECT_EQ(mosaic, mosaicExpected);
}

INSTANTIATE_TEST_SUITE_P(Devices, ThumbnailScreenTest, kDeviceParams, DeviceParamName);

}  // namespace
