// The layout and reveal-style settings as the script sets them, the window's
// trace line, and the hooks through which the engine reaches this module.
#include <string>

#include "host/sjis.h"
#include "program/engine/run/engine_hooks.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_access.h"
#include "tests/program/engine/commands/command_fixture.h"

namespace {

// These tests reach the text settings and the window record by three routes: script commands run
// in one frame, direct calls, and the hook table that AdvModulesInstall fills. They then read the
// result back from the state and the trace. AdvTextSettings() hands out a reference to one shared
// object, so a value set in one test stays for the next until AdvTextSettingsReset runs. The hooks
// are shared in the same way, which is why the tests that install them end with
// AdvEngineHooksReset.
TEST(TextSettings, SettersGiveBackThePreviousValue) {
  CommandScript t(Lines({
      "text_set_line_interval 4, 10, 20 -> W1",
      "text_set_line_interval 6, 0, 0 -> W2",
      "text_set_letter_spacing 3 -> W3",
      "text_set_letter_spacing 1 -> W4",
      "text_set_wrap_mode 1 -> W5",
      "text_set_wrap_mode 0 -> W6",
      "text_animation_set_mode 0, 1, 1",
  }));
  // Both sizes must be in place before the frame, since the interval command works the base line
  // height out of them.
  t.ctx->textWindow.fontSize = 24;
  t.ctx->textWindow.rubySize = 10;
  t.Frame();
  const TextSettings& s = AdvTextSettings();
  // Each pair shows the old value coming back: the interval goes 0, 4, 6 and returns 0 then 4; the
  // wrap mode goes 0, 1, 0 and returns 0 then 1.
  EXPECT_EQ((std::vector<int32_t>{t.W(1), t.W(2), t.W(3), t.W(4), t.W(5), t.W(6)}),
            (std::vector<int32_t>{0, 4, 0, 3, 0, 1}));
  EXPECT_EQ(s.lineInterval, 6);
  EXPECT_EQ(s.widthOffset, 0);
  EXPECT_EQ(s.letterSpacing, 1);
  EXPECT_EQ(s.fitWrap, 0);
  // interval + size + ruby size + the gap's 1.
  EXPECT_EQ(t.ctx->textWindow.revealMask.baseLineHeight, 6 + 24 + 10 + 1);
  EXPECT_EQ(AdvRevealStyle(), RevealStyle::kGlyphWipe) << "spaceskip on";
  EXPECT_TRUE(t.Traced(10, "text_set_line_interval [interval=4 widthOffset=10 heightOffset=20]"));
  EXPECT_TRUE(t.Traced(10, "text_animation_set_mode [type=0,fade=1,spaceskip=1]"));
  AdvTextSettingsReset();
}

TEST(TextSettings, StartValuesAndTheRevealStyles) {
  AdvTextSettingsReset();
  TextSettings& s = AdvTextSettings();
  EXPECT_EQ(s.readTextColour, 0x00A8A8A8u);
  EXPECT_EQ(s.readEdgeColour, 0u);
  EXPECT_EQ(s.spritePriority, 4867);
  EXPECT_EQ(s.rubyGap, 1);
  EXPECT_EQ(AdvRevealStyle(), RevealStyle::kLineScan);
  // Clearing the fade alone moves type 0 from the line scan to the glyph wipe; type 2 then decides
  // by itself, with the fade still 0.
  s.revealFade = 0;
  EXPECT_EQ(AdvRevealStyle(), RevealStyle::kGlyphWipe);
  s.revealType = 2;
  EXPECT_EQ(AdvRevealStyle(), RevealStyle::kWholeGlyph);
  // The program's " -RUBY" comment word turns the ruby gap off at start-up.
  FakeKuv kuv;
  AdvStartupSettingsReset();
  AdvStartupSettings().started = 1;
  AdvStartupSettings().rubyEnabled = 0;
  AdvModulesInstall();
  EXPECT_EQ(AdvTextSettings().rubyGap, 0);
  EXPECT_EQ(AdvRubyGapAdjust(), -2);
  AdvStartupSettingsReset();
  // A second install over default start-up settings brings the gap back to 1, so the install
  // writes the gap in both cases.
  AdvModulesInstall();
  EXPECT_EQ(AdvTextSettings().rubyGap, 1);
  AdvEngineHooksReset();
}

TEST(TextWindowRecord, TheTraceLineAndTheHooksOverTheRecord) {
  FakeKuv kuv;
  GameStatePtr gs = NewGameState();
  GameContext* ctx = &gs->ctx;
  AdvModulesInstall();
  AdvTextNameSet(ctx, "Name");
  AdvTextVoiceSet(ctx, std::string(40, 'v'));
  AdvTextPageSet(ctx, SJ("本文"));
  EngineHooks& hooks = AdvEngineHooks();
  hooks.text.dumpInfo(ctx);
  EXPECT_EQ(kuv.TraceTexts(0).back(), "name=Name / voice=" + std::string(31, 'v') + " / " + SJ("本文"));
  std::string name, voice, text;
  hooks.text.currentLine(ctx, &name, &voice, &text);
  EXPECT_EQ(name, "Name");
  EXPECT_EQ(text, SJ("本文"));
  hooks.text.flagsSet(ctx, 0x20000);
  EXPECT_EQ(ctx->textWindow.modeWord, 0x20000u);
  EXPECT_EQ(hooks.text.flags(ctx), 0x20000u);
  EXPECT_EQ(AdvTextButtonGroup(ctx), 0);
  AdvTextButtonGroupSet(ctx, -1);
  EXPECT_EQ(AdvTextButtonGroup(ctx), -1);
  char out[16];
  ctx->vars.userMemory[0] = 5;
  EXPECT_EQ(hooks.text.expand(ctx, "a&m[0]", out, int(sizeof out)), 1);
  EXPECT_EQ(std::string(out), "a\x82\x54");
  // The speaker colours in the SystemRecord's last 768 bytes.
  NameColourEntry e{1, 0x00FF0000u, 0x11u, 4, "Name"};
  AdvNameColourSet(&gs->system, 15, e);
  // Entries are 12 words each, starting at word 12, with the text colour in word 1: entry 15 has
  // it at 12 + 180 + 1 = 193. Index 16 is past the last entry and reads as unused.
  EXPECT_EQ(gs->system.words[12 + 15 * 12 + 1], 0x00FF0000);
  EXPECT_STREQ(AdvNameColourGet(gs->system, 15).name, "Name");
  EXPECT_EQ(AdvNameColourGet(gs->system, 16).used, 0);
  // Reveal-mask buffers by id; a freed id gives nothing.
  const uint32_t id = AdvMaskBufferAlloc(64);
  ASSERT_NE(AdvMaskBufferData(id), nullptr);
  EXPECT_EQ(AdvMaskBufferSize(id), 64u);
  AdvMaskBufferFree(id);
  EXPECT_EQ(AdvMaskBufferData(id), nullptr);
  // The next allocation must differ from the freed id, or a stale id would reach the new buffer.
  EXPECT_NE(AdvMaskBufferAlloc(8), id) << "a new generation";
  AdvEngineHooksReset();
}

}  // namespace
