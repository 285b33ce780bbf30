// The reveal and the window's block over the platform library of the run
// folder, headless on the software device, read back through KuvSpriteLock:
// a mask at its middle position and the window's page over frames (the left
// of line 1 inked, its right not, then all of it), the page redrawn from the
// block in the read colours, and the base and icons rebuilt from it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/sjis.h"
#include "program/engine/system/system_files.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/reveal/reveal_mask.h"
#include "program/message/reveal/text_reveal.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_save.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_access.h"
#include "program/message/window/text_window_life.h"
#include "program/message/window/text_window_objects.h"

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

// Starts the platform on the software device; the render list, 0 on failure.
KuvHandle Start() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string error;
  if (!KuvApiLoad(std::string(KUV_RUN_DIR) + "/dll/libkuv.so", &error)) return 0;
  const KuvApi& k = Kuv();
  StartupParams p;
  k.KuvDefaultCreate(&p);
  p.flags &= ~8u;  // the software device
  p.startCallback = [] { return 1; };
  if (k.KuvInit(&p) != 1) return 0;
  const KuvHandle list = k.KuvRenderInit();
  k.KuvRenderSetActive(list);
  AdvTextSettingsReset(true);
  k.KuvFontSetType(0);
  k.KuvFontSetEffect(0);
  k.KuvFontSetFontSize(24);
  k.KuvFontSetColor(int(0xFFFFFFFFu), int(0xFF000000u));
  return list;
}

void Stop(KuvHandle list) {
  Kuv().KuvRenderSetActive(0);
  Kuv().KuvRenderUninit(list);
  Kuv().KuvUninit();
}

TEST(RealReveal, TheMiddleOfTheRevealInksTheLeftOfTheLineOnly) {
  const KuvHandle list = Start();
  ASSERT_NE(list, 0u);
  const KuvApi& k = Kuv();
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
  Stop(list);
}

// The window's page over frames of the platform clock: nothing at its start,
// the left of the line at half its duration, all of it once complete.
TEST(RealReveal, TheWindowsPageRevealsOverFrames) {
  const KuvHandle list = Start();
  ASSERT_NE(list, 0u);
  std::unique_ptr<GameState, Free> gs{static_cast<GameState*>(std::calloc(1, sizeof(GameState)))};
  GameContext* ctx = &gs->ctx;
  gs->system.words[kSysTextSpeed] = 50;
  AdvGraphicModuleInit(ctx, false);
  ASSERT_EQ(AdvTextInit(ctx, {24, 0, 0, 480, 64, 0, 0, 0}), 1);
  TextWindow& w = ctx->textWindow;
  AdvTextPageSet(ctx, SJ("吾輩は猫である。名前はまだ無い。どこで生"));
  const KuvHandle sprite = AdvTextSpriteOf(w.textObject);
  int32_t x = 0, y = 0;
  w.textWidth = AdvTextDraw(ctx, sprite, w.pageText, &x, &y, w.width, w.height, w.fontSize, w.rubySize,
                            {0xFFFFFFFFu, 0xFF000000u}, &w.revealMask);
  ASSERT_GT(x, 300);
  ASSERT_EQ(AdvRevealMaskBuild(ctx, sprite, &w.revealMask), 1);
  w.durationArgument = 1;
  w.revealDuration = 10000;
  // Frames at 0 and at half the duration, then the completing one.
  const uint32_t now = Kuv().KuvtimeGetTime();
  w.revealStart = now;
  EXPECT_EQ(AdvTextRevealStep(ctx, false), 0);
  EXPECT_EQ(Ink(sprite, 0, 512, 64), 0);
  w.revealStart = now - 5000;
  EXPECT_EQ(AdvTextRevealStep(ctx, false), 0);
  EXPECT_GT(Ink(sprite, 0, x / 4, 30), 0);
  EXPECT_EQ(Ink(sprite, x * 3 / 4, 512, 30), 0);
  EXPECT_EQ(AdvTextRevealStep(ctx, true), 1);
  EXPECT_GT(Ink(sprite, x * 3 / 4, x, 30), 0);
  AdvTextRelease(ctx);
  AdvGraphicModuleInit(nullptr, false);
  Stop(list);
}

// The window's block saved and read back: the page comes back drawn in the
// read colours, whole.
TEST(RealReveal, ALoadedPageIsRedrawnInTheReadColours) {
  const KuvHandle list = Start();
  ASSERT_NE(list, 0u);
  std::unique_ptr<GameState, Free> gs{static_cast<GameState*>(std::calloc(1, sizeof(GameState)))};
  GameContext* ctx = &gs->ctx;
  gs->system.words[10] = gs->system.words[11] = -1;
  AdvGraphicModuleInit(ctx, false);
  ASSERT_EQ(AdvTextInit(ctx, {24, 0, 0, 480, 64, 0, 0, 0}), 1);
  AdvTextPageSet(ctx, SJ("吾輩は猫である。"));
  TextSettings& s = AdvTextSettings();
  s.readColourSwitch = 1;
  s.readTextColour = 0xFF00FF00u;
  s.readEdgeColour = 0xFF00FF00u;
  std::string block;
  host::ByteCursor w = host::ByteCursor::Appender(&block);
  AdvTextSave(ctx, w);
  AdvTextRelease(ctx);
  s.readColourSwitch = 0;
  host::ByteCursor r = host::ByteCursor::Reader(block);
  AdvTextLoad(ctx, r);
  ASSERT_EQ(ctx->textWindow.initialised, 1);
  const KuvHandle sprite = AdvTextSpriteOf(ctx->textWindow.textObject);
  int pitch = 0, height = 0;
  const uint32_t* p = Kuv().KuvSpriteLock(sprite, &pitch, &height);
  ASSERT_NE(p, nullptr);
  long green = 0, other = 0;
  for (int i = 0; i < pitch * height; ++i) {
    const uint32_t c = p[i];
    if ((c >> 24) < 255) continue;
    // Green within the glyph renderer's rounding (one step).
    const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
    if (r <= 2 && g >= 0xFC && b <= 2) ++green; else ++other;
  }
  Kuv().KuvSpriteUnlock(sprite);
  EXPECT_GT(green, 100);
  EXPECT_EQ(other, 0);
  AdvTextRelease(ctx);
  AdvGraphicModuleInit(nullptr, false);
  Stop(list);
}

// The base and an icon made by text_set_base and text_set_icon, saved and
// read back: the base comes back as the kept picture with the kept alpha, the
// icon as it was, each at its saved place, hidden, with its pixels.
TEST(RealReveal, BaseAndIconsAreRebuiltFromTheBlock) {
  const KuvHandle list = Start();
  ASSERT_NE(list, 0u);
  std::unique_ptr<GameState, Free> gs{static_cast<GameState*>(std::calloc(1, sizeof(GameState)))};
  GameContext* ctx = &gs->ctx;
  gs->system.words[kSysSetting10] = gs->system.words[kSysSetting11] = -1;
  AdvGraphicModuleInit(ctx, false);
  const auto operand = [&](int n, const char* name) {
    std::strcpy(ctx->vars.stringVariables[n], name);
    return kStringVarFlag | uint32_t(n);
  };
  // The first pixel of a sprite, 0 when it cannot be locked.
  const auto pixel = [](KuvHandle sprite) {
    int pitch = 0, height = 0;
    const uint32_t* p = Kuv().KuvSpriteLock(sprite, &pitch, &height);
    const uint32_t v = p ? p[0] : 0;
    if (p) Kuv().KuvSpriteUnlock(sprite);
    return v;
  };
  ASSERT_EQ(AdvTextInit(ctx, {24, 0, 0, 480, 64, 0, 0, 0}), 1);
  TextWindow& w = ctx->textWindow;
  ASSERT_EQ(AdvTextSetBase(ctx, operand(0, "#FF2040C0"), 100, 500, 0), 1);
  ASSERT_EQ(AdvTextSetIcon(ctx, 0, operand(1, "#FFC04020"), 30, 40), 1);
  ASSERT_EQ(pixel(AdvTextSpriteOf(w.baseObject)), 0xFF2040C0u);
  ASSERT_NE(w.waitIcons[0].animation, 0u);
  Kuv().KuvAnimationSetTime(w.waitIcons[0].animation, 250);
  std::string block;
  host::ByteCursor out = host::ByteCursor::Appender(&block);
  AdvTextSave(ctx, out);
  ASSERT_EQ(block.size(), 9428u + 372 + 152);  // the base with its settings and transform
  AdvTextRelease(ctx);
  // The kept picture and alpha of the system record win over the saved ones.
  gs->system.words[kSysSetting10] = int32_t(operand(2, "#FF00FF00"));
  gs->system.words[kSysSetting11] = 128;
  host::ByteCursor in = host::ByteCursor::Reader(block);
  AdvTextLoad(ctx, in);
  ASSERT_EQ(w.initialised, 1);
  const KuvHandle base = AdvTextSpriteOf(w.baseObject), icon = AdvTextSpriteOf(w.waitIcons[0].object);
  ASSERT_NE(base, 0u);
  ASSERT_NE(icon, 0u);
  EXPECT_EQ(pixel(base), 0xFF00FF00u);
  EXPECT_EQ(pixel(icon), 0xFFC04020u);
  SpriteInfo b{}, i{};
  Kuv().KuvSpriteGetInfo(base, &b);
  Kuv().KuvSpriteGetInfo(icon, &i);
  EXPECT_EQ(b.x, 100.0f);
  EXPECT_EQ(b.y, 500.0f);
  EXPECT_EQ(b.colour >> 24, 128u);
  EXPECT_EQ(b.priority, 4871);
  EXPECT_EQ(b.visible, 0u);
  EXPECT_EQ(i.x, 30.0f);
  EXPECT_EQ(i.y, 40.0f);
  EXPECT_EQ(i.colour >> 24, 255u);
  EXPECT_EQ(i.priority, 4870);
  EXPECT_EQ(i.visible, 0u);
  EXPECT_EQ(AdvTextObjectOf(w.baseObject)->lFileNo, uint32_t(gs->system.words[kSysSetting10]));
  ASSERT_NE(w.waitIcons[0].animation, 0u);
  EXPECT_EQ(Kuv().KuvAnimationGetTime(w.waitIcons[0].animation), 250);
  AdvTextRelease(ctx);
  AdvGraphicModuleInit(nullptr, false);
  Stop(list);
}

}  // namespace
