// The present-picture operation of both devices: a picture stretched over
// the client area, or over the aspect rectangle in full screen with black
// around it, read back from the window.
#include "kuv/core/window/sdl_display.h"
#include "kuv/render/dib/dib_device.h"
#include "tests/kuv/render/gl/gl_fixture.h"

namespace {

class PresentPictureTest : public DeviceTest, public testing::WithParamInterface<bool> {
 protected:
  // What the window shows, top row first.
  Image Shown() {
    if (GetParam()) return Window();
    Image img;
    auto lock = kuv::display::LockWindowSurface();
    SDL_Surface* s = SDL_GetWindowSurface(kuv::MainSdlWindow());
    if (!s) return img;
    img.width = s->w;
    img.height = s->h;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x)
        img.px.push_back(static_cast<const uint32_t*>(s->pixels)[static_cast<size_t>(y) * (s->pitch / 4) + x] |
                         0xFF000000u);
    return img;
  }
  void FullScreenOver(const int32_t rect[4]) {
    if (GetParam()) {
      Gl()->windowed = 0;
      std::copy_n(rect, 4, Gl()->aspectRect);
    } else {
      auto* d = static_cast<kuv::DibDevice*>(KuvGetCore());
      d->windowed = 0;
      std::copy_n(rect, 4, d->aspectRect);
    }
  }
};

// Quadrants of four colours.
const std::vector<uint32_t> kPicture = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

TEST_P(PresentPictureTest, ThePictureCoversTheClientAreaOrTheAspectRect) {
  StartOn(GetParam());
  ASSERT_NE(ops_->presentPicture, nullptr);
  KuvRenderLockEnter();
  EXPECT_EQ(ops_->presentPicture(KuvGetCore(), kPicture.data(), 2, 2), 0);
  KuvRenderLockLeave();
  Image img = Shown();
  ASSERT_GT(img.width, 8);
  const int w = img.width, h = img.height;
  EXPECT_LE(ChannelDiff(img.At(1, 1), kPicture[0]), 2);
  EXPECT_LE(ChannelDiff(img.At(w - 2, 1), kPicture[1]), 2);
  EXPECT_LE(ChannelDiff(img.At(1, h - 2), kPicture[2]), 2);
  EXPECT_LE(ChannelDiff(img.At(w - 2, h - 2), kPicture[3]), 2);

  const int32_t rect[4] = {w / 4, 0, w - w / 4, h};
  FullScreenOver(rect);
  KuvRenderLockEnter();
  ops_->presentPicture(KuvGetCore(), kPicture.data(), 2, 2);
  KuvRenderLockLeave();
  img = Shown();
  EXPECT_EQ(img.At(w / 8, h / 4) & 0xFFFFFFu, 0u);  // black beside the rect
  EXPECT_LE(ChannelDiff(img.At(w / 4 + 2, 1), kPicture[0]), 2);
  EXPECT_LE(ChannelDiff(img.At(w - w / 4 - 3, h - 2), kPicture[3]), 2);
}

INSTANTIATE_TEST_SUITE_P(Devices, PresentPictureTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Gpu" : "Software"; });

}  // namespace
