// System buttons: which entry an input event fires, the lock after it, and
// the three commands of their group.
#include "tests/program/message/button/button_fixture.h"

#include "program/message/button/system_buttons.h"

namespace {

// Global because the lambda that reads it becomes a plain function pointer and can't capture. It
// outlives a test, so the constructor below sets it back to 0.
uint32_t g_repeat = 0;

struct SystemWorld : ButtonWorld {
  SystemWorld() {
    g_repeat = 0;
    kuv.table.KuvInputGetKeyOnEx = [] { return g_repeat; };
  }
  // An empty name passes label 0, which still marks the entry as set. The command answers 1 even
  // for an entry it refuses, so this check doesn't prove that anything was bound.
  void Bind(int entry, const std::string& label, int repeat = 0) {
    ASSERT_EQ(Run(CMD_system_btn_set, {entry, label.empty() ? 0 : Label(label), repeat}), 1);
  }
  // One frame's input, then the update after the lock's expiry.
  int Fire(uint32_t push, uint32_t on = 0, int wheel = 0, uint32_t pull = 0, uint32_t ms = 16) {
    kuv.keyPush = push;
    kuv.keyOn = on;
    kuv.wheel = wheel;
    kuv.keyPull = pull;
    kuv.now += ms;
    ButtonSystem& b = ctx->buttons;
    if (b.lockLength != 0 && kuv.now - b.lockStart >= uint32_t(b.lockLength)) b.lockLength = 0;
    // Put back for each call, so the cursor tells what this frame did. The return list is not
    // emptied and grows with each entry that fires.
    ctx->cursor.pc = At("start");
    return AdvSystemButtonUpdate(ctx);
  }
};

constexpr uint32_t kEsc = 1u, kUp = 1u << 7, kShift = 1u << 1, kPrimary = 1u << 23, kSecondary = 1u << 24;

TEST(SystemButtons, TheFirstEntryWhoseEventHappenedIsTakenAndLocksFor50Ms) {
  SystemWorld w;
  w.Bind(1, "click_a");
  w.Bind(16, "click_b");
  w.ctx->textWindow.advanceRequest = 1;
  // Wheel -1 belongs to entry 1 and Esc to entry 16. Both happen in this frame, and the lower
  // entry wins while the other is dropped, not kept for later.
  EXPECT_EQ(w.Fire(kEsc, 0, -1), 1);
  EXPECT_EQ(w.ctx->cursor.pc, w.At("click_a"));
  EXPECT_EQ(w.Returns(), 1);
  EXPECT_EQ(w.Top()->type, uint32_t(kEntryButton));
  EXPECT_EQ(w.ctx->buttons.lockLength, 50);
  EXPECT_EQ(w.ctx->textWindow.advanceRequest, 0);
  EXPECT_EQ(w.Fire(kEsc, 0, 0, 0, 20), 0) << "locked";
  // 20 + 40 = 60 ms have passed since the lock began, so Esc now reaches entry 16.
  EXPECT_EQ(w.Fire(kEsc, 0, 0, 0, 40), 1);
  EXPECT_EQ(w.ctx->cursor.pc, w.At("click_b"));
}

TEST(SystemButtons, AnEntryWithoutLabelEndsTheScan) {
  SystemWorld w;
  w.Bind(2, "");
  w.Bind(21, "click_a");
  // Wheel 1 matches entry 2, which has no label. The scan stops there instead of going on to entry
  // 21, so an entry bound without a label blocks those after it.
  EXPECT_EQ(w.Fire(0, 0, 1), 0);
  EXPECT_EQ(w.Returns(), 0);
  EXPECT_EQ(w.Fire(0, 0, 0), 1) << "without the wheel entry 21 fires";
}

TEST(SystemButtons, AHeldKeySilencesAllButCursorKeys) {
  SystemWorld w;
  w.Bind(17, "click_a");
  w.Bind(16, "click_b");
  // Shift held down keeps the Esc push from firing, while the cursor key below fires even though
  // it is itself held.
  EXPECT_EQ(w.Fire(kEsc, kShift), 0);
  EXPECT_EQ(w.Fire(kUp, kUp), 1);
  EXPECT_EQ(w.ctx->cursor.pc, w.At("click_a"));
}

TEST(SystemButtons, ARepeatCountsOnlyWithTheRepeatFlagAndStaysUnderTheLock) {
  SystemWorld w;
  w.Bind(17, "click_a", 1);
  w.Bind(18, "click_b", 0);
  // Both keys report a repeat and neither a fresh push, so the repeat flag alone decides between
  // entries 17 and 18.
  g_repeat = kUp | 1u << 8;
  std::vector<int> fired;
  for (int frame = 0; frame < 12; ++frame)
    if (w.Fire(0, kUp | 1u << 8, 0, 0, 10)) {
      fired.push_back(frame);
      EXPECT_EQ(w.ctx->cursor.pc, w.At("click_a")) << "entry 18 has no repeat";
    }
  // Firing in frame 0 locks for 50 ms; frames 1 to 4 lie 10 to 40 ms later and are refused, and
  // frame 5, at exactly 50 ms, fires again.
  EXPECT_EQ(fired, (std::vector<int>{0, 5, 10})) << "every 50 ms at 10 ms a frame";
}

TEST(SystemButtons, InKeyReleaseModeEntries0And3FireOnTheRelease) {
  SystemWorld w;
  w.Bind(0, "click_a");
  w.Bind(3, "click_b");
  w.Bind(16, "hover_a");
  w.Run(CMD_btn_mode, {1});
  EXPECT_EQ(w.buttons.mode, 1);
  // Both buttons are pushed and nothing fires, since in this mode entries 3 and 0 wait for the
  // release. The steps of 100 ms outlast the 50 ms lock of the previous hit.
  EXPECT_EQ(w.Fire(kPrimary | kSecondary, 0, 0, 0, 100), 0);
  EXPECT_EQ(w.Fire(0, 0, 0, kPrimary, 100), 1);
  EXPECT_EQ(w.ctx->cursor.pc, w.At("click_b"));
  EXPECT_EQ(w.Fire(0, 0, 0, kSecondary, 100), 1);
  EXPECT_EQ(w.ctx->cursor.pc, w.At("click_a"));
  EXPECT_EQ(w.Fire(kEsc, 0, 0, 0, 100), 1) << "other entries still react to pushes";
  EXPECT_EQ(w.ctx->cursor.pc, w.At("hover_a"));
}

TEST(SystemButtons, TheCommandsKeepToTheTable) {
  SystemWorld w;
  w.Bind(5, "click_a", 1);
  const SystemButtonEntry& e = w.ctx->systemButtons.entries[5];
  EXPECT_EQ(e.set, 1);
  EXPECT_EQ(e.enabled, 1);
  // The repeat argument 1 is stored as a mask with all bits set.
  EXPECT_EQ(e.repeatMask, 0xFFFFFFFFu);
  EXPECT_EQ(e.label, w.image.labelOffsets.at("click_a"));
  // 0xFFFF addresses the whole table for enable and release; btn set refuses it, as the loop below
  // shows.
  w.Run(CMD_system_btn_enable, {0xFFFF, 0});
  EXPECT_EQ(e.enabled, 0);
  EXPECT_EQ(w.Fire(1u << 12), 0) << "F2 with entry 5 disabled";
  w.Run(CMD_system_btn_release, {5});
  EXPECT_EQ(e.set, 0);
  EXPECT_EQ(e.label, 0u);
  EXPECT_EQ(e.repeatMask, 0xFFFFFFFFu) << "the repeat mask stays";
  // Entries outside the table are refused; set has no "all".
  const SystemButtonTable before = w.ctx->systemButtons;
  for (int entry : {40, -1, 0xFFFF}) {
    // For enable and release 0xFFFF would mean the whole table, so in that round they get 32 and
    // 33, which lie just outside it. Refused entries still answer 1, and the final comparison
    // shows that the table did not change.
    w.Bind(entry, "click_a");
    EXPECT_EQ(w.Run(CMD_system_btn_enable, {entry == 0xFFFF ? 32 : entry, 1}), 1);
    EXPECT_EQ(w.Run(CMD_system_btn_release, {entry == 0xFFFF ? 33 : entry}), 1);
  }
  EXPECT_EQ(std::memcmp(&before, &w.ctx->systemButtons, sizeof before), 0);
}

}  // namespace
