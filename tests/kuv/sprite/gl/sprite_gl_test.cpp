// Pixel operations and filters on sprites of the GPU device: what each one
// leaves in a sprite's store is what the next frame shows.
#include <functional>

#include "tests/kuv/render/gl/gl_fixture.h"
#include "tests/support/pixel_buffer.h"

namespace {

class GlSpriteOpsTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    StartOn(true);
  }
  // An opaque noise sprite of w x h.
  KuvHandle Opaque(int w, int h, uint64_t seed) {
    KuvHandle s = KuvSpriteCreate(list_, w, h, 10);
    EXPECT_NE(s, 0u);
    Rng rng(seed);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (auto& v : px) v = rng.next() | 0xFF000000u;
    EXPECT_EQ(KuvSpriteSetBuffer(s, px.data(), w, h), 1);
    return s;
  }
  // Draws a frame and compares the opaque pixels of the sprite's store (of
  // w x h, shown at the origin) with the screen; the count that differ.
  int Differences(KuvHandle s, int w, int h) {
    const Image screen = FrameAndScreen();
    int pitch = 0;
    uint32_t* px = KuvSpriteLock(s, &pitch, nullptr);
    std::vector<uint32_t> store;
    for (int y = 0; px && y < h; ++y) store.insert(store.end(), px + y * pitch, px + y * pitch + w);
    KuvSpriteUnlock(s);
    if (store.empty()) return -1;
    int differ = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t p = store[static_cast<size_t>(y) * w + x];
        if ((p >> 24) == 255 && ChannelDiff(screen.At(x, y), p) > 1) ++differ;
      }
    return differ;
  }
};

TEST_F(GlSpriteOpsTest, EachResultShowsInTheNextFrame) {
  const int w = 40, h = 30;
  KuvHandle a = Opaque(w, h, 1), b = Opaque(w, h, 2);
  KuvSpriteViewCtrl(a, 1);
  const KuvRect rect{2, 3, 30, 20};
  const StretchImageRecord stretch{a, b, 2};
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"box fill", [&] { KuvSpriteBoxFill(a, 3, 3, 10, 5, 0xFF00FF00u); }},
      {"circle fill", [&] { KuvSpriteCircleFill(a, 20, 15, 6, 0xFFFF0000u); }},
      {"copy", [&] { KuvCopySpriteToSpriteRGB(a, 5, 5, b, 0, 0, 10, 10); }},
      {"mix", [&] { KuvMixSpriteToSprite(a, 10, 0, 20, 30, b, 0, 0); }},
      {"stretch", [&] { KuvSpriteStretchBlt(a, 0, 0, 20, 15, b, 0, 0, 40, 30); }},
      {"channel copy", [&] { KuvChannelCopyEx(a, &rect, 1, b, 0, 0, 2, 2); }},
      {"set pixel", [&] { KuvSetPixel(a, 1, 1, 0xFF123456u); }},
      {"warp", [&] { KuvSpriteWaveformWarp(a, b, 0.5f, 3.0f, 6.0f, 1.0f, 30.0f, 0); }},
      {"stretch image", [&] { StretchImage(&stretch); }},
      {"invert option", [&] { KuvSpriteSetOption(a, 4); }},
      {"blur option", [&] { KuvSpriteSetOption(a, 0x305); }},
      {"restore", [&] { KuvSpriteSetOption(a, 0); }},
      {"box blur", [&] { KuvBoxBlurFilter(a, b, 2, 2, 1); }},
      {"gaussian blur", [&] { KuvGaussianBlurFilter(a, b, 3); }},
      {"motion blur", [&] { KuvMotionBlurFilter(a, b, 2, 0.3, 2); }},
      {"alpha copy", [&] { KuvAlphaCopyFilter(a, b, 255); }},
      {"swirl", [&] { KuvSpriteSwirlBlur(a, b, &rect, 1.5f, 0.5f); }},
      {"wall spring", [&] { KuvSpriteWallSpringEffect(a, b, 20, 15, 2.0f, 0.0f); }},
  };
  EXPECT_EQ(Differences(a, w, h), 0);  // the pixels KuvSpriteSetBuffer put in
  Image last = Screen();
  for (const auto& [name, run] : steps) {
    SCOPED_TRACE(name);
    run();
    EXPECT_EQ(Differences(a, w, h), 0);
    const Image now = Screen();
    EXPECT_NE(now.px, last.px);  // the frame changed with the store
    last = now;
  }
}

}  // namespace
