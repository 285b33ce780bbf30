// A page revealed over the platform library of the run folder, headless on
// the software device: at the middle position the left of line 1 has ink and
// its right none, at the end all of it, read back through KuvSpriteLock.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/sjis.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/reveal/reveal_mask.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"

namespace {

struct Free {
  void operator()(GameState* gs) const { std::free(gs); }
};

// Inked pixels in columns [x0, x1) of rows [0, rows).
long Ink(KuvHandle sprite, int x0, int x1, int rows) {
  int pitch = 0, height = 0;
  const uint32_t* p = Kuv().KuvSpriteLock(sprite, &pitch, &height);
  if (!p) return -1;
  long n = 0;
  for (int y = 0; y < std::min(rows, height); ++y)
    for (int x = x0; x < std::min(x1, pitch); ++x) n += (p[size_t(y) * size_t(pitch) + size_t(x)] >> 24) != 0;
  Kuv().KuvSpriteUnlock(sprite);
  return n;
}

TEST(RealReveal, TheMiddleOfTheRevealInksTheLeftOfTheLineOnly) {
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
  const KuvHandle list = k.KuvRenderInit();
  ASSERT_NE(list, 0u);
  k.KuvRenderSetActive(list);
  AdvTextSettingsReset(true);
  k.KuvFontSetType(0);
  k.KuvFontSetEffect(0);
  k.KuvFontSetFontSize(24);
  k.KuvFontSetColor(int(0xFFFFFFFFu), int(0xFF000000u));
  std::unique_ptr<GameState, Free> gs{static_cast<GameState*>(std::calloc(1, sizeof(GameState)))};
  {
    const KuvHandle sprite = k.KuvSpriteCreate(list, 512, 64, 0);
    ASSERT_NE(sprite, 0u);
    TextRevealMask mask{};
    AdvRevealMaskAlloc(480, 64, 24, 0, &mask);
    const std::string line = SJ("吾輩は猫である。名前はまだ無い。どこで生");
    int32_t x = 0, y = 0;
    const int32_t length =
        AdvTextDraw(&gs->ctx, sprite, line.c_str(), &x, &y, 480, 64, 24, 0, {0xFFFFFFFFu, 0xFF000000u}, &mask);
    ASSERT_GT(x, 300);
    ASSERT_GT(Ink(sprite, 0, 512, 30), 0);
    ASSERT_EQ(AdvRevealMaskBuild(&gs->ctx, sprite, &mask), 1);
    EXPECT_EQ(Ink(sprite, 0, 512, 64), 0) << "hidden once built";
    AdvRevealMaskApply(sprite, &mask, (length + 64) / 2);
    EXPECT_GT(Ink(sprite, 0, x / 4, 30), 0);
    EXPECT_EQ(Ink(sprite, x * 3 / 4, 512, 30), 0);
    AdvRevealMaskApply(sprite, &mask, length + 64);
    EXPECT_GT(Ink(sprite, x * 3 / 4, x, 30), 0);
    AdvRevealMaskFree(&mask);
    k.KuvSpriteRelease(list, sprite);
  }
  k.KuvRenderSetActive(0);
  k.KuvRenderUninit(list);
  k.KuvUninit();
}

}  // namespace
