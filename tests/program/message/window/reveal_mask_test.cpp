// The reveal mask over sprites of the platform double: the line-scan times,
// the fade ramp and the fade-off switch, the glyph styles with text_cat, the
// clip to a sprite narrower than its mask, the window's reveal position and
// the script's reveal task.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "program/engine/system/system_files.h"
#include "program/message/reveal/reveal_mask.h"
#include "program/message/reveal/reveal_rows.h"
#include "program/message/reveal/text_reveal.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_life.h"
#include "program/message/window/text_window_objects.h"
#include "tests/program/message/text/fake_font.h"
#include "tests/support/engine_fixture.h"

namespace {

class RevealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AdvTextSettingsReset(true);
    AdvShownGlyphList().clear();
    AdvNewGlyphList().clear();
    kuv.ServeSprites();
    kuv.ServeClock();
    AdvGraphicModuleInit(ctx, false);
  }
  void TearDown() override {
    AdvRevealMaskFree(&mask);
    AdvTextRelease(ctx);
    AdvGraphicModuleInit(nullptr, false);
    AdvTextSettingsReset(true);
  }
  // A sprite whose every pixel has the given alpha.
  KuvHandle Sprite(int w, int h, uint8_t alpha = 255) {
    KuvHandle s = kuv.table.KuvSpriteCreate(kuv.renderList, w, h, 0);
    for (uint32_t& p : kuv.SpriteOf(s)->pixels) p = uint32_t(alpha) << 24 | 0x123456u;
    return s;
  }
  uint8_t AlphaAt(KuvHandle s, int x, int y) {
    FakeKuv::Sprite* sp = kuv.SpriteOf(s);
    return uint8_t(sp->pixels[size_t(y) * size_t(sp->width) + size_t(x)] >> 24);
  }
  uint32_t TimeAt(int x, int y) const { return AdvRevealMaskTimes(mask)[size_t(y) * size_t(mask.width) + x]; }

  FakeKuv kuv;
  FakeFont font{kuv};
  GameStatePtr gs = NewGameState();
  GameContext* ctx = &gs->ctx;
  TextRevealMask mask{};
};

TEST_F(RevealTest, LineScanTimesAndTheFadeRamp) {
  AdvRevealMaskAlloc(292, 60, 24, 0, &mask);  // 292 rounds to 292, + 8
  ASSERT_EQ(mask.width, 300);
  ASSERT_EQ(mask.byteCount, 300 * 60);
  mask.currentLineHeight = 30;
  const KuvHandle s = Sprite(300, 60);
  ASSERT_EQ(AdvRevealMaskBuild(ctx, s, &mask), 1);
  EXPECT_EQ(mask.ready, 1);
  EXPECT_EQ(TimeAt(10, 35), 310u);
  EXPECT_EQ(TimeAt(299, 29), 299u);
  EXPECT_EQ(AlphaAt(s, 10, 35), 0);  // moved into the mask
  // position -> alpha of (10, 35): hidden, the ramp (255 * 10 * 4) >> 8, full.
  for (auto [position, alpha] : std::vector<std::pair<int, int>>{{300, 0}, {310, 0}, {320, 39}, {373, 251}, {374, 255}}) {
    AdvRevealMaskApply(s, &mask, position);
    EXPECT_EQ(AlphaAt(s, 10, 35), alpha) << position;
  }
  // Fade off: full alpha the moment the position passes the time.
  AdvTextSettings().revealFade = 0;
  for (uint32_t& p : kuv.SpriteOf(s)->pixels) p &= 0x00FFFFFFu;
  AdvRevealMaskApply(s, &mask, 310);
  EXPECT_EQ(AlphaAt(s, 10, 35), 0);
  AdvRevealMaskApply(s, &mask, 311);
  EXPECT_EQ(AlphaAt(s, 10, 35), 255);
}

TEST_F(RevealTest, AnUnreadyMaskOrAnUnlockableSpriteChangesNothing) {
  AdvRevealMaskAlloc(292, 60, 24, 0, &mask);
  const KuvHandle s = Sprite(300, 60, 200);
  EXPECT_EQ(AdvRevealMaskApply(s, &mask, 0), 1);
  EXPECT_EQ(AlphaAt(s, 0, 0), 200);
  EXPECT_EQ(AdvRevealMaskBuild(ctx, 0xDEAD, &mask), 0);
  EXPECT_EQ(mask.ready, 0);
  // A bad layout leaves no buffers and the page shows whole.
  TextRevealMask bad{};
  AdvRevealMaskAlloc(100, -1, 24, 0, &bad);
  EXPECT_EQ(bad.alphaBuffer, 0u);
  EXPECT_EQ(AdvRevealMaskBuild(ctx, s, &bad), 1);
  EXPECT_EQ(bad.ready, 0);
  EXPECT_EQ(AlphaAt(s, 0, 0), 200);
}

TEST_F(RevealTest, GlyphStylesGiveBoxTimesAndTextCatKeepsShownGlyphsAtZero) {
  kuv.table.KuvFontGetEffect = [] { return 9; };  // not widened
  AdvRevealMaskAlloc(200, 40, 24, 0, &mask);
  const KuvHandle s = Sprite(256, 64);
  AdvTextSettings().revealType = 1;  // whole glyph
  AdvNewGlyphList() = {{0, 0, 24, 24}, {24, 0, 36, 24}, {36, 0, 60, 24}};
  ASSERT_EQ(AdvRevealMaskBuild(ctx, s, &mask), 1);
  EXPECT_EQ(TimeAt(0, 0), 0u);
  EXPECT_EQ(TimeAt(30, 10), 24u);
  EXPECT_EQ(TimeAt(40, 5), 36u);
  EXPECT_EQ(TimeAt(59, 23), 36u);
  EXPECT_EQ(AdvRevealMaskAlpha(mask)[size_t(70)], 0);  // outside every box
  EXPECT_EQ(AlphaAt(s, 70, 0), 255);                  // left in the sprite
  // Per-glyph wipe after text_cat: the shown glyphs keep 0, the new start at 64.
  AdvTextSettings().revealType = 0;
  AdvTextSettings().revealSpaceSkip = 1;
  AdvShownGlyphList() = {{0, 0, 24, 24}};
  AdvNewGlyphList() = {{24, 0, 48, 24}, {48, 0, 72, 24}};
  ASSERT_EQ(AdvRevealMaskBuild(ctx, s, &mask), 1);
  EXPECT_EQ(TimeAt(5, 5), 0u);
  EXPECT_EQ(TimeAt(24, 5), 64u);
  EXPECT_EQ(TimeAt(30, 5), 70u);
  EXPECT_EQ(TimeAt(48, 5), 88u);
}

TEST_F(RevealTest, EffectWideningAtLineStartsAndEnds) {
  kuv.table.KuvFontGetEffect = [] { return 3; };  // 3 left, 4 down, 4 right at the line's end
  AdvRevealMaskAlloc(200, 60, 24, 0, &mask);
  const KuvHandle s = Sprite(256, 64);
  AdvTextSettings().revealType = 1;
  AdvNewGlyphList() = {{10, 0, 34, 24}, {34, 0, 58, 24}, {10, 24, 34, 48}};
  AdvRevealMaskBuild(ctx, s, &mask);
  EXPECT_EQ(AdvRevealMaskAlpha(mask)[7], 255);           // 3 left of the first glyph
  EXPECT_EQ(AdvRevealMaskAlpha(mask)[6], 0);
  EXPECT_EQ(TimeAt(61, 5), 24u);                          // the line's last glyph, 4 to the right
  EXPECT_EQ(AdvRevealMaskAlpha(mask)[size_t(62)], 0);
  EXPECT_EQ(TimeAt(12, 50), 48u);                         // the next line's glyph, 4 down from 48
}

// A sprite narrower than its mask: w = 512 makes a 520-wide mask over a
// 512-wide sprite; build and apply stay inside the sprite (the sanitizers
// see every pixel read and written).
TEST_F(RevealTest, BuildAndApplyStayInsideASpriteNarrowerThanTheMask) {
  ASSERT_EQ(AdvTextInit(ctx, {24, 10, 20, 488, 100, 0, 0, 0}), 1);
  const TextWindow& w = ctx->textWindow;
  EXPECT_EQ(w.revealMask.width, 520);
  const KuvHandle s = AdvTextSpriteOf(w.textObject);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(kuv.SpriteOf(s)->width, 512);
  EXPECT_EQ(kuv.SpriteOf(s)->height, 128);
  for (uint32_t& p : kuv.SpriteOf(s)->pixels) p = 0xFF000000u;
  ASSERT_EQ(AdvRevealMaskBuild(ctx, s, &ctx->textWindow.revealMask), 1);
  EXPECT_EQ(AlphaAt(s, 511, 99), 0);
  EXPECT_EQ(AlphaAt(s, 0, 100), 255);  // below the mask: never touched
  EXPECT_EQ(AdvRevealMaskApply(s, &ctx->textWindow.revealMask, 100000), 1);
  EXPECT_EQ(AlphaAt(s, 511, 99), 255);
  // A mask taller than its sprite as well.
  AdvRevealMaskAlloc(512, 200, 24, 0, &mask);
  ASSERT_EQ(AdvRevealMaskBuild(ctx, s, &mask), 1);
  EXPECT_EQ(AlphaAt(s, 511, 127), 0);
  EXPECT_EQ(AdvRevealMaskApply(s, &mask, 1 << 30), 1);
  EXPECT_EQ(AlphaAt(s, 511, 127), 255);
}

TEST_F(RevealTest, WindowStepPositionFollowsTheClock) {
  TextWindow& w = ctx->textWindow;
  w.textWidth = 610;
  w.durationArgument = 1;
  w.revealDuration = 1000;
  kuv.now = 5000;
  w.revealStart = 5000;
  bool done = false;
  kuv.now = 5500;
  EXPECT_EQ(AdvTextRevealPosition(ctx, false, &done), 337);
  EXPECT_FALSE(done);
  kuv.now = 6001;
  EXPECT_EQ(AdvTextRevealPosition(ctx, false, &done), 674);
  EXPECT_TRUE(done);
  EXPECT_EQ(AdvTextRevealPosition(ctx, true, &done), 674);
  // text_cat's elapsed offset counts as time already spent.
  kuv.now = 5000;
  w.elapsedOffset = 250;
  EXPECT_EQ(AdvTextRevealPosition(ctx, false, &done), 168);
  // No duration and text speed 0: complete at once.
  w.durationArgument = 0;
  gs->system.words[kSysTextSpeed] = 0;
  EXPECT_EQ(AdvTextRevealPosition(ctx, false, &done), 674);
  EXPECT_TRUE(done);
}

TEST_F(RevealTest, RevealTaskPausesThenRevealsAgainUnlessTheSpeedIsZero) {
  std::vector<uint8_t> block(sizeof(TextRevealTaskData));
  static void* s_block;
  s_block = block.data();
  kuv.table.KuvTaskCreate = [](TaskFunc, TaskFunc, int size, void** out, int flags, KuvHandle, const char* name) {
    EXPECT_EQ(size, 4172);
    EXPECT_EQ(flags, 2);
    EXPECT_STREQ(name, "AdvTextTimeCheckTask");
    *out = s_block;
    return KuvHandle(9);
  };
  kuv.table.KuvFontGetFontSize = [] { return 24; };
  ctx->textWindow.initialised = 1;
  const KuvHandle task = AdvTextRevealTaskCreate(ctx, "abcdefghijklmnop", 5, 6, 300, 30);
  ASSERT_EQ(task, 9u);
  auto* d = reinterpret_cast<TextRevealTaskData*>(block.data());
  ASSERT_NE(d->sprite, 0u);
  EXPECT_EQ(kuv.SpriteOf(d->sprite)->width, 512);
  EXPECT_EQ(kuv.SpriteOf(d->sprite)->height, 32);
  EXPECT_EQ(d->mask.ready, 1);  // masked before it first runs
  ASSERT_GE(d->length, 48);
  const auto revealStep = [&] { AdvTextRevealTaskReveal(d); };
  const auto ink = [&] {
    int n = 0;
    for (uint32_t p : kuv.SpriteOf(d->sprite)->pixels) n += (p >> 24) != 0;
    return n;
  };
  EXPECT_EQ(ink(), 0);
  // The first pause ends at once and keeps the text hidden; speed 0 then
  // shows all of it, with no pause.
  AdvTextRevealTaskPause(d);
  EXPECT_EQ(ink(), 0);
  gs->system.words[kSysTextSpeed] = 0;
  revealStep();
  EXPECT_EQ(d->position, d->length + 64);
  EXPECT_EQ(d->pauseDuration, 0);
  const int whole = ink();
  EXPECT_GT(whole, 0);
  // Speed 10: duration (length / 24) * 10, then a pause of (length / 24) * auto + 500.
  gs->system.words[kSysTextSpeed] = 10;
  gs->system.words[kSysAutoSpeed] = 7;
  d->revealStart = kuv.now = 1000;
  const int32_t duration = (d->length / 24) * 10;
  kuv.now = 1000 + uint32_t(duration);
  revealStep();
  EXPECT_EQ(d->position, d->length + 64);
  EXPECT_EQ(d->pauseDuration, (d->length / 24) * 7 + 500);
  EXPECT_EQ(d->pauseStart, kuv.now);
  // The pause holds, then the text hides and reveals again.
  AdvTextRevealTaskPause(d);
  EXPECT_NE(d->pauseDuration, 0);
  kuv.now += uint32_t(d->pauseDuration);
  AdvTextRevealTaskPause(d);
  EXPECT_EQ(d->pauseDuration, 0);
  EXPECT_EQ(d->revealStart, kuv.now);
  EXPECT_EQ(ink(), 0) << "hidden again";
  kuv.now += uint32_t(duration);
  revealStep();
  EXPECT_EQ(ink(), whole) << "and shown whole again";
  AdvTextRevealTaskStart(d);
  EXPECT_EQ(d->running, 1);
  AdvTextRevealTaskRelease(d);
  EXPECT_EQ(d->running, 0);
  EXPECT_EQ(kuv.SpriteOf(d->sprite), nullptr);
}

// Each vector row against the plain one: times around the position and the
// ramp (and far past both), alphas with zeros, fade on and off, positions
// below and above 64, and lengths with tails of every size.
TEST(RevealRows, EveryVectorRowGivesThePlainRowsBytes) {
  const RevealApplyRow plain = AdvRevealRowOf(RevealIsa::Plain);
  ASSERT_NE(plain, nullptr);
  std::mt19937 random(46);
  constexpr int kMax = 67;
  std::vector<uint32_t> times(kMax), start(kMax);
  std::vector<uint8_t> alpha(kMax);
  for (RevealIsa isa : {RevealIsa::Sse2, RevealIsa::Avx2}) {
    const RevealApplyRow row = AdvRevealRowOf(isa);
    if (!row) continue;
    for (uint32_t p : {1u, 40u, 64u, 65u, 300u, 0x7FFFFFFFu, 0x90000000u, 0xFFFFFFFFu}) {
      const uint32_t lead = p > 64 ? p - 64 : 0;
      for (int round = 0; round < 40; ++round) {
        const int n = round % (kMax + 1);
        for (int i = 0; i < kMax; ++i) {
          const uint32_t r = random();
          times[size_t(i)] = r % 4 == 0 ? r : p + (r >> 2) % 160 - 96;  // mostly about the ramp
          alpha[size_t(i)] = r % 5 == 0 ? 0 : uint8_t(r >> 8);
          start[size_t(i)] = uint32_t(random());
        }
        for (bool fade : {true, false}) {
          std::vector<uint32_t> want = start, got = start;
          plain(want.data(), times.data(), alpha.data(), n, p, lead, fade);
          row(got.data(), times.data(), alpha.data(), n, p, lead, fade);
          ASSERT_EQ(got, want) << int(isa) << " p " << p << " n " << n << " fade " << fade;
        }
      }
    }
  }
}

}  // namespace
