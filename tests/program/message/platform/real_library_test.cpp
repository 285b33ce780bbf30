// A page laid out over the platform library of the run folder, loaded and
// bound as the game does it, headless on the software device with the
// installed Japanese face: its ink lies only inside the glyph rectangles
// that the layout hands on, read back from the locked sprite.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "host/sjis.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"

namespace {

// Draws one marked-up Japanese page into a sprite with the real library and compares pixels with
// layout rectangles. The fixture loads and starts the library, opens a render list and sets the
// font, which must all happen before drawing. AdvTextDraw then fills the sprite, and the glyph
// list it leaves behind is the reference for a scan of the locked pixels. The game state comes
// from calloc, so this deleter returns it with free.
struct Free {
  void operator()(GameState* gs) const { std::free(gs); }
};

class RealLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string error;
    ASSERT_TRUE(KuvApiLoad(std::string(KUV_RUN_DIR) + "/dll/libkuv.so", &error)) << error;
    const KuvApi& k = Kuv();
    StartupParams p;
    k.KuvDefaultCreate(&p);
    p.flags &= ~8u;  // the software device
    p.startCallback = [] { return 1; };
    ASSERT_EQ(k.KuvInit(&p), 1);
    list = k.KuvRenderInit();
    ASSERT_NE(list, 0u);
    k.KuvRenderSetActive(list);
    AdvTextSettingsReset(true);
    k.KuvFontSetType(0);
    k.KuvFontSetEffect(0);
    k.KuvFontSetFontSize(24);
    k.KuvFontSetColor(int(0xFFFFFFFFu), int(0xFF000000u));
  }
  void TearDown() override {
    const KuvApi& k = Kuv();
    // TearDown also runs after a failed assertion in SetUp, when the list may still be 0.
    if (list) {
      k.KuvRenderSetActive(0);
      k.KuvRenderUninit(list);
    }
    k.KuvUninit();
  }
  KuvHandle list = 0;
  std::unique_ptr<GameState, Free> gs{static_cast<GameState*>(std::calloc(1, sizeof(GameState)))};
};

TEST_F(RealLibraryTest, AJapanesePageInksOnlyInsideItsGlyphRects) {
  const KuvApi& k = Kuv();
  KuvHandle sprite = k.KuvSpriteCreate(list, 1024, 256, 0);
  ASSERT_NE(sprite, 0u);
  TextRevealMask mask{};
  mask.width = 1024 + 8;
  const std::string page = SJ("吾輩は猫である。名前はまだ無い。<br>どこで生れたかとんと見当がつかぬ。") +
                           "<s32>" + SJ("何でも薄暗い") + "</s>" + SJ("じめじめした所で") +
                           "<c#FF8000>" + SJ("ニャーニャー") + "</c>" + SJ("泣いていた事だけは記憶している。");
  int32_t x = 0, y = 0;
  const int32_t length =
      AdvTextDraw(&gs->ctx, sprite, page.c_str(), &x, &y, 1000, 256, 24, 0, {0xFFFFFFFFu, 0xFF000000u}, &mask);
  const std::vector<GlyphRect>& rects = AdvNewGlyphList();
  // The page has 69 characters outside its tags, so a layout that dropped much of the text would
  // fail here.
  ASSERT_GT(rects.size(), 40u);
  EXPECT_GT(length, 1024 + 64) << "at least one line change";
  int pitch = 0, height = 0;
  const uint32_t* pixels = k.KuvSpriteLock(sprite, &pitch, &height);
  ASSERT_NE(pixels, nullptr);
  long inked = 0, outside = 0;
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < pitch; ++px) {
      // The top byte is alpha, so ink of any colour counts. Pitch is used as a count of pixels,
      // not bytes.
      if ((pixels[size_t(py) * size_t(pitch) + size_t(px)] >> 24) == 0) continue;
      ++inked;
      bool inside = false;
      for (const GlyphRect& r : rects)
        if (px >= r.left && px < r.right && py >= r.top && py < r.bottom) {
          inside = true;
          break;
        }
      if (!inside) ++outside;
    }
  k.KuvSpriteUnlock(sprite);
  // A blank sprite would have no ink outside either, so a minimum amount is required first.
  EXPECT_GT(inked, 2000);
  EXPECT_EQ(outside, 0);
  // The scan sees only pixels within the sprite, so rectangles reaching past its edges need this
  // check of their own.
  for (const GlyphRect& r : rects) EXPECT_TRUE(r.left >= 0 && r.right <= 1024 && r.top >= 0 && r.bottom <= 256);
  k.KuvSpriteRelease(list, sprite);
}

}  // namespace
