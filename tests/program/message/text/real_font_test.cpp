// A page laid out with the real platform in-process (software device, the
// installed Japanese face): its ink lies only inside the glyph rectangles
// that the layout hands on, read back from the locked sprite.
#include <gtest/gtest.h>

#include "host/sjis.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"
#include "tests/program/graphics/real_platform.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/render_list_fixture.h"

namespace {

class RealLayoutTest : public RenderListTest {
 protected:
  // The base set-up comes first, and the font state is then set explicitly, so the layout starts
  // from known values. Size 24 matches the size handed to AdvTextDraw in the test.
  void SetUp() override {
    RenderListTest::SetUp();
    BindRealPlatform(kuv);
    AdvTextSettingsReset(true);
    KuvFontSetType(0);
    KuvFontSetEffect(0);
    KuvFontSetFontSize(24);
    KuvFontSetColor(int(0xFFFFFFFFu), int(0xFF000000u));
  }
  FakeKuv kuv;
  GameStatePtr gs = NewGameState();
};

TEST_F(RealLayoutTest, AJapanesePageInksOnlyInsideItsGlyphRects) {
  KuvHandle sprite = KuvSpriteCreate(list_, 1024, 256, 0);
  ASSERT_NE(sprite, 0u);
  TextRevealMask mask{};
  mask.width = 1024 + 8;
  // The page mixes a forced line break, a run at size 32 and a coloured run, so the rectangles
  // have to follow changes of line, size and colour.
  const std::string page = SJ("吾輩は猫である。名前はまだ無い。<br>どこで生れたかとんと見当がつかぬ。") +
                           "<s32>" + SJ("何でも薄暗い") + "</s>" + SJ("じめじめした所で") +
                           "<c#FF8000>" + SJ("ニャーニャー") + "</c>" + SJ("泣いていた事だけは記憶している。");
  int32_t x = 0, y = 0;
  const int32_t length =
      AdvTextDraw(&gs->ctx, sprite, page.c_str(), &x, &y, 1000, 256, 24, 0, {0xFFFFFFFFu, 0xFF000000u}, &mask);
  const std::vector<GlyphRect>& rects = AdvNewGlyphList();
  // The page has 69 characters outside its tags, so more than 40 rectangles shows that the layout
  // got through well over half of it.
  ASSERT_GT(rects.size(), 40u);
  EXPECT_GT(length, 1024 + 64) << "at least one line change";
  int pitch = 0, height = 0;
  const uint32_t* pixels = KuvSpriteLock(sprite, &pitch, &height);
  ASSERT_NE(pixels, nullptr);
  long inked = 0, outside = 0;
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < pitch; ++px) {
      // Alpha is the top byte, and any pixel where it is not 0 counts as ink, faint edges
      // included. The pitch counts pixels, not bytes.
      if ((pixels[size_t(py) * size_t(pitch) + size_t(px)] >> 24) == 0) continue;
      ++inked;
      bool inside = false;
      // Right and bottom are exclusive: a rectangle from 0 to 24 covers pixels 0 to 23. Rectangles
      // may overlap, so the first hit is enough.
      for (const GlyphRect& r : rects)
        if (px >= r.left && px < r.right && py >= r.top && py < r.bottom) {
          inside = true;
          break;
        }
      if (!inside) ++outside;
    }
  KuvSpriteUnlock(sprite);
  // An empty sprite would have no ink outside either, so this lower bound keeps the next check
  // meaningful.
  EXPECT_GT(inked, 2000);
  EXPECT_EQ(outside, 0);
  // The rectangles themselves must also lie within the 1024 by 256 sprite, which the ink check
  // alone would not show.
  for (const GlyphRect& r : rects) EXPECT_TRUE(r.left >= 0 && r.right <= 1024 && r.top >= 0 && r.bottom <= 256);
}

}  // namespace
