// The dialog and window commands: the text entry's counter rule, message
// boxes, the file choosers and the posting commands.
#include "host/msgbox.h"
#include "host/sjis.h"
#include "tests/program/engine/commands/command_fixture.h"

namespace {

// What the scripted entry saw after each step.
struct EntryLog {
  // Record appends to both vectors together, so counters[i] and ok[i] describe the same step.
  std::vector<std::string> counters;
  std::vector<bool> ok;
  std::string title, initial;
};
// Filled by the edit hook and emptied at the start of the test that reads it.
EntryLog g_entry;

void Record(const TextEntry& e) {
  g_entry.counters.push_back(e.counter);
  g_entry.ok.push_back(e.okEnabled);
}

// The maximum counts Shift-JIS bytes: six kana take 12, which is 2 over 10, so OK is off. Five
// kana fit exactly. An empty text turns OK off too, although it is under the maximum.
TEST(Edit, TheCounterDisablesOkOverTheMaximumAndConfirmCopiesTheText) {
  CommandScript t(R"(
    edit $s1, "名前", "あいうえおか", 10 -> W1
    edit $s2, "t", "x", 10 -> W2
    edit 5, "t", "x", 10 -> W3
    wait_yield
  )");
  g_entry = {};
  static int call = 0;
  call = 0;
  AdvDialogs().edit = [](TextEntry* e) {
    // Only the second call is cancelled. The third edit command names no string variable and never
    // gets here, which is why exactly four steps are recorded.
    if (call++ == 1) return false;  // the second entry is cancelled
    g_entry.title = e->title;
    g_entry.initial = e->text;
    Record(*e);
    e->SetText(e->text.substr(0, 10));  // five characters left
    Record(*e);
    e->SetText("");
    Record(*e);
    // Three kana give 6, CR counts 0, LF 1 and "ab" 2, so the counter shows 9/10.
    e->SetText(SJ("あいう") + "\r\n" + "ab");
    Record(*e);
    return e->okEnabled;
  };
  t.Frame();
  AdvDialogsReset();
  EXPECT_EQ(g_entry.title, SJ("名前"));
  EXPECT_EQ(g_entry.initial, SJ("あいうえおか"));
  EXPECT_EQ(g_entry.counters, (std::vector<std::string>{"12/10(over 2)", "10/10", "0/10", "9/10"}));
  EXPECT_EQ(g_entry.ok, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(t.String(1), SJ("あいう") + "\r\nab") << "the whole text, line ends and all";
  EXPECT_EQ(t.W(2), 0);
  EXPECT_TRUE(t.Traced(10, "cansel edit"));
  EXPECT_EQ(t.W(3), 0);
  EXPECT_TRUE(t.Traced(0, SJ("edit : string型以外の型を指定しました。")));
}

TEST(Edit, CountingAndTheInitialText) {
  EXPECT_EQ(TextEntryCount(SJ("あa") + "\r\n"), 4) << "CR counts 0, LF 1";
  // A backslash followed by n becomes a real line end, while other backslash pairs stay as
  // written.
  EXPECT_EQ(TextEntryInitial("a\\nb\\x"), "a\r\nb\\x");
  // The second byte of this character equals a backslash, so with the n after it a plain byte scan
  // would see a line break. Lead bytes have to be recognised first.
  EXPECT_EQ(TextEntryInitial(SJ("ソ") + "n"), SJ("ソ") + "n") << "a 0x5C second byte is no escape";
}

TEST(Edit, HeadlessTheMessageBoxHookAnswers) {
  for (int answer : {host::kIdOk, host::kIdCancel}) {
    SCOPED_TRACE(answer);
    CommandScript t("edit $s1, \"t\", \"abc\", 10 -> W1\nedit $s2, \"t\", \"\", 10 -> W2\nwait_yield\n");
    static int given = 0;
    given = answer;
    host::SetMessageBoxHook([](const host::MessageBoxRequest&) { return given; });
    // Returning -1 reports that no window can be shown, and the command then takes its answer from
    // the message box hook. OK accepts the initial text unchanged, but not when it is empty.
    t.kuv.table.KuvDialogTextEntry = [](KuvTextEntry*) { return -1; };  // no display
    t.Frame();
    host::SetMessageBoxHook({});
    EXPECT_EQ(t.W(1), answer == host::kIdOk ? 1 : 0);
    EXPECT_EQ(t.String(1), answer == host::kIdOk ? "abc" : "");
    EXPECT_EQ(t.W(2), 0) << "an empty entry cannot be confirmed";
  }
}

TEST(MessageBox, TheTypeIsPassedAndTheButtonReturned) {
  CommandScript t(R"(
    message_box "text", "caption", 0x24 -> W1
    wait_yield
  )");
  static host::MessageBoxRequest seen;
  // The hook keeps a copy of the request so that it can be inspected after the frame. The button
  // id it returns must arrive in W1 unchanged; kIdNo is 7.
  host::SetMessageBoxHook([](const host::MessageBoxRequest& r) {
    seen = r;
    return host::kIdNo;
  });
  t.Frame();
  host::SetMessageBoxHook({});
  EXPECT_EQ(t.W(1), 7);
  EXPECT_EQ(seen.text, "text");
  EXPECT_EQ(seen.caption, "caption");
  EXPECT_EQ(seen.style, 0x24u);
}

TEST(FileDialog, FilterResultAndCancel) {
  CommandScript t(R"(
    open_file_dialog "txt", "Open", "save.txt", 0, 5 -> W1
    get_dialog_file_name $s1
    save_file_dialog "txt", "Save", "b.txt", 0, 5 -> W2
    get_dialog_file_name $s2
    get_dialog_file_name 3 -> W3
    wait_yield
  )");
  static std::vector<FileDialogRequest> requests;
  requests.clear();
  AdvDialogs().file = [](const FileDialogRequest& r, std::string* path) {
    requests.push_back(r);
    // The save dialog is cancelled, the open dialog succeeds, so one script covers both outcomes.
    if (r.save) return false;
    *path = "/home/u/save.txt";
    return true;
  };
  // Old text in the second string shows that a cancelled dialog clears the result instead of
  // leaving the variable alone.
  t.SetString(2, "old");
  t.Frame();
  AdvDialogsReset();
  ASSERT_EQ(requests.size(), 2u);
  // The filter is a list of label and pattern pairs, each piece ended by a NUL, with one more NUL
  // closing the list. The lengths 7 and 6 are given because a plain C string would stop at its
  // first NUL.
  EXPECT_EQ(requests[0].filter, SJ("txtファイル(*.txt)") + std::string("\0*.txt\0", 7) + SJ("全てのファイル(*.*)") +
                                    std::string("\0*.*\0\0", 6));
  EXPECT_FALSE(requests[0].save);
  EXPECT_TRUE(requests[1].save);
  EXPECT_EQ(requests[0].initialName, "save.txt");
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(t.String(1), "/home/u/save.txt");
  EXPECT_EQ(t.W(2), 0);
  EXPECT_EQ(t.String(2), "") << "a cancelled dialog leaves the result empty";
  EXPECT_TRUE(t.Traced(0, SJ("文字列の番号が異常です 3")));
}

TEST(WindowTitle, SetsTheCaptionAndEndsTheStep) {
  CommandScript t(R"(
    set_window_title "タイトル"
    mov W1, 1
    set_window_title none
    mov W2, 1
    wait_yield
  )");
  static std::vector<std::string> titles;
  titles.clear();
  t.kuv.table.KuvWindowSetTitle = [](const char* title) {
    titles.push_back(title);
    return 1;
  };
  t.Frame();
  // The first frame ends right after the title, so the mov behind it has not run. The second frame
  // runs that mov and stops at the next title command, leaving W2 at 0.
  EXPECT_EQ(titles, (std::vector<std::string>{SJ("タイトル")}));
  EXPECT_EQ(t.W(1), 0) << "the step ends after the title";
  t.Frame();
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(t.W(2), 0) << "none keeps the title and ends the step too";
  EXPECT_EQ(titles.size(), 1u);
}

TEST(Posting, EachCommandSaysItIsNotSupported) {
  CommandScript t(R"(
    mov W1, 5
    mov W2, 5
    is_tweet -> W1
    result_tweet -> W2
    twitter 1, 2
    get_tweet_key 1, 2
    set_tweet_key 1, 2
    tweet_authorize
    get_stack_pos -> W3
    wait_yield
  )");
  // W1 and W2 start at 5, so 0 and -1 must have been written by the commands. W3 at 0 shows that
  // the arguments of the unsupported commands were still popped.
  t.Frame();
  EXPECT_EQ(t.W(1), 0);
  EXPECT_EQ(t.W(2), -1);
  EXPECT_EQ(t.W(3), 0);
  for (const char* name : {"is_tweet", "twitter", "result_tweet", "get_tweet_key", "set_tweet_key", "tweet_authorize"})
    EXPECT_TRUE(t.Traced(0, std::string(name) + " : NOT SUPPORT")) << name;
}

}  // namespace
