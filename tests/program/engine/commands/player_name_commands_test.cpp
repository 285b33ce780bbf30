// The player name and the name-and-line dialog: scripts drive the commands,
// the field and the dialog are played by recording hooks with scripted
// answers.
#include "host/msgbox.h"
#include "host/sjis.h"
#include "program/engine/player_name/player_name.h"
#include "tests/program/engine/commands/command_fixture.h"

namespace {

// Plays the user interface for the player-name and stand_edit commands. NameTask installs hooks
// that record calls in the global g_ui and answer from its lists; a test builds the task, fills
// typed or answers, runs the script with Frame() and compares results and records. The lists must
// be filled after the task is built, because its constructor clears g_ui. The conversion of dialog
// lines is also tested directly, without a script.
struct Ui {
  std::string text;                       // what the field holds
  std::vector<std::string> typed;         // what the player types, one per check
  std::vector<std::string> warnings;
  std::vector<std::pair<std::string, std::string>> answers;  // name and line per OK
  int beeps = 0, opens = 0, closes = 0;
  int32_t rect[5] = {};
};
// Global because the hook functions capture nothing and have no other way to reach the test's
// data.
Ui g_ui;

struct NameTask : MainTask {
  explicit NameTask(const std::vector<std::string>& lines) : MainTask(Lines(lines)) {
    g_ui = Ui{};
    // The accepted dialog texts are global as well and would otherwise carry over from an earlier
    // test.
    AdvStandEdit() = StandEditState{};
    // 640 x 360 is twice the virtual 320 x 180, so field coordinates must come out doubled.
    kuv.table.KuvGetWindowSize = [](int* w, int* h) {
      *w = 640;
      *h = 360;
      return 1;
    };
    PlayerNameHooks& h = AdvEngineHooks().playerName;
    h.open = [](GameContext*, int32_t x, int32_t y, int32_t w, int32_t hh, int32_t f) {
      ++g_ui.opens;
      int32_t r[5] = {x, y, w, hh, f};
      std::copy(r, r + 5, g_ui.rect);
      return 1;
    };
    // Each query uses up one typed text; once none is left, the field keeps what it holds.
    h.text = [](GameContext*, std::string* t) {
      if (!g_ui.typed.empty()) {
        g_ui.text = g_ui.typed.front();
        g_ui.typed.erase(g_ui.typed.begin());
      }
      *t = g_ui.text;
    };
    h.textSet = [](GameContext*, const char* t) { g_ui.text = t; };
    h.beep = [](GameContext*) { ++g_ui.beeps; };
    h.close = [](GameContext*) { ++g_ui.closes; };
    // Records the text and answers at once, so no real box waits for a click.
    host::SetMessageBoxHook([](const host::MessageBoxRequest& r) {
      g_ui.warnings.push_back(r.text);
      return host::kIdOk;
    });
    h.standEditAsk = [](GameContext*, const char*, const std::vector<std::string>*, std::string* name,
                        std::string* line) {
      // With no scripted answer left, the dialog reports a cancel.
      if (g_ui.answers.empty()) return -1;
      *name = g_ui.answers.front().first;
      *line = g_ui.answers.front().second;
      g_ui.answers.erase(g_ui.answers.begin());
      return 1;
    };
  }
  // The hook is global and must not stay in place for later tests.
  ~NameTask() { host::SetMessageBoxHook(nullptr); }
  std::string Name() const { return std::string(ctx->playerName.name, size_t(ctx->playerName.length)); }
};

TEST(PlayerNameCommands, AnAcceptedNameIsTakenAtTheEndAndRefusalsKeepTheStoredName) {
  NameTask t({
      "player_name_set_direct \"太郎\"",
      "player_name_set_begin \"太郎\", 8, 10, 20, 100, 30, 16",
      "player_name_set_check -> W1",
      "player_name_set_check -> W2",
      "player_name_set_check -> W3",
      "player_name_set_check -> W4",
      "player_name_set_end",
      "is_playername -> W5",
      "player_name_get_str $s1 -> W6",
      "player_name_set_end",
  });
  // One text for each of the four checks: a one-byte digit, only full-width spaces, nothing, and a
  // valid name.
  g_ui.typed = {SJ("花子") + "1", SJ("　　"), "", SJ("花子")};
  t.Frame();
  EXPECT_EQ(g_ui.opens, 1);
  // Position, size and font height are all doubled: 10, 20, 100, 30, 16 become 20, 40, 200, 60,
  // 32.
  EXPECT_EQ(std::vector<int32_t>(g_ui.rect, g_ui.rect + 5), (std::vector<int32_t>{20, 40, 200, 60, 32}));
  EXPECT_EQ(t.W(1), 0) << "a one-byte character is refused";
  EXPECT_EQ(t.W(2), 0) << "only full-width spaces";
  EXPECT_EQ(t.W(3), 0) << "empty";
  EXPECT_EQ(g_ui.beeps, 3);
  EXPECT_EQ(t.W(4), 1);
  EXPECT_EQ(t.Name(), SJ("花子"));
  // The accepted name differs from the one set before, so it counts as changed.
  EXPECT_EQ(t.W(5), 1);
  EXPECT_EQ(Slot(t, 1), SJ("花子"));
  EXPECT_EQ(t.W(6), 0);
  // The second player_name_set_end finds no open edit: it only leaves a trace and closes nothing.
  EXPECT_EQ(g_ui.closes, 1);
  EXPECT_TRUE(HasTrace(t.kuv, 10, "player_name_set_end not run"));
  EXPECT_EQ(t.ctx->playerName.edit, 0);
}

TEST(PlayerNameCommands, TheSameNameIsNoChangeAndEndingWhileEditingKeepsTheBeginText) {
  NameTask t({
      "player_name_set_direct \"花子\"",
      "player_name_set_begin \"花子\", 8, 0, 0, 320, 180, 16",
      "player_name_set_check -> W1",
      "is_playername -> W2",
      "player_name_set_end",
      "player_name_set_begin \"次郎\", 8, 0, 0, 320, 180, 16",
      "player_name_set_end",
  });
  g_ui.typed = {SJ("花子")};
  t.Frame();
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(t.W(2), 0);
  // The second edit ended without a check, so the text given to its begin command became the name.
  EXPECT_EQ(std::string(t.ctx->playerName.name), SJ("次郎"));
}

TEST(PlayerNameCommands, NamesLongerThan32BytesAreRefusedWithABox) {
  NameTask t({
      "player_name_set_direct \"" + std::string(32, 'a') + "\" -> W1",
      "player_name_set_direct \"" + std::string(33, 'b') + "\"",
      "player_name_get_str 3 -> W2",
  });
  t.Frame();
  // 32 bytes still fit; the refused 33 leave the earlier name in place.
  EXPECT_EQ(t.Name(), std::string(32, 'a'));
  EXPECT_EQ(g_ui.warnings, std::vector<std::string>{SJ("バッファオーバー")});
  EXPECT_EQ(t.W(2), -1);
}

TEST(StandEdit, LinesAreCountedAndBrokenAsTheDialogSays) {
  const std::string a3 = SJ("あいう"), a4 = SJ("あいうえ");
  // A line holds 2 * characters bytes, and units is what a one-byte character costs. With 3
  // characters and 2 lines there is room for 12: "abcdefg" costs 14 at two units and is too long,
  // but 7 at one unit and fits. A line that is exactly full breaks without a mark, while a typed
  // line end becomes <br>.
  const struct {
    std::string text;
    int32_t characters, lines, units;
    int result;
    std::string out;
  } cases[] = {
      {a3 + a3, 3, 2, 2, kStandEditOk, a3 + a3},
      {a3 + a4, 3, 2, 2, kStandEditTooLong, ""},
      {SJ("あい") + "\r\n" + SJ("う"), 3, 2, 2, kStandEditOk, SJ("あい") + "<br>" + SJ("う")},
      {"abcdef", 3, 2, 2, kStandEditOk, "abcdef"},
      {"abcdefg", 3, 2, 2, kStandEditTooLong, ""},
      {"abcdefg", 3, 2, 1, kStandEditOk, "abcdefg"},
      {"abc" + SJ("あい"), 2, 2, 1, kStandEditOk, "abc<br>" + SJ("あい")},  // no room: a marked break
      {"a%", 3, 1, 2, kStandEditForbidden, ""},
      {"a\t", 3, 1, 2, kStandEditControl, ""},
      {"a\nb", 3, 1, 2, kStandEditTooLong, ""},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(AdvStandEditConvert(c.text, 2 * c.characters, c.lines, c.units, 400, &out), c.result) << c.text;
    if (c.result == kStandEditOk) {
      EXPECT_EQ(out, c.out) << c.text;
    }
  }
  std::string out;
  EXPECT_EQ(AdvStandEditConvert(std::string(500, 'a'), 1000, 1, 1, 64, &out), kStandEditTooLong)
      << "the target buffer bounds the text";
  // For display the marked break turns back into a line end, and the text from the percent sign on
  // is dropped.
  EXPECT_EQ(AdvStandEditLineShown(SJ("あ") + "<br>" + SJ("い") + "%x"), SJ("あ") + "\r\n" + SJ("い"));
}

TEST(StandEdit, TheDialogStaysOpenOnAnErrorAndKeepsTheAcceptedTexts) {
  NameTask t({
      "stand_edit 4, 3, 2 -> W1",
      "stand_edit_get_name $s1",
      "stand_edit_get_line $s2",
      "stand_edit 4, 3, 2 -> W2",
      "stand_edit_get_name $s3",
      "set_input_mode 1 -> W3",
      "set_input_mode 0 -> W4",
  });
  // The name of the first answer has a forbidden character, the line of the second has 7
  // characters where 3 * 2 = 6 fit, and the third passes. The following stand_edit finds no answer
  // and is cancelled.
  g_ui.answers = {{"a%", ""},
                  {SJ("太郎"), SJ("あいうえおかき")},
                  {SJ("太郎"), SJ("あい") + "\r\n" + SJ("う")}};
  t.Frame();
  EXPECT_EQ(g_ui.warnings, (std::vector<std::string>{SJ("名前に使用出来ない半角文字が入っています"),
                                                     SJ("台詞が最大文字数を超えています")}));
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(Slot(t, 1), SJ("太郎"));
  EXPECT_EQ(Slot(t, 2), SJ("あい") + "<br>" + SJ("う"));
  EXPECT_TRUE(HasTrace(t.kuv, 0, "STAND EDIT OK"));
  EXPECT_EQ(t.W(2), 0) << "cancel";
  EXPECT_EQ(Slot(t, 3), SJ("太郎")) << "cancel keeps the accepted name";
  // The result is the mode in force before the call: 0 at first, then the 1 just set.
  EXPECT_EQ(t.W(3), 0);
  EXPECT_EQ(t.W(4), 1);
}

}  // namespace
