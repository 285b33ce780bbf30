// The page's wait and advance: durations, the per-frame update of every
// page variant over clicks, skip, auto, click-through and advance requests,
// and the wait commands through the page's hooks.
#include <gtest/gtest.h>

#include "program/engine/run/scheduler_words.h"
#include "program/engine/vm/command_table.h"
#include "program/message/voice/voice_slots.h"
#include "tests/program/message/page/page_fixture.h"

namespace {

TEST(PageDuration, TheRevealAndTheAutoWaitFollowWidthSizeAndSpeeds) {
  struct Case {
    int32_t h, width, fontSize, spacing, textSpeed, autoSpeed;
    int32_t reveal, autoWait;
    bool atOnce;
  };
  const Case cases[] = {
      {0, 610, 24, 2, 40, 40, 1000, 1420, false},  // quotients truncated first
      {300, 610, 24, 0, 40, 40, 300, 1500, false}, {-1, 610, 24, 0, 40, 40, -1, 1500, true},
      {0, 610, 24, 0, 0, 0, 0, 500, false},        {0, 610, 0, 0, 40, 40, 0, 500, false},  // font size 0: shown at once
      {0, 610, 24, -24, 40, 40, 1000, 500, false},                                         // no width per glyph
  };
  for (const Case& c : cases) {
    PageScript t({});
    t.Frame();
    TextWindow& w = t.Window();
    w.textWidth = c.width;
    w.fontSize = c.fontSize;
    w.modeWord = 0x10001;
    AdvTextSettings().letterSpacing = c.spacing;
    t.Sys(kSysTextSpeed) = c.textSpeed;
    t.Sys(kSysAutoSpeed) = c.autoSpeed;
    AdvTextSetDuration(t.ctx, c.h);
    EXPECT_EQ(w.revealDuration, c.reveal) << c.h << " " << c.fontSize;
    EXPECT_EQ((w.modeWord & kPageAtOnce) != 0, c.atOnce);
    EXPECT_EQ(w.revealStart, t.kuv.now);
    AdvTextWaitBegin(t.ctx);
    EXPECT_EQ(w.revealDuration, c.autoWait) << c.h << " " << c.spacing;
    EXPECT_EQ(w.modeWord & 0xFFFFu, 0x2u);
  }
}

TEST(PageWait, AnOrdinaryPageRevealsWaitsForEnterAndPopsItsPoint) {
  PageScript t({"text none, none, \"Hello\", 200", "mov W1, 1"});
  t.Frame();
  EXPECT_EQ(t.Mode(), 0x10001u);
  EXPECT_EQ(t.ctx->cursor.count, 1u);
  EXPECT_TRUE(t.Traced(10, "text  Hello"));
  t.Frames(14);  // 224 ms: revealed, waiting
  EXPECT_EQ(t.Mode(), 0x10002u);
  t.Frames(3);
  EXPECT_EQ(t.W(1), 0);
  t.Press(kKeyEnter);
  EXPECT_EQ(t.Mode(), 0u);
  EXPECT_EQ(t.ctx->cursor.count, 0u);
  EXPECT_EQ(t.Traces("*action_clear_reserve()"), 1);
  t.Frame();
  EXPECT_EQ(t.W(1), 1);
}

TEST(PageWait, AClickOnAButtonIsNoAdvanceButEnterIs) {
  PageScript t({"text none, none, \"Hello\", 200"});
  t.kuv.table.KuvButtonHitTest = [](KuvHandle, int, int) { return 1; };
  t.ctx->buttons.groups[3].used = 1;
  t.ctx->buttons.groups[3].buttonSet = 0x55;
  t.Frame();
  t.Press(kKeyPrimary);
  EXPECT_EQ(t.Mode(), 0x10001u);  // the reveal goes on
  t.Frames(15);
  ASSERT_EQ(t.Mode(), 0x10002u);
  t.Press(kKeyPrimary);
  EXPECT_EQ(t.Mode(), 0x10002u);
  t.Press(kKeyEnter);
  EXPECT_EQ(t.Mode(), 0u);
}

TEST(PageWait, SkipPassesReadPagesOnlyUnlessCtrlIsHeld) {
  PageScript t({"text none, none, \"Hello\", 200", "mov W1, 1", "text none, none, \"Two\", 200", "mov W2, 1"});
  t.ctx->state.skipOn = 1;
  t.Frame();
  // Unread, skip-unread off: the script is told, and the page reveals.
  EXPECT_EQ(t.ctx->messages.slots[1].flag, 1);
  EXPECT_EQ(t.Mode(), 0x10001u);
  t.Frames(20);
  EXPECT_EQ(t.Mode(), 0x10002u);
  EXPECT_EQ(t.W(1), 0);
  t.kuv.keyOn = kKeyCtrl;
  t.Frame();
  EXPECT_EQ(t.Mode(), 0u);
  t.kuv.keyOn = 0;
  // A read page passes: revealed in its own frame, ended in the next.
  t.MarkRead(1);
  t.Frame();
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(t.Mode(), 0x10002u);
  t.Frame();
  EXPECT_EQ(t.Mode(), 0u);
}

TEST(PageWait, ClickThroughCompletesRevealAndWaitWithOneClick) {
  PageScript t({"text_set_click_through 1", "text none, none, \"Hello\", 5000"});
  t.Frame();
  EXPECT_EQ(AdvTextSettings().clickThrough, 1);
  ASSERT_EQ(t.Mode(), 0x10001u);
  t.Press(kKeyEnter);
  EXPECT_EQ(t.Mode(), 0u);
  EXPECT_EQ(t.ctx->cursor.count, 0u);
}

// Auto with a 5 s voice and a 2 s auto wait: an audible voice holds the
// page; a silent one does not.
TEST(PageWait, AutoWaitsForAnAudibleVoiceOnly) {
  for (bool audible : {true, false}) {
    PageScript t({"text none, none, \"Hello\", 1"});
    t.kuv.AddSound("VO_A0001.ogg", 5000);
    t.ctx->state.autoOn = 1;
    t.Sys(kSysAutoSpeed) = 300;  // 120 / 24 x 300 + 500 = 2000 ms
    SoundState& s = t.ctx->sound;
    s.masterVolume = s.voiceVolume = audible ? 10000 : 0;
    s.masterOn = s.voiceOn = 1;
    t.Frame();
    t.Frame();
    ASSERT_EQ(t.Mode(), 0x10002u);
    ASSERT_EQ(t.Window().revealDuration, 2000);
    ASSERT_EQ(AdvVoicePlay(t.ctx, 0, "VO_A0001", 0, 0, false), 2);
    const int frames = t.FramesUntilEnded(400);
    const int expected = audible ? 5000 / 16 : 2000 / 16;
    EXPECT_NEAR(frames, expected, 2) << audible;
  }
}

TEST(PageWait, VariantsEndAsTheirModeSays) {
  // text_w: the script goes on at once, clicks do not hurry the reveal, no
  // point is popped; text_n: the point is popped when revealed; text_h -2:
  // shown and ended in the first update.
  {
    PageScript t({"text_w none, none, \"Hello\", 300", "mov W1, 1", "wait_yield", "mov W2, 1"});
    t.Frame();
    EXPECT_EQ(t.Mode(), 0x20001u);
    EXPECT_EQ(t.W(1), 0);
    t.Frame();  // the script goes on in the next frame
    EXPECT_EQ(t.W(1), 1);
    t.Press(kKeyEnter);
    EXPECT_EQ(t.Mode(), 0x20001u);
    EXPECT_GE(t.FramesUntilEnded(40), 15);
    EXPECT_EQ(t.Traces("*action_clear_reserve()"), 0);
    EXPECT_EQ(t.ctx->cursor.count, 0u);
    // The latched click counts as the page's advance: no unclicked marks.
    EXPECT_FALSE(AdvClickLatchAutoIs());
  }
  {
    PageScript t({"text_w none, none, \"Hello\", 50"});
    EXPECT_GT(t.FramesUntilEnded(10), 1);
    EXPECT_TRUE(AdvClickLatchAutoIs());
  }
  {
    PageScript t({"text_n none, none, \"Hello\", 300", "mov W1, 1"});
    t.Frame();
    EXPECT_EQ(t.Mode(), 0x80001u);
    EXPECT_EQ(t.ctx->cursor.count, 1u);
    EXPECT_GE(t.FramesUntilEnded(40), 15);
    EXPECT_EQ(t.ctx->cursor.count, 0u);
    t.Frame();
    EXPECT_EQ(t.W(1), 1);
  }
  {
    PageScript t({"text_h none, none, \"Hello\", -2", "mov W1, 1"});
    t.Frame();
    EXPECT_EQ(t.Mode(), 0u);
    EXPECT_EQ(t.Window().durationArgument, -1);
    EXPECT_EQ(t.ctx->cursor.count, 0u);
    EXPECT_EQ(t.Traces("*action_clear_reserve()"), 1);
    t.Frame();
    EXPECT_EQ(t.W(1), 1);
  }
}

TEST(PageWait, AnAdvanceRequestEndsTheWaitInTheNextUpdate) {
  PageScript t({"text none, none, \"Hello\", 16"});
  t.Frames(3);
  ASSERT_EQ(t.Mode(), 0x10002u);
  ASSERT_EQ(AdvCommandTable().Find(CMD_text_request_advance)(t.ctx), 1);
  t.Frame();
  EXPECT_EQ(t.Mode(), 0u);
}

TEST(PageWait, TextSpeedZeroShowsTheWholePageInTheFirstUpdate) {
  PageScript t({"text none, none, \"Hello\", 0"}, 0);
  t.Frame();
  EXPECT_EQ(t.Mode(), 0x10002u);
}

TEST(PageWait, TheWaitCommandsRunThroughThePageHooks) {
  {
    // wait_click -1 after text_w: the page becomes a waiting one.
    PageScript t({"text_w none, none, \"Hello\", 100", "wait_click -1", "mov W1, 1"});
    t.Frames(2);
    EXPECT_EQ(t.Mode(), 0x1u);
    t.Frames(10);
    EXPECT_EQ(t.Mode(), 0x2u);
    EXPECT_EQ(t.W(1), 0);
    t.Press(kKeyEnter);
    EXPECT_EQ(t.Mode(), 0u);
    t.Frame();
    EXPECT_EQ(t.W(1), 1);
  }
  {
    // wait_click 500 ends through the page's timed wait.
    PageScript t({"text_set_letter_spacing -24", "text_wa none, none, \"Hi\"", "wait_click 500", "mov W1, 1"});
    t.Frames(2);
    EXPECT_EQ(t.Mode() & 0x6u, 0x6u);
    EXPECT_EQ(t.Window().waitLimit, 500);
    const int frames = t.FramesUntilEnded(100);
    EXPECT_NEAR(frames, 500 / 16, 2);
    t.Frame();
    EXPECT_EQ(t.W(1), 1);
  }
  {
    // wait_click_no_anim ends on an advance request.
    PageScript t({"wait_click_no_anim 100000", "mov W1, 1"});
    t.Frames(3);
    EXPECT_EQ(t.W(1), 0);
    AdvCommandTable().Find(CMD_text_request_advance)(t.ctx);
    t.Frames(2);
    EXPECT_EQ(t.W(1), 1);
  }
}

}  // namespace
