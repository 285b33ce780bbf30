// Link words seen by the script: the two hooks and the tips commands, run by
// the main task from builder-made scripts over links the layout recorded.
#include <string>

#include "host/sjis.h"
#include "program/engine/vm/return_list.h"
#include "program/message/text/text_layout.h"
#include "program/message/tips/tips_links.h"
#include "program/message/window/text_settings.h"
#include "tests/program/engine/commands/command_fixture.h"
#include "tests/program/message/text/fake_font.h"

namespace {

// Link words are recorded by laying out a small page, then examined through the hook calls and the
// tips commands. TwoLinks fills ctx->tips, and the FakeFont has to exist before it because the
// layout measures through the font. The hook test calls the hooks directly and follows the program
// counter and the return list; the command tests run one frame and read variables, strings and
// traces. These labels are appended to each script so that tips_set_process has targets to name.
const std::string kHooks = "@page:\nwait_yield\n@leave:\nwait_yield\n";

// A page of two link words, measured (links are recorded without drawing).
void TwoLinks(GameContext* ctx) {
  // Spacing or wrapping left by another test would shift the link positions checked later.
  AdvTextSettingsReset(true);
  int32_t x = 0, y = 0;
  // A width of 600 keeps both links on one line, so neither is split and their second-part texts
  // stay empty.
  AdvTextDraw(ctx, 0, SJ("<d7>漢字</d>と<d8>本</d>").c_str(), &x, &y, 600, 100, 24, 0, {0xFFFFFFFF, 0}, nullptr);
}

TEST(TipsHooks, ThePageHookFiresOncePerPageAndTheLeaveHookAtItsEnd) {
  CommandScript t(Lines({"tips_set_process @page, @leave"}) + kHooks);
  FakeFont font(t.kuv);
  t.Frame();
  // Labels are offsets into the code, so the base is added to compare them with the program
  // counter.
  const uint32_t page = kCodeBase + t.image.labelOffsets.at("page");
  const uint32_t leave = kCodeBase + t.image.labelOffsets.at("leave");
  ASSERT_NE(t.ctx->tips.pageLabel, 0u);
  TwoLinks(t.ctx);
  EXPECT_EQ(t.ctx->tips.count, 2);
  const int entries = AdvDataEntryCount(t.ctx, kListReturn);
  // 100 is an arbitrary position that can be recognised later as the saved return address.
  t.ctx->cursor.pc = 100;
  AdvTipsPageCall(t.ctx);
  EXPECT_EQ(t.ctx->cursor.pc, page);
  // The first call set the page mark, so this one adds no return entry and leaves the counter at
  // the page label.
  AdvTipsPageCall(t.ctx);
  EXPECT_EQ(AdvDataEntryCount(t.ctx, kListReturn), entries + 1) << "once per page";
  EXPECT_EQ(AdvDataEntryGet(t.ctx, kListReturn, 0)->value, 100u);
  EXPECT_EQ(AdvDataEntryGet(t.ctx, kListReturn, 0)->type, uint32_t(kEntryGosub));
  AdvTipsLeaveCall(t.ctx);
  EXPECT_EQ(t.ctx->cursor.pc, leave);
  EXPECT_EQ(t.ctx->tips.pageHookMark, 0);
  EXPECT_EQ(AdvDataEntryCount(t.ctx, kListReturn), entries + 2);

  // Paused, the page hook stays quiet; the leave hook clears the pause.
  t.ctx->tips.pageHookMark = 1;
  t.ctx->cursor.pc = 100;
  AdvTipsPageCall(t.ctx);
  EXPECT_EQ(t.ctx->cursor.pc, 100u);
  // The earlier leave call kept linksPending set, which is why this one still acts and clears the
  // mark.
  AdvTipsLeaveCall(t.ctx);
  EXPECT_EQ(t.ctx->tips.pageHookMark, 0);
  // Without links pending the leave hook does nothing.
  t.ctx->tips.linksPending = 0;
  t.ctx->cursor.pc = 100;
  AdvTipsLeaveCall(t.ctx);
  EXPECT_EQ(t.ctx->cursor.pc, 100u);
}

TEST(TipsCommands, TheScriptReadsTheRecordedLinks) {
  CommandScript t(Lines({
                      "tips_get_count -> W1",
                      "tips_get_str 1, $s2, 0 -> W2",
                      "tips_get_str 0, $s3, 2 -> W3",
                      "tips_get_param 0, 10 -> W4",
                      "tips_get_param 1, 1 -> W5",
                      "tips_get_param 40, 1 -> W6",
                      "tips_get_param 0, 12 -> W7",
                      "tips_search $s5 -> W8",
                      "tips_get_str -1, $s6, 0 -> W9",
                      "tips_search 5 -> W10",
                      "tips_get_str 0, $s4, 3 -> W11",
                  }) +
                  kHooks);
  FakeFont font(t.kuv);
  TwoLinks(t.ctx);
  // Size and effect change after the layout on purpose: parameter 12 gives the window's current
  // 26, not the 24 laid out with, and parameter 10 adds the edge of the effect in force when the
  // command runs.
  t.ctx->textWindow.fontSize = 26;
  font.effect = 3;
  t.SetString(3, "old");
  t.SetString(5, SJ("本"));
  t.SetString(6, "kept");
  // The 77s tell a written 0 from a variable the command never touched; "old" and "kept" do the
  // same for the strings.
  t.W(9) = t.W(11) = 77;
  t.Frame();
  EXPECT_EQ(t.W(1), 1) << "count - 1";
  // The result is the link's number, 8, not its index, 1.
  EXPECT_EQ(t.W(2), 8);
  EXPECT_EQ(t.String(2), SJ("本"));
  EXPECT_EQ(t.W(3), 7);
  EXPECT_EQ(t.String(3), "") << "link 0 was not split";
  EXPECT_EQ(t.W(4), 24 + 4) << "effect 3 adds its edge";
  EXPECT_EQ(t.W(5), 72) << "the second link starts after 漢字 and と";
  EXPECT_EQ(t.W(6), 0);
  EXPECT_EQ(t.W(7), 26);
  // A search gives the index of the matching link. A non-string argument gives -1, so it can't be
  // mistaken for link 0.
  EXPECT_EQ(t.W(8), 1);
  EXPECT_EQ(t.W(9), 0);
  EXPECT_EQ(t.String(6), "kept");
  EXPECT_EQ(t.W(10), -1);
  EXPECT_EQ(t.W(11), 0);
  EXPECT_TRUE(t.Traced(10, "tips_get_str " + SJ("本")));
  EXPECT_TRUE(t.Traced(10, "tips_get_param 0 10"));
  EXPECT_TRUE(t.Traced(10, "tips_search [" + SJ("本") + "] 1"));
  EXPECT_TRUE(t.Traced(0, SJ("tips_search : string型以外の型を指定しました。")));
  EXPECT_TRUE(t.Traced(0, SJ("tips_get_str : [3]バッファ指定ミス")));
}

TEST(TipsCommands, MarksColoursAndResets) {
  CommandScript t(Lines({
                      "tips_pause -> W1",
                      "tips_get_flag -> W2",
                      "tips_pause -> W3",
                      "tips_set_color 0x00FF0000, 0x11",
                      "tips_stop",
                  }) +
                  kHooks);
  FakeFont font(t.kuv);
  TwoLinks(t.ctx);
  t.Frame();
  // tips_pause returns the mark as it was: 0 the first time, 1 the second.
  EXPECT_EQ(t.W(1), 0);
  EXPECT_EQ(t.W(2), 1);
  EXPECT_EQ(t.W(3), 1);
  const TipsState& s = t.ctx->tips;
  EXPECT_EQ(s.pageHookMark, 0);
  EXPECT_EQ(s.colourSwitch, 1);
  EXPECT_EQ(s.textColour, 0x00FF0000u);
  EXPECT_EQ(s.edgeColour, 0x11u);
  // tips_stop drops hasLinkWords and keeps linksPending; tips_reset does the reverse.
  EXPECT_EQ(s.hasLinkWords, 0);
  EXPECT_EQ(s.linksPending, 1);
  EXPECT_TRUE(t.Traced(10, "[0]tips_pause"));
  EXPECT_TRUE(t.Traced(10, "[1]tips_get_flag"));
  EXPECT_TRUE(t.Traced(10, "tips_set_color [1] [ff0000][11]"));
  EXPECT_TRUE(t.Traced(10, "tips_stop 2"));
}

TEST(TipsCommands, ResetClearsTheLinksAtTheCountAndZero) {
  CommandScript t(Lines({"tips_reset", "tips_get_count -> W1", "tips_set_color -1, 0"}) + kHooks);
  FakeFont font(t.kuv);
  TwoLinks(t.ctx);
  t.ctx->tips.colourSwitch = 1;
  t.Frame();
  const TipsState& s = t.ctx->tips;
  EXPECT_EQ(s.count, 0);
  // The command gives count - 1 for two links, yet an empty list gives 0 and not -1.
  EXPECT_EQ(t.W(1), 0);
  EXPECT_EQ(s.hasLinkWords, 1);
  EXPECT_EQ(s.linksPending, 0);
  EXPECT_EQ(s.links[0].number, 0);
  // With a count of 2 the reset clears records 2 and 0, so record 1 keeps its number.
  EXPECT_EQ(s.links[1].number, 8) << "only the record at the count and record 0";
  // A text colour of -1 turns the link colours off again.
  EXPECT_EQ(s.colourSwitch, 0);
  EXPECT_TRUE(t.Traced(10, "tips_reset 2"));
}

TEST(TipsCommands, InitClearsTheWholeState) {
  CommandScript u(Lines({"tips_init"}) + kHooks);
  FakeFont font(u.kuv);
  TwoLinks(u.ctx);
  u.Frame();
  const TipsState zero{};
  // Comparing the bytes also covers fields not named here, such as the hook labels and the page
  // mark.
  EXPECT_EQ(std::memcmp(&u.ctx->tips, &zero, sizeof zero), 0);
  EXPECT_TRUE(u.Traced(10, "tips_init"));
}

}  // namespace
