// Choice blocks run by the real step loop over the platform double: the
// reading of a block, the wait with mouse, keys and clock, the decision and
// its hooks, the commands around it and the snapshot block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/clock.h"
#include "host/format.h"
#include "host/sjis.h"
#include "program/engine/vm/command_list.h"
#include "program/engine/vm/script_thread.h"
#include "tests/program/message/select/select_fixture.h"

namespace {

constexpr uint32_t kSpace = 1u << 1, kUp = 1u << 7, kDown = 1u << 8, kPrimary = 1u << 23;

// Runs a command with its arguments in pop order.
int Command(GameContext* ctx, uint32_t code, std::vector<int32_t> args) {
  for (auto it = args.rbegin(); it != args.rend(); ++it) AdvArgPush(ctx, *it);
  return AdvCommandTable().Find(code)(ctx);
}

// Three items made of four selects (one not shown); W20 collects the hooks
// and the item label as decimal digits: hover 1, leave 2, decide 3, item 4.
constexpr const char* kBlock = R"(
.file CHOICE
@start:
  select_init file(CHOICE), 0x102030, 0x405060, 0x708090
  select_set_process @hover, @leave, @decide
  mov W20, 0
@choice:
  select_begin 1
  select "Yes", @yes, 100, 200, 3, 0
  select "Hidden", @no, 0, 0, 0, 0
  select "No", @no, 100, 300, 3, 1
  select "Off", @no, 100, 400, 1, 0
@wait:
  end_select
@yes:
  imul W20, 10
  add W20, 4
  get_select_push_key -> W21
  end
@no:
  imul W20, 10
  add W20, 5
  get_select_push_key -> W21
  end
@hover:
  imul W20, 10
  add W20, 1
  get_select_on_key -> W23
  get_select_push_key -> W24
  get_select_pull_key -> W25
  ret
@leave:
  imul W20, 10
  add W20, 2
  ret
@decide:
  imul W20, 10
  add W20, 3
  ret
)";

TEST(ChoiceBlock, ReadsItsSelectsCentresTheCaptionsAndWaitsOnEndSelect) {
  ChoiceWorld w(kBlock);
  w.Frame();
  SelectState& s = w.S();
  ASSERT_EQ(s.count, 3) << "the select without its shown bit takes no slot";
  EXPECT_EQ(s.visible, 1);
  EXPECT_EQ(s.focus, -1);
  EXPECT_EQ(s.state, 0u);
  EXPECT_EQ(w.ctx->cursor.pc, w.At("wait"));
  EXPECT_EQ(w.ctx->save.scriptPoint, w.At("choice") + 8) << "the save point is the select_begin call";
  EXPECT_EQ(w.ctx->messages.slots[2].flag, 1);
  EXPECT_EQ(w.ctx->messages.slots[2].parameter, 0);
  EXPECT_EQ(s.normalColor, 0xFF102030u);
  EXPECT_EQ(s.spareColor, 0xFF708090u);
  EXPECT_STREQ(s.texts[1], "No");
  EXPECT_EQ(s.labels[1], w.At("no") - kCodeBase);
  EXPECT_EQ(s.backgrounds[3], 0u);

  // Background at (x, y) in its row; caption centred on it, shifts rounding
  // down: "Yes" is 24 x 16 on 200 x 40.
  EXPECT_EQ(w.Background(0).info.x, 100.0f);
  EXPECT_EQ(w.Background(0).info.y, 200.0f);
  EXPECT_EQ(w.Caption(0).info.x, 188.0f);
  EXPECT_EQ(w.Caption(0).info.y, 212.0f);
  EXPECT_EQ(ChoiceWorld::LastRow(w.Background(1)), "0 1");
  EXPECT_EQ(w.Background(0).info.visible, 1);
  EXPECT_EQ(w.Caption(2).info.visible, 1);
  EXPECT_EQ(w.Background(0).info.colour, 0xFF102030u);
  EXPECT_EQ(w.Caption(0).info.colour, 0xFF102030u) << "end_select gives an item not under the mouse its colour";
  EXPECT_EQ(w.Background(2).info.colour, 0x7F102030u) << "a disabled item is dimmed";
  EXPECT_EQ(w.Caption(2).info.colour, 0x7FFFFFFFu);
  EXPECT_EQ(w.Traced(10, "select[0] Yes, 100, 200"), 1);
  EXPECT_EQ(w.Traced(10, "select[1] No, 100, 300"), 1);
  EXPECT_EQ(w.Traced(10, "select_init CHOICE, 102030, 405060, 708090"), 1);

  // It waits: end_select runs again every frame without a decision.
  for (int i = 0; i < 3; ++i) w.Frame();
  EXPECT_EQ(w.ctx->cursor.pc, w.At("wait"));
  EXPECT_EQ(w.W(20), 0);
  EXPECT_EQ(w.ctx->systemButtons.entries[3].enabled, 0) << "the choice's own keys fire no system button";
}

TEST(ChoiceBlock, MovingFromItemToItemInOneFrameRunsTheLeaveHookFirst) {
  ChoiceWorld w(kBlock);
  w.Frame();
  w.Hover(0);
  w.Frame();  // the hover hook is called
  w.Frame();  // and runs
  EXPECT_EQ(w.W(20), 1);
  EXPECT_EQ(w.W(23), 0) << "get_select_on_key: the item under the mouse";
  EXPECT_EQ(w.W(24), -1) << "get_select_push_key while waiting";
  EXPECT_EQ(w.Background(0).info.colour, 0xFF405060u);
  EXPECT_EQ(w.Caption(0).info.colour, 0xFF405060u);
  EXPECT_EQ(ChoiceWorld::LastRow(w.Background(0)), "0 1");
  w.Hover(1);
  w.Frame();
  w.Frame();
  EXPECT_EQ(w.W(20), 121) << "leave (2) ran before the hover (1) of the same frame";
  EXPECT_EQ(w.W(23), 1);
  EXPECT_EQ(w.W(25), 0) << "get_select_pull_key: the item of the frame before";
  EXPECT_EQ(w.Background(0).info.colour, 0xFF102030u);
  EXPECT_EQ(ChoiceWorld::LastRow(w.Background(0)), "0 0");
  EXPECT_EQ(w.ctx->cursor.pc, w.At("wait"));
}

TEST(ChoiceBlock, DecidingAHoveredItemRunsLeaveThenDecideThenTheItemLabel) {
  ChoiceWorld w(kBlock);
  w.Frame();
  w.Hover(0);
  w.Frame();
  w.Frame();
  const KuvHandle bg = w.S().backgrounds[0];
  // With Alt held the click is no advance input, so the skip word is 0.
  w.kuv.keyOn = kKeyBitAlt;
  w.Frame(kSpace);
  EXPECT_EQ(w.S().backgrounds[0], 0u) << "the items are released at the decision";
  EXPECT_EQ(w.Sprite(bg), nullptr);
  EXPECT_EQ(w.ctx->buttons.lockLength, 100) << "button input locked for 100 ms";
  EXPECT_EQ(w.ctx->systemButtons.entries[17].enabled, 1);
  EXPECT_EQ(w.ctx->messages.slots[2].parameter, 1);
  EXPECT_EQ(w.platform.inputClears, 1);
  EXPECT_EQ(w.Traced(16, "SELECT[Yes]"), 1);
  w.Frame();
  EXPECT_EQ(w.W(20), 1234);
  EXPECT_EQ(w.W(21), 0) << "get_select_push_key after the decision: the decided item";
  EXPECT_EQ(w.S().visible, 1);
  EXPECT_EQ(w.S().count, 3);
}

TEST(ChoiceBlock, ADisabledItemNeverReactsAndADecisionInSkipSetsNoLock) {
  ChoiceWorld w(kBlock);
  w.Frame();
  w.Hover(2);
  for (int i = 0; i < 3; ++i) w.Frame(kPrimary);
  EXPECT_EQ(w.ctx->cursor.pc, w.At("wait"));
  EXPECT_EQ(w.W(20), 0);
  EXPECT_EQ(w.S().state, 0u);
  EXPECT_EQ(w.Background(2).info.colour, 0x7F102030u);
  EXPECT_EQ(w.Caption(2).info.colour, 0x7FFFFFFFu);

  w.ctx->state.skipOn = 1;
  w.kuv.keyOn = kKeyBitAlt;
  w.Hover(1);
  w.Frame(kPrimary);
  EXPECT_EQ(w.ctx->buttons.lockLength, 0) << "no 100 ms lock while the skip word is set";
  w.Frame();
  EXPECT_EQ(w.W(20), 35) << "decided in the frame it was reached: the decide hook, then the item";
}

TEST(ChoiceBlock, AClickReportedAsAnAdvanceSetsNoLock) {
  ChoiceWorld w(kBlock);
  w.Frame();
  w.Hover(0);
  w.Frame(kPrimary);
  EXPECT_EQ(w.S().state, 0x201u);
  EXPECT_EQ(w.ctx->buttons.lockLength, 0);
}

TEST(ChoiceBlock, UpAndDownMoveTheFocusAndTheCursorOntoAnItem) {
  ChoiceWorld w(kBlock);
  w.Frame();
  w.Frame(kUp);
  EXPECT_EQ(w.S().focus, 0) << "Up from -1";
  ASSERT_EQ(w.platform.cursorMoves.size(), 1u);
  EXPECT_EQ(w.platform.cursorMoves[0], std::make_pair(200, 220));
  w.Frame(kDown);
  w.Frame(kDown);
  EXPECT_EQ(w.S().focus, 2) << "the focus ignores the enabled flag";
  w.Frame(kDown);
  EXPECT_EQ(w.S().focus, 2) << "Down on the last item stays";
  w.Frame(kUp | kDown);
  EXPECT_EQ(w.S().focus, 1) << "Up wins";
  EXPECT_EQ(w.platform.cursorMoves.back(), std::make_pair(200, 320));
  w.Frame(kSpace);
  w.Frame();
  EXPECT_EQ(w.W(20), 35) << "the cursor is on item 1, decided in the frame it was reached";
}

TEST(ChoiceBlock, RowLockShowsRowsZeroAndOneWhateverTheItemsRows) {
  ChoiceWorld w(kBlock);
  w.Frame();
  ASSERT_EQ(Command(w.ctx, CMD_select_set_offset, {0, 2}), 1);
  EXPECT_EQ(w.S().rows[0], 6);
  w.Frame();
  EXPECT_EQ(ChoiceWorld::LastRow(w.Background(0)), "0 6");
  w.S().rowLock = 1;
  w.Frame();
  EXPECT_EQ(ChoiceWorld::LastRow(w.Background(0)), "0 0");
  EXPECT_EQ(ChoiceWorld::LastRow(w.Background(1)), "0 0");
  w.Hover(1);
  w.Frame();
  EXPECT_EQ(ChoiceWorld::LastRow(w.Background(1)), "0 1");
  w.S().rowLock = 0;
  w.Frame();
  EXPECT_EQ(ChoiceWorld::LastRow(w.Background(1)), "0 2") << "its own row 1, hovered";
}

TEST(ChoiceBlock, InKeyReleaseModeTheReleaseDecides) {
  ChoiceWorld w(kBlock);
  w.Frame();
  w.ctx->buttons.keyReleaseMode = 1;
  w.Hover(0);
  w.Frame(kPrimary);
  EXPECT_EQ(w.S().state, 1u) << "the push does not decide";
  w.Frame();
  w.Frame(0, kPrimary);
  EXPECT_EQ(w.S().state & kChoiceDecided, kChoiceDecided);
  w.Frame();
  EXPECT_EQ(w.W(20), 1234);
}

TEST(ChoiceBlock, ABlockWithoutShownItemsTracesEveryFrameAndWaits) {
  ChoiceWorld w(R"(
.file CHOICE
@start:
  select_init file(CHOICE), 0, 0, 0
  select_begin 0
  select "A", @start, 0, 0, 2, 0
  select "B", @start, 0, 0, 0, 0
@wait:
  end_select
)");
  w.Frame();
  EXPECT_EQ(w.S().count, 0);
  w.Frame();
  w.Frame();
  const std::string line =
      host::Format(SJ("[%d]意味のないend_select命令が呼び出されました。").c_str(), int(w.At("wait")));
  EXPECT_EQ(w.Traced(0, line), 3);
  EXPECT_EQ(w.ctx->cursor.pc, w.At("wait"));
}

std::string Selects(int n) {
  std::string s = ".file CHOICE\n@start:\n  select_init file(CHOICE), 0, 0, 0\n  select_begin 0\n";
  for (int i = 0; i < n; ++i)
    s += "  select \"" + std::to_string(i) + "\", @start, 0, " + std::to_string(40 * i) + ", 3, 0\n";
  return s + "@wait:\n  end_select\n";
}

TEST(ChoiceBlock, SixteenSelectsAreABlockAndASeventeenthIsTooMany) {
  {
    ChoiceWorld w(Selects(16));
    w.Frame();
    EXPECT_EQ(w.S().count, 16);
    EXPECT_EQ(w.ctx->cursor.pc, w.At("wait"));
  }
  ChoiceWorld w(Selects(17));
  w.Frame();
  EXPECT_EQ(w.S().count, 0);
  EXPECT_EQ(w.kuv.TraceTexts(0).size() >= 1, true);
  bool tooMany = false;
  for (const std::string& t : w.kuv.TraceTexts(0))
    tooMany |= t.find(SJ("select命令が多すぎます。")) != std::string::npos;
  EXPECT_TRUE(tooMany);
}

// Blocks that end the reading with the format trace, count 0 and result 0;
// what follows the refusal runs as the script's own instructions.
std::string Framed(const std::string& between, bool endSelect = true) {
  return ".file CHOICE\n@start:\n  gosub @block\n  end\n@block:\n  select_init file(CHOICE), 0, 0, 0\n"
         "  select_begin 0\n  select \"A\", @start, 0, 0, 3, 0\n" +
         between + (endSelect ? "  select \"B\", @start, 0, 40, 3, 0\n  end_select\n" : "");
}

TEST(ChoiceBlock, AMalformedBlockEndsTheReadingWithTheFormatTrace) {
  const struct {
    const char* name;
    std::string source;
  } cases[] = {
      // 5 instructions a pass, 1000 passes: past the budget, never a call.
      {"a loop that jumps back between two calls",
       Framed("  mov W1, 0\n@again:\n  add W1, 1\n  mov W2, W1\n  lt W2, 1000\n  jz @out, W2\n  jmp @again\n@out:\n")},
      {"a ret", Framed("  ret\n")},
      {"a reset", Framed("  reset\n")},
      {"an end", Framed("  end\n")},
      {"another command", Framed("  select_lock 1\n")},
      {"a word of no opcode", Framed("  .word 0x00120000\n")},
      {"the end of the image", Framed("", false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChoiceWorld w(c.source);
    w.Frame();
    EXPECT_EQ(w.S().count, 0);
    int format = 0;
    for (const std::string& t : w.kuv.TraceTexts(0))
      format += t.find(SJ("select命令の形式に誤りがあります。")) != std::string::npos;
    EXPECT_EQ(format, 1);
    EXPECT_EQ(w.Sprite(w.S().backgrounds[0]) != nullptr, w.S().backgrounds[0] != 0);
  }
}

TEST(ChoiceBlock, TheSnapshotBlockIsSevenWordsAndALoadRunsTheBlockAgain) {
  ChoiceWorld w(kBlock);
  w.Frame();
  SelectState& s = w.S();
  s.imageName = 0x11;
  s.hoverLabel = 0x55;
  s.leaveLabel = 0x66;
  s.decideLabel = 0x77;
  uint8_t bytes[28] = {};
  host::ByteCursor out = host::ByteCursor::Writer(bytes, sizeof bytes);
  AdvSelectSave(w.ctx, out);
  const uint32_t expected[7] = {0x11, 0xFF102030u, 0xFF405060u, 0xFF708090u, 0x55, 0x66, 0x77};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(host::LoadLe32(bytes + 4 * i), expected[i]) << i;
  EXPECT_EQ(out.position(), 28u);

  // A buffer with room for three words keeps three and traces the rest.
  uint8_t shortBytes[12] = {};
  host::ByteCursor tight = host::ByteCursor::Writer(shortBytes, sizeof shortBytes);
  w.kuv.traces.clear();
  AdvSelectSave(w.ctx, tight);
  EXPECT_EQ(tight.position(), 12u);
  EXPECT_EQ(w.Traced(0, "save buffer over"), 4);

  SelectState back{};
  std::swap(back, s);
  host::ByteCursor in = host::ByteCursor::Reader(bytes, sizeof bytes);
  AdvSelectLoad(w.ctx, in);
  EXPECT_EQ(s.hoverLabel, 0x55u);
  EXPECT_EQ(s.decideLabel, 0x77u);
  EXPECT_EQ(s.count, 0);
  std::swap(back, s);
  host::ByteCursor check = host::ByteCursor::Reader(bytes, 27);
  EXPECT_FALSE(AdvSelectCheck(w.ctx, check));
}

TEST(ChoiceBlock, AfterALoadTheBlockIsBuiltAgainFromSelectBegin) {
  ChoiceWorld w(kBlock);
  w.Frame();
  ASSERT_EQ(w.S().count, 3);
  const KuvHandle old = w.S().backgrounds[0];
  AdvLoadResume(w.ctx);
  EXPECT_EQ(w.S().count, 0) << "the items are not saved";
  EXPECT_EQ(w.Sprite(old), nullptr) << "the reset released them";
  EXPECT_EQ(w.S().normalColor, 0xFF102030u) << "the colours are";
  EXPECT_EQ(w.ctx->cursor.pc, w.At("choice") + 8);
  w.Frame();
  EXPECT_EQ(w.S().count, 3);
  EXPECT_EQ(w.ctx->cursor.pc, w.At("wait"));
  EXPECT_EQ(w.ctx->vars.argIndex, 0) << "the window flag was popped once";
}

TEST(ChoiceBlock, AFastForwardEndsAtTheBlockWhichIsBuiltOnTheNextStep) {
  for (bool history : {false, true}) {
    SCOPED_TRACE(history ? "history skip" : "scene skip");
    ChoiceWorld w(kBlock);
    if (history) {
      w.ctx->state.historySkip = 1;
      w.ctx->state.historySkipTarget = 0x7777;
      w.ctx->save.scriptPoint = 0x1234;  // the point saved before the block
    } else {
      w.ctx->state.sceneSkip = 1;
    }
    w.Frame();
    EXPECT_EQ(w.ctx->state.sceneSkip, 0);
    EXPECT_EQ(w.ctx->state.historySkip, 0);
    if (history)
      EXPECT_EQ(w.Traced(0, "cancel history skip select\n pont=7777 save=1234"), 1);
    else
      EXPECT_EQ(w.Traced(10, "cancel scene skip select\n"), 1);
    EXPECT_EQ(w.S().count, 0);
    EXPECT_EQ(w.ctx->cursor.pc, w.At("choice") + 8) << "resumed from the save point at select_begin";
    w.Frame();
    EXPECT_EQ(w.S().count, 3);
    EXPECT_EQ(w.ctx->cursor.pc, w.At("wait"));
  }
}

TEST(ChoiceBlock, TheSceneSkipEndingAtTheBlockTracesHowLongItRan) {
  // The script's own sleep moves the test clock between the skip's start
  // and the block.
  std::string source = kBlock;
  source.replace(source.find("@choice:"), 8, "  scene_skip 5\n  sleep 250\n@choice:");
  ChoiceWorld w(source);
  host::SetTestClock(5000);
  w.Frame();
  host::ClearTestClock();
  EXPECT_EQ(w.Traced(10, "cancel scene skip select\n"), 1);
  EXPECT_EQ(w.Traced(0, "  scene skip time = 250 ms"), 1);
  EXPECT_EQ(w.ctx->state.sceneSkip, 0);
}

TEST(ChoiceBlock, HidingTheWindowHidesTheItemsUntilItIsShownAgain) {
  ChoiceWorld w(kBlock);
  w.Frame();
  CommandHandler hide = AdvCommandTable().Find(CMD_text_hide), show = AdvCommandTable().Find(CMD_text_show);
  AdvArgPush(w.ctx, 0);
  EXPECT_EQ(show(w.ctx), 0) << "text_show needs the window";
  EXPECT_EQ(w.Traced(0, "text initialize error : _text_show"), 1);
  AdvArgPush(w.ctx, 0);
  EXPECT_EQ(hide(w.ctx), 1);
  EXPECT_EQ(w.S().visible, 1) << "without a window text_hide does nothing";

  w.ctx->textWindow.initialised = 1;
  AdvArgPush(w.ctx, 1);
  w.ctx->cursor.stop = 0;
  EXPECT_EQ(hide(w.ctx), 1);
  EXPECT_EQ(w.ctx->cursor.stop, 1u) << "a non-zero flag stops the script";
  EXPECT_EQ(w.S().visible, 0);
  EXPECT_EQ(w.Background(0).info.colour, 0u);
  EXPECT_EQ(w.Caption(2).info.colour, 0u);
  w.Hover(0);
  w.Frame(kSpace);
  EXPECT_EQ(w.ctx->cursor.pc, w.At("wait")) << "a hidden block does not react";
  EXPECT_EQ(w.S().state, 0u);

  AdvArgPush(w.ctx, 0);
  EXPECT_EQ(show(w.ctx), 1);
  EXPECT_EQ(w.S().visible, 1);
  EXPECT_EQ(w.Background(0).info.colour, 0xFF102030u);
  EXPECT_EQ(w.Caption(0).info.colour, 0xFFFFFFFFu);
  EXPECT_EQ(w.Background(2).info.colour, 0x7F102030u);
  EXPECT_EQ(w.Caption(2).info.colour, 0x7FFFFFFFu);

  w.ctx->state.sceneSkip = 1;
  AdvArgPush(w.ctx, 0);
  EXPECT_EQ(hide(w.ctx), 1);
  EXPECT_EQ(w.S().visible, 1) << "nothing while fast-forwarding";
  w.ctx->state.sceneSkip = 0;
}

TEST(ChoiceCommands, ClearOffsetProcessAndSelectOutsideABlock) {
  ChoiceWorld w(kBlock);
  w.Frame();
  const KuvHandle caption = w.S().captions[1];
  EXPECT_EQ(Command(w.ctx, CMD_select_clear, {}), 1);
  EXPECT_EQ(w.S().captions[1], 0u);
  EXPECT_EQ(w.Sprite(caption), nullptr);
  EXPECT_EQ(w.S().count, 3) << "nothing else changes";

  for (int32_t index : {-1, 16, 0x7FFFFFFF}) {
    SCOPED_TRACE(index);
    SelectState before = w.S();
    EXPECT_EQ(Command(w.ctx, CMD_select_set_offset, {index, 5}), 1);
    EXPECT_EQ(std::memcmp(&before, &w.S(), sizeof before), 0) << "an item outside 0-15 is refused";
  }
  EXPECT_EQ(Command(w.ctx, CMD_select_set_offset, {15, 2}), 1);
  EXPECT_EQ(w.S().rows[15], 6);

  EXPECT_EQ(Command(w.ctx, CMD_select_set_process, {0, 9999, int32_t(w.image.labelNumbers.at("yes"))}), 1);
  EXPECT_EQ(w.S().hoverLabel, 0u);
  EXPECT_EQ(w.S().leaveLabel, 0u) << "a label not in the script sets no hook";
  EXPECT_EQ(w.S().decideLabel, w.At("yes") - kCodeBase);
  EXPECT_EQ(w.Traced(10, host::Format("select_set_process 0, 9999, %d", int(w.image.labelNumbers.at("yes")))), 1);

  w.ctx->cursor.pc = 40;
  EXPECT_EQ(Command(w.ctx, CMD_select, {}), 0);
  EXPECT_EQ(w.Traced(0, SJ("[40]意味のないselect命令が呼び出されました。")), 1);
  EXPECT_EQ(Command(w.ctx, CMD_select_lock, {7}), 1);
  EXPECT_EQ(w.S().rowLock, 7);
}

TEST(ChoiceCommands, TheResetHooksReleaseTheItems) {
  ChoiceWorld w(kBlock);
  EngineHooks& hooks = AdvEngineHooks();
  EXPECT_EQ(hooks.select.spritesRelease(w.ctx), 0) << "no choice on the screen";
  w.Frame();
  const KuvHandle bg = w.S().backgrounds[2];
  EXPECT_EQ(hooks.select.spritesRelease(w.ctx), 1);
  EXPECT_EQ(w.Sprite(bg), nullptr);
  EXPECT_EQ(w.S().backgrounds[2], 0u);
  w.Frame();
  w.S().backgrounds[5] = w.kuv.table.KuvSpriteCreate(0, 1, 1, 0);
  const KuvHandle spare = w.S().backgrounds[5];
  hooks.select.release(w.ctx);
  EXPECT_EQ(w.Sprite(spare), nullptr) << "all 16 slots are released";
  SelectState zero{};
  EXPECT_EQ(std::memcmp(&zero, &w.S(), sizeof zero), 0);
}

TEST(ChoiceCommands, ACaptionThatCannotBeMadeEndsTheBlock) {
  ChoiceWorld w(
      ".file CHOICE\n@start:\n  select_init file(CHOICE), 0, 0, 0\n  select_begin 0\n"
      "  select \"A\", @start, 0, 0, 3, 0\n  select \"FAIL\", @start, 0, 40, 3, 0\n@wait:\n  end_select\n");
  w.Frame();
  EXPECT_EQ(w.Traced(0, SJ("select CreateText 失敗[FAIL]")), 1);
  EXPECT_EQ(w.S().count, 0) << "count is not updated";
  EXPECT_NE(w.S().backgrounds[1], 0u);
}

TEST(ChoiceCommands, EveryCommandOfTheGroupAndTextShowAndHideAreBuilt) {
  FakeKuv kuv;
  AdvModulesInstall();
  int built = 0;
  size_t count = 0;
  const CommandInfo* list = CommandList(&count);
  for (size_t i = 0; i < count; ++i)
    if (list[i].group == CMD_GROUP_SELECT) {
      EXPECT_NE(AdvCommandTable().Find(list[i].code), AdvCommandNotBuilt) << list[i].name;
      ++built;
    }
  EXPECT_EQ(built, 11);
  EXPECT_NE(AdvCommandTable().Find(CMD_text_show), AdvCommandNotBuilt);
  EXPECT_NE(AdvCommandTable().Find(CMD_text_hide), AdvCommandNotBuilt);
  AdvEngineHooksReset();
}

}  // namespace
