// The page commands: the backlog, save text and read state of a page, the
// scene-skip stop, pieces appended to one page, the settings and queries,
// and the asynchronous page with its voice.
#include <gtest/gtest.h>

#include <cstring>

#include "program/engine/run/scheduler_words.h"
#include "program/engine/vm/command_table.h"
#include "program/message/page/page_show.h"
#include "program/message/text/text_layout.h"
#include "program/message/voice/voice_link.h"
#include "program/message/window/text_window_access.h"
#include "program/message/window/text_window_objects.h"
#include "tests/program/message/page/page_fixture.h"

namespace {

TEST(PageCommands, ATextPageWritesItsBacklogLineSaveTextAndReadBit) {
  PageScript t({"text none, \"Ann\", \"Hello\", 100"});
  t.Frame();
  const HistoryEntry& e = t.ctx->history.entries[0];
  EXPECT_EQ(t.ctx->history.count, 1);
  EXPECT_STREQ(e.name, "Ann");
  EXPECT_STREQ(e.text, "Hello");
  EXPECT_STREQ(t.ctx->save.saveText, "Hello");
  EXPECT_STREQ(t.Window().nameText, "Ann");
  EXPECT_EQ(t.Window().pageFlags & 1u, 1u);
  // The page counts as unread although its bit is set on the next line: pageRead holds the state
  // found when the page started, and showing the page then marks the unit.
  EXPECT_EQ(t.Window().pageRead, 0);
  EXPECT_EQ(t.readBits[0] & 1, 1);  // "Hello" is unit 0 (pushed first)
  // The save point is the command's own call.
  EXPECT_EQ(t.ctx->save.scriptPoint, t.ctx->cursor.points[0] - 12);
  EXPECT_EQ(t.ctx->save.snapshotValid, 1);
}

TEST(PageCommands, PagesWithoutBacklogLeaveTheBacklogAsItWas) {
  PageScript t({"text_h none, none, \"One\", 16", "text_n none, none, \"Two\", 16", "text_wh none, none, \"Three\", 16",
                "text_a none, none, \"Four\""});
  // Eight presses for four pages leave room for two presses a page.
  for (int i = 0; i < 8; ++i) {
    t.Frames(3);
    t.Press(kKeyEnter);
  }
  EXPECT_EQ(t.W(9), 1);
  // Only text_a adds a line. The three commands before it leave no entry, so "Four" is both the
  // first and the newest one.
  EXPECT_EQ(t.ctx->history.count, 1);
  EXPECT_STREQ(t.ctx->history.entries[0].text, "Four");
  // Passing over the backlog for three pages must not leave it switched off for the pages that
  // follow.
  EXPECT_EQ(t.ctx->history.disabled, 0);
}

TEST(PageCommands, TextAShowsAtOnceAndKeepsThePreviousDuration) {
  PageScript t({"text none, none, \"Hello\", 700", "text_a none, none, \"Hi\""});
  t.Frames(50);
  t.Press(kKeyEnter);
  t.Frame();
  EXPECT_STREQ(t.Window().pageText, "Hi");
  EXPECT_EQ(t.Mode(), 0x40002u);
  // text_a has no duration operand, so the 700 of the page before is still in the window even
  // though "Hi" is shown at once.
  EXPECT_EQ(t.Window().durationArgument, 700);
}

TEST(PageCommands, SceneSkipStopsAtAnUnreadPageAndResumesThere) {
  PageScript t({"mov W1, 1", "text none, none, \"Hello\", 100", "mov W2, 1"});
  t.ctx->state.sceneSkip = 1;
  // A count of 0 makes the skip stop at unread text; the next test sets 1 and runs through the
  // same kind of page.
  t.ctx->state.sceneSkipCount = 0;
  t.Frame();
  EXPECT_TRUE(t.Traced(10, "cancel scene skip text\n"));
  EXPECT_EQ(t.ctx->state.sceneSkip, 0);
  // The frame that cancels the skip does not have to show the page; the page is looked for only
  // after two more frames.
  t.Frames(2);
  // The mask drops the low half of the mode, so the check holds at whichever step of the display
  // the page has reached.
  EXPECT_EQ(t.Mode() & 0xFFFF0000u, 0x10000u);
  EXPECT_TRUE(t.Traced(10, "text  Hello"));
  // W2 is still 0 because the script waits at the page and has not reached the mov after it.
  EXPECT_EQ(t.W(2), 0);
}

TEST(PageCommands, ANonZeroSceneSkipArgumentPassesUnreadPages) {
  PageScript u({"text none, none, \"Hello\", 100", "mov W2, 1"});
  u.ctx->state.sceneSkip = 1;
  u.ctx->state.sceneSkipCount = 1;
  u.Frame();
  EXPECT_FALSE(u.Traced(10, "cancel scene skip text\n"));
  // The page did not hold the script: the mov behind it ran within the same single frame.
  EXPECT_EQ(u.W(2), 1);
  u.ctx->state.sceneSkip = 0;
}

TEST(PageCommands, SetHistoryThenTextCatShowsThePiecesOnOnePage) {
  PageScript t({"set_history none, none, \"AAABBBCCC\"", "text_cat none, none, \"AAA\", 100",
                "text_cat none, none, \"BBB\", 100", "text_cat none, none, \"CCC\", 100"});
  t.Frame();
  const TextWindow& w = t.Window();
  EXPECT_STREQ(w.pageText, "AAA");
  // The width is copied here because w is a reference and will show the width of the longer text
  // after the next piece.
  const int32_t first = w.textWidth;
  t.Frames(10);
  t.Press(kKeyEnter);
  t.Frame();
  EXPECT_STREQ(w.pageText, "AAABBB");
  EXPECT_GT(w.textWidth, first);
  // The display starts part of the way in, so that text already on screen is not revealed again.
  // The offset is the old share of the new width times the duration of 100, cut to an integer:
  // widths of 40 and then 80 would give 50.
  EXPECT_EQ(w.elapsedOffset, int32_t(float(first) / float(w.textWidth) * 100.0f));
  // The first piece stays on the sprite, its alpha kept.
  const FakeKuv::Sprite* s = t.kuv.SpriteOf(AdvTextSpriteOf(w.textObject));
  ASSERT_NE(s, nullptr);
  // Counts the pixels in columns from up to, but not including, to whose top byte, the alpha, is
  // not zero. to must not exceed the sprite's width, or the index runs on into the next row.
  const auto shown = [&](int from, int to) {
    int n = 0;
    for (int y = 0; y < s->height; ++y)
      for (int x = from; x < to; ++x) n += (s->pixels[size_t(y * s->width + x)] >> 24) != 0;
    return n;
  };
  const int firstPiece = shown(0, 44);
  EXPECT_GT(firstPiece, 0);
  t.Frames(10);
  t.Press(kKeyEnter);
  t.Frame();
  EXPECT_STREQ(w.pageText, "AAABBBCCC");
  // set_history wrote the whole line beforehand, so the three text_cat pieces add no entries of
  // their own.
  EXPECT_EQ(t.ctx->history.count, 1);
  EXPECT_STREQ(t.ctx->history.entries[0].text, "AAABBBCCC");
  // An equal count after the third piece shows that appending neither wiped nor thinned out the
  // first one.
  EXPECT_EQ(shown(0, 44), firstPiece);
  EXPECT_GT(shown(44, s->width), firstPiece);
}

TEST(PageCommands, SettingsAndQueries) {
  PageScript t({"text_set_speed 250", "text_get_time -> W1", "text_set_speed -3", "text_get_time -> W2",
                "text_set_speed 35", "text_get_time -> W3", "text_set_paint_color 0x112233",
                "text_set_paint_color 5 -> W4", "text_set_external 1", "text_set_external 0 -> W5",
                "text_set_async_voice 0 -> W6", "enable_voice_cut 1", "is_voice_cut -> W7",
                "text_set_read_color 1, 0x123456, 7", "is_text_visible -> W8", "text_get_click_through -> W10",
                "text_set_history_enable 0", "text_get_mode -> W11"});
  t.Frame();
  EXPECT_EQ(t.W(1), 100);
  // The 100 left by the first call was already in place, so this shows that -3 does not get
  // through, but not whether it was ignored or replaced by 100.
  EXPECT_EQ(t.W(2), 100);
  EXPECT_EQ(t.W(3), 35);
  // The setters answer with the value they replace: the call with 5 returns the colour set just
  // before it, and text_set_external 0 returns the earlier 1.
  EXPECT_EQ(t.W(4), 0x112233);
  EXPECT_EQ(t.W(5), 1);
  EXPECT_EQ(t.W(6), 0);
  EXPECT_EQ(t.W(7), 1);
  EXPECT_EQ(AdvTextSettings().readColourSwitch, 1);
  EXPECT_EQ(AdvTextSettings().readTextColour, 0x123456u);
  EXPECT_EQ(AdvTextSettings().readEdgeColour, 7u);
  EXPECT_EQ(t.W(8), 0);
  EXPECT_EQ(t.W(10), 0);
  // The command takes an enable value but the store keeps a disable flag, so 0 is stored as 1.
  EXPECT_EQ(t.ctx->history.disabled, 1);
  EXPECT_EQ(t.W(11), 0);
}

TEST(PageCommands, ReadBitsAnswerWithTheBitsValueAndStayInTheMap) {
  PageScript t({".text \"u0\"", ".text \"u1\"", ".text \"u2\"", "set_text_read \"u3\"", "is_text_read \"u3\" -> W1",
                "is_text_read \"u4\" -> W2", "set_text_read \"u0\"", "is_text_read \"u0\" -> W3"});
  // assign may move the vector's storage, so the pointer is set again after it. One byte covers
  // units 0 to 7.
  t.readBits.assign(1, 0);
  t.gs->textReadBits = t.readBits.data();
  t.gs->textReadBytes = 1;
  t.Frame();
  // "u3" is the fourth string and so unit 3, whose bit has the value 1 << 3 = 8. The query names
  // the same string again and gets the same unit.
  EXPECT_EQ(t.W(1), 8);
  EXPECT_EQ(t.W(2), 0);
  EXPECT_EQ(t.W(3), 1);
  // A unit beyond the map reads 0 and sets nothing.
  EXPECT_EQ(AdvTextReadBitValue(t.gs.get(), 9), 0);
}

TEST(PageCommands, GetTextCopiesCutBetweenCharactersAndRefusesOtherOperands) {
  // One single-byte character, then 1100 double-byte ones: 2201 bytes.
  std::string page = "text none, \"Ann\", \"a";
  // The doubled backslashes leave the escapes for the script's own parser, which turns each pair
  // into one two-byte character.
  for (int i = 0; i < 1100; ++i) page += "\\x82\\xa0";
  page += "\", 1";
  PageScript t({page, "get_text $s2, $s3, $s4 -> W1", "get_text $s2, 5, $s4 -> W2"});
  t.Frame();
  ASSERT_EQ(std::strlen(t.Window().pageText), 2201u);
  t.Frames(3);
  t.Press(kKeyEnter);
  t.Frame();
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(t.String(2), "Ann");
  EXPECT_EQ(t.String(3), "");
  // 2045 is 1 + 2 * 1022, so the copy ends on a whole character. The single byte in front puts the
  // character boundaries at odd lengths, and a cut at an even length would split a pair.
  EXPECT_EQ(t.String(4).size(), 2045u);
  // The 5 in the second call is not a string variable, so the command answers 0.
  EXPECT_EQ(t.W(2), 0);
}

TEST(PageCommands, ClearAndRedraw) {
  PageScript t({"text none, \"Ann\", \"Hello\", 100"});
  t.Frames(10);
  ASSERT_EQ(t.Mode(), 0x10002u);
  AdvTextRedraw(t.ctx);
  EXPECT_STREQ(t.Window().pageText, "Hello");
  // Drawing the page again must not write its line to the backlog a second time.
  EXPECT_EQ(t.ctx->history.count, 1);
  AdvTextClear(t.ctx);
  EXPECT_EQ(t.Window().pageText[0], 0);
  EXPECT_EQ(t.Window().nameText[0], 0);
  EXPECT_EQ(t.Mode(), 0u);
}

// The asynchronous page: with a voice, the page is drawn in the frame after
// the job reports done and the voice starts with it; while skipping no job
// is posted and only the voice's name reaches the backlog.
TEST(PageAsync, AVoicedPageStartsWhenItsVoiceHasLoaded) {
  PageScript t({".file VO_A0001", "text_set_async_voice 1", "text file(VO_A0001), none, \"Hello\", 100", "mov W1, 1"});
  t.kuv.AddSound("VO_A0001.ogg", 5000);
  SoundState& s = t.ctx->sound;
  s.masterVolume = s.voiceVolume = 10000;
  s.masterOn = s.voiceOn = 1;
  t.Frame();
  // While the voice loads, the frame hook is installed and the page is still empty; the next frame
  // removes the hook and draws the text.
  EXPECT_TRUE(AdvFrameHookIs());
  EXPECT_EQ(t.Mode(), 0u);
  EXPECT_EQ(t.Window().pageText[0], 0);
  t.Frame();
  EXPECT_FALSE(AdvFrameHookIs());
  EXPECT_EQ(t.Mode(), 0x10001u);
  EXPECT_STREQ(t.Window().pageText, "Hello");
  EXPECT_STREQ(t.Window().voiceName, "VO_A0001");
  EXPECT_STREQ(t.ctx->history.entries[0].voice, "VO_A0001");
  ASSERT_NE(s.voiceSlots[0].handle, 0u);
  EXPECT_TRUE(t.kuv.SoundOf(s.voiceSlots[0].handle)->playing);
  EXPECT_TRUE(t.Traced(10, "text*  Hello"));
  EXPECT_EQ(t.ctx->cursor.count, 1u);
}

TEST(PageAsync, WhileSkippingThePageShowsAtOnceWithoutAJob) {
  PageScript t({".file VO_A0001", "text_set_async_voice 1", "text file(VO_A0001), none, \"Hello\", 100"});
  t.kuv.AddSound("VO_A0001.ogg", 5000);
  t.ctx->state.skipOn = 1;
  // One frame is enough here, where the voiced page above needs two.
  t.Frame();
  EXPECT_FALSE(AdvFrameHookIs());
  EXPECT_STREQ(t.Window().pageText, "Hello");
  EXPECT_EQ(t.ctx->sound.voiceSlots[0].handle, 0u);
  EXPECT_STREQ(t.ctx->history.entries[0].voice, "VO_A0001");
  EXPECT_TRUE(t.Traced(10, "text* : voice VO_A0001"));
}

}  // namespace

namespace {

TEST(PageCommands, NovelModeCollectsPagesButNotAQuickTextH) {
  PageScript t({"text_init_visualnovelmode 5, 6, 600, 700", "set_text_mode 1", "text none, none, \"One\", 16",
                "text_h none, none, \"Two\", -2", "text_n none, none, \"Three\", 16"});
  for (int i = 0; i < 4; ++i) {
    t.Frames(3);
    t.Press(kKeyEnter);
  }
  EXPECT_EQ(t.W(9), 1);
  // The first page is followed by its line break and a reset mark; the text of "Two" and "Three"
  // is not in the buffer at the end.
  EXPECT_STREQ(t.Window().novelText, "One<br><reset>");
}

TEST(PageCommands, AReadPageIsDrawnInTheReadColours) {
  PageScript t({"text_set_read_color 1, 0x00A0A0A0, 0x00101010", "text none, none, \"Once\", 16"});
  // This has to come before the frame, because the page takes its colours from the read state it
  // finds when it starts.
  t.MarkRead(0);
  t.Frame();
  ASSERT_FALSE(t.font.draws.empty());
  EXPECT_EQ(t.font.draws.back().colour, 0x00A0A0A0u);
  EXPECT_EQ(t.Window().pageRead, 1);
  // The current colours are back after the page.
  EXPECT_EQ(t.font.colours.back().first, t.Window().textColour);
}

}  // namespace
