// The debug commands: the formatter, the stack and frame words, the VM dump
// and the scene start.
#include "host/sjis.h"
#include "tests/program/engine/commands/command_fixture.h"

namespace {

// Each format runs in a script of its own with the same seven values. The formats use up different
// numbers of them, so the stack position of 0 at the end shows that the leftovers are popped as
// well.
TEST(DebugOutput, FormatPiecesInDebugMode) {
  struct Case {
    const char* format;
    const char* expected;
  };
  // Values 7, -1, text "T!", file BG01, 42, 5, 6 in pop order.
  const Case cases[] = {
      {"%d|%D", "7|-1"},
      {"%x %X", "00000007 FFFFFFFF"},
      {"a%qb%d", "ab7"},           // an unknown code is dropped and uses no value
      {"%5d|", "    7|"},          // a width piece
      {"%d%d%t%f", "7-1T!BG01"},
      {"%12345678901234d%d", "7"},  // a width piece over 15 characters is dropped unused
      {"100%", "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // The script also sends one line through each sibling command: debug_printf writes to trace
    // window 16, debug_output_system to window 0 and debug_output_history to window 10.
    CommandScript t(std::string(".file BG01\n") + "debug_printf \"" + c.format +
                    "\", 7, -1, \"T!\", file(BG01), 42, 5, 6\n"
                    "debug_output_system \"sys %d\", 1, 2, 3, 4, 5, 6, 7\n"
                    "debug_output_history \"his %d\", 8, 2, 3, 4, 5, 6, 7\n"
                    "get_stack_pos -> W1\nwait_yield\n");
    t.DebugMode();
    t.Frame();
    auto lines = t.kuv.TraceTexts(16);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.expected);
    EXPECT_TRUE(t.Traced(0, "sys 1"));
    EXPECT_TRUE(t.Traced(10, "his 8"));
    EXPECT_EQ(t.W(1), 0) << "every value popped";
  }
}

TEST(DebugOutput, OutsideDebugModeTheValuesArePoppedAndNothingIsWritten) {
  CommandScript t(R"(
    debug_printf "%d", 1, 2, 3, 4, 5, 6, 7
    debug_print "hello"
    get_stack_pos -> W1
    wait_yield
  )");
  // Preset to -1 so that the 0 below can only come from get_stack_pos, not from a register that
  // was never written.
  t.W(1) = -1;
  t.Frame();
  EXPECT_EQ(t.W(1), 0);
  EXPECT_TRUE(t.kuv.TraceTexts(16).empty());
}

TEST(DebugOutput, AnOutputOverItsSizeStopsWithATrace) {
  std::string format;
  // Eight pieces for seven values, but the output stops long before the eighth. Two texts of 700
  // characters fit, and a third would make 2100, so 1400 are written.
  for (int i = 0; i < 8; ++i) format += "%t";
  CommandScript t("debug_printf \"" + format + "\", $s0, $s0, $s0, $s0, $s0, $s0, $s0\nwait_yield\n");
  t.DebugMode();
  t.SetString(0, std::string(700, 'a'));
  t.Frame();
  EXPECT_TRUE(t.Traced(0, "Error AdvDebugOutputCore szOut over size"));
  ASSERT_FALSE(t.kuv.TraceTexts(16).empty());
  EXPECT_EQ(t.kuv.TraceTexts(16).back(), std::string(1400, 'a')) << "what fitted is written";
}

TEST(DebugStack, PositionsOutsideTheirTablesAreRefused) {
  // The argument stack holds 64 entries, so 65 and -1 are refused and the position stays 0. A
  // refused frame base likewise keeps the former one: after 4 is accepted, -1 leaves 4 in W3.
  // Setting the position back to 0 drops the pushed 9.
  CommandScript t(R"(
    set_stack_pos 65
    set_stack_pos -1
    get_stack_pos -> W1
    set_frame_base 513
    set_frame_base 4
    get_frame_base -> W2
    set_frame_base -1
    get_frame_base -> W3
    push 9
    get_stack_pos2 -> W4
    set_stack_pos 0
    get_stack_pos -> W5
    debug_nop
    wait_yield
  )");
  t.Frame();
  EXPECT_EQ(t.W(1), 0);
  EXPECT_TRUE(t.Traced(0, "set_stack_pos : 65 is outside the argument stack"));
  EXPECT_EQ(t.W(2), 4);
  EXPECT_EQ(t.W(3), 4);
  EXPECT_TRUE(t.Traced(0, "set_frame_base : 513 is outside the frame locals"));
  EXPECT_EQ(t.W(4), 1);
  EXPECT_EQ(t.W(5), 0);
}

TEST(DebugBreak, DumpsTheVmInItsOrder) {
  CommandScript t(R"(
    push 5
    push 6
    debug_break
    wait_yield
  )");
  t.Frame();
  auto lines = t.kuv.TraceTexts(10);
  // The dump is located by its heading, so lines traced earlier do not shift the indexes used
  // below.
  auto at = std::find(lines.begin(), lines.end(), "-- debug_break --");
  ASSERT_NE(at, lines.end());
  std::vector<std::string> dump(at, lines.end());
  // Five lines up to the first button, 32 buttons, two stack entries and the closing rule make 40.
  // This has to be an ASSERT because the indexes below read up to dump[38].
  ASSERT_GE(dump.size(), 5u + 32 + 2 + 1);
  EXPECT_EQ(dump[2], "stack point: 0x2 (2 / MAX 64)");
  EXPECT_EQ(dump[3], "ebp : 0x00000000 (0)");
  EXPECT_EQ(dump[5], "btn [0] bInit=0 / bEnable=0");
  // The stack is printed from the top down: entry 1 holds the 6 pushed last, and entry 0 the 5.
  EXPECT_EQ(dump[37], "stack -- 1[6 (0x00000006)] --");
  EXPECT_EQ(dump[38], "stack -- 0[5 (0x00000005)] --");
  EXPECT_EQ(dump.back(), "-----------------");
}

// Written by the snapshot hooks and set back to 0 for every case.
int g_captures = 0, g_jumpFiles = 0;

TEST(SceneTitle, SetWindowTextNamesTheSceneAndTakesASavePoint) {
  struct Case {
    int debug, lock, mode;
    const char* title;  // none for the product name
    const char* caption;
    int captures;
  };
  // In debug mode, mode 0 puts the product name before the title and mode 1 shows the title alone;
  // without a title the product name stands by itself. Outside debug mode the caption is not
  // touched. The lock suppresses the snapshot, yet the jump file is written in all four cases.
  const Case cases[] = {
      {1, 0, 0, "Scene 1", "Game - Scene 1", 1},
      {1, 0, 1, "Scene 1", "Scene 1", 1},
      {1, 1, 0, nullptr, "Game", 0},  // the lock: the jump file, no snapshot
      {0, 0, 0, "Scene 1", nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption ? c.caption : "not in debug mode");
    CommandScript t(std::string("begin_skip\nset_window_text ") + (c.title ? std::string("\"") + c.title + "\"" : "none") +
                    ", " + std::to_string(c.mode) + "\nwait_yield\n");
    if (c.debug) t.DebugMode();
    AdvCopyField(AdvStartupSettings().productName, kStartupNameSize, "Game");
    t.ctx->save.savePointLock = c.lock;
    g_captures = g_jumpFiles = 0;
    AdvEngineHooks().snapshot.capture = [](GameContext*) { ++g_captures; };
    AdvEngineHooks().snapshot.historyWrite = [](GameContext*) { ++g_jumpFiles; };
    static std::string caption;
    // A marker no case expects from the command, so an untouched caption can be told from one that
    // was set.
    caption = "(none)";
    t.kuv.table.KuvWindowSetTitle = [](const char* title) {
      caption = title;
      return 1;
    };
    t.Frame();
    EXPECT_EQ(caption, c.caption ? c.caption : "(none)");
    EXPECT_EQ(g_captures, c.captures);
    EXPECT_EQ(g_jumpFiles, 1);
    EXPECT_EQ(t.ctx->state.beginSkip, 0);
    if (c.debug && c.title) {
      ASSERT_FALSE(t.kuv.TraceTexts(16).empty());
      // rfind with position 0 tests for a prefix; the number after mem_cnt= is left unchecked.
      EXPECT_EQ(t.kuv.TraceTexts(16).back().rfind("-- Scene 1 -- / mem_cnt=", 0), 0u);
    }
  }
}

TEST(DebugWindow, StateIsReadAndSet) {
  CommandScript t(R"(
    set_debug_window_state 3 -> W1
    get_debug_window_state -> W2
    messagebox "hi"
    wait_yield
  )");
  // Static because a lambda stored in the function table can't capture. It is set to 0 again so
  // that a repeated run starts from the same state.
  static int state = 0;
  state = 0;
  t.kuv.table.KuvDebugWindowGetState = [] { return state; };
  t.kuv.table.KuvDebugWindowSetState = [](int s) {
    state = s;
    return 1;
  };
  static std::string box;
  AdvDialogs().messageBox = [](const std::string& text, const std::string& caption, uint32_t type) {
    box = caption + ":" + text + ":" + std::to_string(type);
    return 1;
  };
  t.Frame();
  // Comes right after the frame, so the replaced message box does not stay in place for later
  // tests.
  AdvDialogsReset();
  EXPECT_EQ(t.W(1), 0) << "no debug window: the former state is 0";
  EXPECT_EQ(t.W(2), 3);
  EXPECT_EQ(box, "messagebox:hi:" + std::to_string(0x40000));
}

}  // namespace
