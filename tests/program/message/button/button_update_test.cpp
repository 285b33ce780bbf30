// The per-frame processing of the button groups over scripted reactions of
// the platform's button sets and the double's clock.
#include "tests/program/message/button/button_fixture.h"

#include "program/engine/run/main_task.h"

namespace {

// A click is a result sprite in the reaction. The old pc goes on the return list, so the label's
// ret comes back to where the script was, and the pending text advance is cleared so the same
// click doesn't serve twice.
TEST(ButtonUpdate, AClickJumpsWithAButtonEntryAndLocksInputFor100Ms) {
  ButtonWorld w;
  w.Init(0);
  w.Set(0, 5, "BTN_A", "click_a");
  const uint32_t pc = w.ctx->cursor.pc;
  w.ctx->textWindow.advanceRequest = 1;
  w.Answer(0, w.Sprite(0, 5), w.Sprite(0, 5));
  EXPECT_EQ(w.Frame(), 1);
  EXPECT_EQ(w.ctx->cursor.pc, w.At("click_a"));
  ASSERT_EQ(w.Returns(), 1);
  EXPECT_EQ(w.Top()->value, pc);
  EXPECT_EQ(w.Top()->type, uint32_t(kEntryButton));
  EXPECT_EQ(w.Group(0).lastClicked, 5);
  EXPECT_EQ(w.ctx->buttons.lockLength, 100);
  EXPECT_EQ(w.ctx->textWindow.advanceRequest, 0);
}

// A button without a click label still uses up the click: the update answers 1 and clears the text
// advance, but nothing is jumped to and the hover stays.
TEST(ButtonUpdate, AClickWithoutLabelIsDroppedButStillCounts) {
  ButtonWorld w;
  w.Init(0);
  w.Set(0, 1, "BTN_A", "", "hover_a", "leave_a");
  w.Answer(0, 0, w.Sprite(0, 1));
  w.Frame();  // the hover
  ASSERT_TRUE(AdvButtonHoveredIs(w.Group(0)));
  // The hover above moved the cursor to hover_a; it is put back so that any jump made by the click
  // would show.
  w.ctx->cursor.pc = w.At("start");
  // Lets the 50 ms hover lock run out. Without this step the click would meet the lock and the
  // test would not reach the case it is about.
  w.kuv.now += 100;
  w.ctx->textWindow.advanceRequest = 1;
  const int before = w.Returns();
  w.Answer(0, w.Sprite(0, 1), w.Sprite(0, 1));
  EXPECT_EQ(w.Frame(), 1);
  EXPECT_EQ(w.ctx->cursor.pc, w.At("start")) << "no jump, no leave";
  EXPECT_EQ(w.Returns(), before);
  EXPECT_TRUE(AdvButtonHoveredIs(w.Group(0)));
  EXPECT_EQ(w.ctx->textWindow.advanceRequest, 0);
}

TEST(ButtonUpdate, WhileTheClickSoundPlaysInputIsClearedAndTheJumpComesWhenItEnds) {
  ButtonWorld w;
  w.Init(0);
  w.Set(0, 2, "BTN_A", "click_a");
  const uint32_t pc = w.ctx->cursor.pc;
  // Pressed is set while the result is still 0, which is how the set reports a click whose sound
  // has not ended. The update answers 1 and clears the input in each such frame.
  w.Answer(0, 0, w.Sprite(0, 2), w.Sprite(0, 2));
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(w.Frame(), 1);
    EXPECT_EQ(w.buttons.inputClears, frame + 1);
    EXPECT_EQ(w.ctx->cursor.pc, pc);
  }
  w.Answer(0, w.Sprite(0, 2), w.Sprite(0, 2));
  EXPECT_EQ(w.Frame(), 1);
  EXPECT_EQ(w.ctx->cursor.pc, w.At("click_a"));
  // Still 3: the frame that makes the jump does not clear the input again.
  EXPECT_EQ(w.buttons.inputClears, 3);
}

// A hover answers 0 although it jumps, and unlike a click it pushes a plain gosub entry. Its lock
// is shared by the groups, so a click in group 1 has to wait for it.
TEST(ButtonUpdate, AHoverLocksEveryGroupFor50MsUnlessSkipping) {
  for (bool skipping : {false, true}) {
    ButtonWorld w;
    w.Init(0);
    w.Init(1);
    w.Set(0, 0, "BTN_A", "click_a", "hover_a");
    w.Set(1, 0, "BTN_B", "click_b");
    w.ctx->state.skipOn = skipping ? 1 : 0;
    w.Answer(0, 0, w.Sprite(0, 0));
    EXPECT_EQ(w.Frame(), 0);
    EXPECT_EQ(w.ctx->cursor.pc, w.At("hover_a"));
    EXPECT_EQ(w.Top()->type, uint32_t(kEntryGosub));
    EXPECT_EQ(w.Group(0).lastHovered, 0);
    // Group 1's click waits for the lock.
    w.Answer(1, w.Sprite(1, 0), w.Sprite(1, 0));
    // With the lock, the three frames come 20, 40 and 60 ms after the hover, so the click passes
    // in the third. While skipping, no lock is set and it passes at once.
    EXPECT_EQ(w.Frame(20), skipping ? 1 : 0) << skipping;
    if (!skipping) {
      EXPECT_EQ(w.Frame(20), 0);
      EXPECT_EQ(w.Frame(20), 1) << "50 ms have passed";
    }
    EXPECT_EQ(w.ctx->cursor.pc, w.At("click_b"));
  }
}

TEST(ButtonUpdate, FromAStraightOntoBRunsTheLeaveOfAThenTheHoverOfBNextFrame) {
  ButtonWorld w;
  w.Init(0);
  w.Set(0, 3, "BTN_A", "click_a", "hover_a", "leave_a");
  w.Set(0, 4, "BTN_B", "click_b", "hover_b", "leave_b");
  w.ctx->state.skipOn = 1;  // no hover locks in between
  w.Answer(0, 0, w.Sprite(0, 3));
  w.Frame();
  EXPECT_EQ(w.ctx->cursor.pc, w.At("hover_a"));
  // The reaction names B while A is still the hovered button. This frame just ends A's hover, and
  // the next one, with the same answer, begins B's.
  w.Answer(0, 0, w.Sprite(0, 4));
  w.Frame();
  EXPECT_EQ(w.ctx->cursor.pc, w.At("leave_a"));
  EXPECT_EQ(w.Group(0).lastLeft, 3);
  EXPECT_FALSE(AdvButtonHoveredIs(w.Group(0)));
  w.Frame();
  EXPECT_EQ(w.ctx->cursor.pc, w.At("hover_b"));
  EXPECT_EQ(w.Group(0).hovered, 4);
  // Off every button: B's leave.
  w.Answer(0, 0, 0);
  w.Frame();
  EXPECT_EQ(w.ctx->cursor.pc, w.At("leave_b"));
  // Hover and leave of both buttons pushed one entry each, and no label is run here, so none is
  // taken off again.
  EXPECT_EQ(w.Returns(), 4);
}

// A hover needs a hover label and an enabled button; a leave label alone does not start one.
TEST(ButtonUpdate, AButtonWithoutHoverLabelNeverHoversAndADisabledOneNeitherHoversNorClicks) {
  ButtonWorld w;
  w.Init(0);
  w.Set(0, 0, "BTN_A", "click_a", "", "leave_a");
  w.Set(0, 1, "BTN_B", "click_b", "hover_b");
  ASSERT_EQ(w.Run(CMD_btn_enable, {0, 1, 0}), 1);
  const uint32_t pc = w.ctx->cursor.pc;
  for (int i : {0, 1}) {
    w.Answer(0, 0, w.Sprite(0, i));
    w.Frame();
    EXPECT_FALSE(AdvButtonHoveredIs(w.Group(0)));
  }
  w.Answer(0, w.Sprite(0, 1), w.Sprite(0, 1));
  // The update answers 1 for the disabled button too, so the click is used up even though the
  // script stays where it was.
  EXPECT_EQ(w.Frame(), 1);
  EXPECT_EQ(w.ctx->cursor.pc, pc);
}

TEST(ButtonUpdate, AGroupLockedWithoutTimeIsSilentUntilUnlockedAndATimedOneExpires) {
  ButtonWorld w;
  w.Init(0);
  w.Set(0, 0, "BTN_A", "click_a");
  w.Answer(0, w.Sprite(0, 0), w.Sprite(0, 0));
  // A time of 0 locks without an end, so the five frames of 10 seconds below change nothing. The
  // count of 0 shows that the set of a locked group is not even asked.
  ASSERT_EQ(w.Run(CMD_btn_lock, {0, 0}), 1);
  w.Run(CMD_btn_is_lock, {0});
  EXPECT_EQ(w.Result(), 1);
  for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(w.Frame(10000), 0);
  EXPECT_EQ(w.SetOf(0).reactionCalls, 0);
  w.Run(CMD_btn_unlock, {0});
  EXPECT_EQ(w.Frame(), 1);

  w.Run(CMD_btn_lock, {0, 100});
  // The click just before left its own 100 ms lock on all groups. It is removed so that the frames
  // below measure the lock of group 0 alone.
  w.ctx->buttons.lockLength = 0;
  EXPECT_EQ(w.Frame(50), 0);
  // 100 ms are reached here, which unlocks the group but still answers 0; the click goes through
  // in the frame after.
  EXPECT_EQ(w.Frame(50), 0) << "the lock ends in this frame; the group waits one more";
  EXPECT_EQ(w.Group(0).locked, 0);
  EXPECT_EQ(w.Frame(), 1);
}

// Group 0 jumps to click_a and pushes the old pc; group 1 then jumps to click_b and pushes
// click_a. So click_b runs first, its ret leads to click_a, and that one's ret leads back to the
// script. The lock set by the first click does not stop the second within the frame.
TEST(ButtonUpdate, TwoGroupsFiringInOneFrameRunAsAChainTheLastFirst) {
  ButtonWorld w;
  w.Init(0);
  w.Init(1);
  w.Set(0, 0, "BTN_A", "click_a");
  w.Set(1, 0, "BTN_B", "click_b");
  const uint32_t pc = w.ctx->cursor.pc;
  w.Answer(0, w.Sprite(0, 0), w.Sprite(0, 0));
  w.Answer(1, w.Sprite(1, 0), w.Sprite(1, 0));
  EXPECT_EQ(w.Frame(), 1);
  EXPECT_EQ(w.ctx->cursor.pc, w.At("click_b"));
  ASSERT_EQ(w.Returns(), 2);
  EXPECT_EQ(AdvDataEntryGet(w.ctx, kListReturn, 0)->value, w.At("click_a"));
  EXPECT_EQ(AdvDataEntryGet(w.ctx, kListReturn, 1)->value, pc);
}

TEST(ButtonUpdate, RunSkipKeepsTheSchedulerAwayFromEveryButton) {
  ButtonWorld w;
  w.Init(0);
  w.Set(0, 0, "BTN_A", "click_a");
  // Entry 21 needs no input to fire, so an empty return list after the scheduler ran shows that
  // system buttons were held back as well.
  w.ctx->systemButtons.entries[21] = SystemButtonEntry{1, 1, 0, w.image.labelOffsets.at("click_b")};
  w.Answer(0, w.Sprite(0, 0), w.Sprite(0, 0));
  w.Run(CMD_btn_run_skip, {1});
  AdvScheduler(w.ctx);
  EXPECT_EQ(w.SetOf(0).reactionCalls, 0);
  EXPECT_EQ(w.Returns(), 0);
  // The reset clears the switch but keeps the lock and the mode.
  w.ctx->buttons.keyReleaseMode = 1;
  AdvButtonReleaseAll(w.ctx);
  EXPECT_EQ(w.ctx->buttons.runSkip, 0);
  EXPECT_EQ(w.ctx->buttons.keyReleaseMode, 1);
  EXPECT_EQ(w.Group(0).used, 0);
  EXPECT_EQ(w.Group(0).styles[0], -1);
}

}  // namespace
