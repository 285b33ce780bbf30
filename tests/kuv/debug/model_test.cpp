// The debug windows' model and exports: results, rows, limits, log files
// and the positions kept in setting.ini.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "host/clock.h"
#include "host/error.h"
#include "host/ini.h"
#include "host/path.h"
#include "host/sjis.h"
#include "kuv/core/debug/trace.h"
#include "kuv/debug/report.h"
#include "kuv/debug/view.h"
#include "kuv/dialog/dialog.h"
#include "tests/kuv/debug/debug_fixture.h"

namespace {

using kuv::debug::Row;

TEST_F(DebugTest, PrintfResultsAndRows) {
  StartDebug();
  ASSERT_EQ(KuvDebugWindowCreate(10, "history", 1), 1);
  ASSERT_EQ(KuvDebugWindowCreate(20, "labelled", 2), 1);
  ASSERT_EQ(KuvDebugWindowCreate(21, "hidden", 1), 1);
  EXPECT_EQ(KuvDebugWindowCreate(20, "again", 3), 0) << "a second create of an id";
  // A new window starts visible, so one toggle hides 21. The print to it below still returns 1 but
  // adds no row.
  ASSERT_EQ(KuvDebugWindowToggleControl(21), 1);

  EXPECT_EQ(KuvDebugPrintf(99, "", "nobody"), 0) << "an unknown id";
  EXPECT_EQ(KuvDebugPrintf(21, "", "hidden %d", 1), 1);
  EXPECT_TRUE(Rows(21).empty());
  EXPECT_EQ(KuvDebugPrintf(20, "lbl", "text %d", 2), 1);
  EXPECT_EQ(KuvDebugPrintf(10, "lbl", "plain"), 1);
  ASSERT_EQ(Rows(20).size(), 1u);
  EXPECT_EQ(Rows(20)[0].first, "lbl");
  EXPECT_EQ(Rows(20)[0].second, "text 2");
  EXPECT_EQ(Rows(10)[0].first, "plain") << "kind 1 has one column";

  // State bit 0: only window 0 is written.
  ASSERT_EQ(KuvDebugWindowSetState(1), 1);
  EXPECT_EQ(KuvDebugWindowGetState(), 1);
  // Start-up may already have put lines in window 0, so the test measures growth and not an
  // absolute count.
  size_t system = Rows(0).size();
  EXPECT_EQ(KuvDebugPrintf(0, "", "to the system window"), 1);
  EXPECT_EQ(KuvDebugPrintf(10, "", "held back"), 1);
  // The unknown id 99 now gives 1, where it gave 0 before the state was set: a held-back print
  // reports success whether or not the window exists.
  EXPECT_EQ(KuvDebugPrintf(99, "", "held back too"), 1);
  EXPECT_EQ(Rows(0).size(), system + 1);
  EXPECT_EQ(Rows(10).size(), 1u);
  // Every line still reaches the trace sink.
  EXPECT_EQ(kuv::TraceLines(10).back(), "held back");

  EXPECT_EQ(KuvDebugWindowDeleteLog(10), 1);
  EXPECT_TRUE(Rows(10).empty());
  EXPECT_EQ(KuvDebugWindowDeleteLog(99), 0);
  EXPECT_EQ(KuvBeginUpdate(10), 1);
  EXPECT_EQ(KuvBeginUpdate(99), 0);
  EXPECT_EQ(KuvEndUpdate(), 1);
}

TEST_F(DebugTest, OutsideDebugModeEveryCallSucceedsWithoutEffect) {
  Start();
  EXPECT_EQ(KuvDebugWindowCreate(10, "history", 1), 1);
  EXPECT_EQ(KuvDebugPrintf(10, "", "line"), 1);
  EXPECT_EQ(KuvErrorLogPrintf("line %d", 1), 1);
  EXPECT_EQ(KuvErrorLogPrintfBasic("line %d", 2), 1);
  EXPECT_EQ(KuvDebugWindowGetState(), 0) << "no main debug window";
  EXPECT_EQ(KuvDebugWindowSetState(1), 0);
  EXPECT_TRUE(kuv::debug::MenuItems().empty());
  EXPECT_FALSE(host::PathExists(ReportFile("log.txt")));
  EXPECT_FALSE(host::PathExists(ReportFile("history.txt")));
}

TEST_F(DebugTest, HistoryKeepsTheNewest2000Rows) {
  StartDebug();
  ASSERT_EQ(KuvDebugWindowCreate(10, "history", 1), 1);
  ASSERT_EQ(KuvDebugWindowCreate(16, "output", 1), 1);
  for (int i = 0; i < 2500; ++i) {
    KuvDebugPrintf(10, "", "line %d", i);
    KuvDebugPrintf(16, "", "line %d", i);
  }
  std::vector<Row> rows = Rows(10);
  ASSERT_EQ(rows.size(), 2000u);
  EXPECT_EQ(rows.front().first, "line 500");
  EXPECT_EQ(rows.back().first, "line 2499");
  EXPECT_EQ(Rows(16).size(), 2500u) << "only window 10 is bounded";
}

TEST_F(DebugTest, ListWindowLogFilesGetEachLineWithCrLf) {
  StartDebug();
  ASSERT_EQ(KuvDebugWindowCreate(16, "output", 1), 1);
  KuvDebugPrintf(16, "", "first");
  KuvDebugPrintf(16, "", "second %d", 2);
  // The file is read while its window is still open, so a line must have reached the file by the
  // time the print returns.
  EXPECT_EQ(ReadAll(ReportFile("output.txt")), "first\r\nsecond 2\r\n");
  // A title with separators and dots stays one file in the report folder.
  ASSERT_EQ(KuvDebugWindowCreate(17, "..\\..\\a/b:c", 1), 1);
  // Backslash, slash and colon each turn into an underscore and the dots stay, so the title
  // becomes .._.._a_b_c before .txt is added.
  KuvDebugPrintf(17, "", "kept");
  EXPECT_EQ(ReadAll(ReportFile(".._.._a_b_c.txt")), "kept\r\n");
  // A title of two dots would name the parent folder, so it gets an underscore in front: _.. plus
  // .txt gives _...txt.
  ASSERT_EQ(KuvDebugWindowCreate(18, "..", 1), 1);
  KuvDebugPrintf(18, "", "dots");
  EXPECT_EQ(ReadAll(ReportFile("_...txt")), "dots\r\n");

  // Delete: the menu item goes and the file is closed.
  ASSERT_EQ(KuvDebugWindowDelete(16), 1);
  EXPECT_EQ(KuvDebugWindowDelete(16), 0);
  for (const kuv::debug::MenuItem& item : kuv::debug::MenuItems()) EXPECT_NE(item.id, 16);
  EXPECT_EQ(KuvDebugPrintf(16, "", "after"), 0);
  EXPECT_EQ(ReadAll(ReportFile("output.txt")), "first\r\nsecond 2\r\n");
}

TEST_F(DebugTest, MenuListsWindowsNewestFirstAndRunsItsCommands) {
  StartDebug();
  ASSERT_EQ(KuvDebugWindowCreate(11, "a", 3), 1);
  ASSERT_EQ(KuvDebugWindowCreate(12, "b", 3), 1);
  std::vector<kuv::debug::MenuItem> items = kuv::debug::MenuItems();
  // StartDebug brings window 0 itself, so two creates give three items, and the system window
  // comes last as the oldest.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].id, 12);
  EXPECT_EQ(items[1].id, 11);
  EXPECT_EQ(items[2].id, 0);
  EXPECT_EQ(host::SjisToUtf8(items[2].title), "system");
  kuv::debug::RunMenuCommand(kuv::debug::kMenuHideAll);
  EXPECT_FALSE(Visible(0) || Visible(11) || Visible(12));
  kuv::debug::RunMenuCommand(11);
  EXPECT_TRUE(Visible(11));
  EXPECT_TRUE(kuv::debug::MenuItems()[1].checked);
  kuv::debug::RunMenuCommand(kuv::debug::kMenuShowAll);
  EXPECT_TRUE(Visible(0) && Visible(11) && Visible(12));
}

TEST_F(DebugTest, PositionsAndViewsLastFromOneRunToTheNext) {
  // A section with view 0 starts hidden, its menu item unchecked.
  ASSERT_TRUE(host::IniWriteString(File("setting.ini"), "hidden", "view", "0"));
  // The main debug window has the fixed section DebugWindow, while a list window's section is its
  // title, as with "hidden" above.
  ASSERT_TRUE(host::IniWriteString(File("setting.ini"), "DebugWindow", "x", "-5"));
  StartDebug();
  ASSERT_EQ(KuvDebugWindowCreate(11, "hidden", 3), 1);
  ASSERT_EQ(KuvDebugWindowCreate(12, "shown", 1), 1);
  EXPECT_FALSE(Visible(11));
  EXPECT_FALSE(kuv::debug::MenuItems()[1].checked);
  {
    kuv::debug::Model& m = kuv::debug::TheModel();
    std::lock_guard<std::mutex> lock(m.mutex);
    EXPECT_EQ(m.main.rect.x, 0) << "a negative position becomes 0";
    EXPECT_EQ(m.main.rect.w, 300);
    EXPECT_EQ(m.main.rect.h, 230);
    kuv::debug::FindWindow(m, 12)->rect = {40, 50, 320, 240};
  }
  ASSERT_NE(kuv::debug::test::ViewOf(kuv::debug::kMainView), nullptr);
  kuv::debug::test::ViewOf(kuv::debug::kMainView)->SetGeometry({7, 8, 310, 250});
  KuvDebugWindowToggleControl(11);
  KuvDebugWindowToggleControl(12);
  End();

  std::string ini = File("setting.ini");
  EXPECT_EQ(host::IniGetInt(ini, "shown", "view", -1), 0);
  EXPECT_EQ(host::IniGetInt(ini, "hidden", "view", -1), 1);
  EXPECT_EQ(host::IniGetInt(ini, "DebugWindow", "w", -1), 310);
  // -99999 is the answer for a missing key, not a position the test expects, so a stored x passes
  // even if it is 0 or slightly negative.
  EXPECT_NE(host::IniGetInt(ini, "MainWindow", "x", -99999), -99999);

  StartDebug();
  ASSERT_EQ(KuvDebugWindowCreate(11, "hidden", 3), 1);
  ASSERT_EQ(KuvDebugWindowCreate(12, "shown", 1), 1);
  EXPECT_TRUE(Visible(11));
  EXPECT_FALSE(Visible(12));
  kuv::debug::Model& m = kuv::debug::TheModel();
  // This lock lasts to the end of the test. Visible takes the same mutex, which is not recursive,
  // so its checks have to come first.
  std::lock_guard<std::mutex> lock(m.mutex);
  kuv::debug::Rect r = kuv::debug::FindWindow(m, 12)->rect;
  EXPECT_EQ(r.x, 40);
  EXPECT_EQ(r.y, 50);
  EXPECT_EQ(r.w, 320);
  EXPECT_EQ(r.h, 240);
  EXPECT_EQ(m.main.rect.x, 7);
  EXPECT_EQ(m.main.rect.h, 250);
}

TEST_F(DebugTest, GameWindowStartsWhereTheLastRunLeftIt) {
  ASSERT_TRUE(host::IniWriteString(File("setting.ini"), "MainWindow", "x", "123"));
  ASSERT_TRUE(host::IniWriteString(File("setting.ini"), "MainWindow", "y", "45"));
  StartDebug();
  StartupParams live;
  KuvGetSystemParameters(&live);
  EXPECT_EQ(live.x, 123);
  EXPECT_EQ(live.y, 45);
}

TEST_F(DebugTest, TwoThreadsWriteWholeLogLines) {
  StartDebug();
  auto writer = [](char c) {
    std::string text(40, c);
    // A line is 40 letters, a space and 5 digits, 46 bytes without the line end, which is the
    // length the scan below tests for.
    for (int i = 0; i < 10000; ++i) KuvErrorLogPrintf("%s %05d", text.c_str(), i);
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();
  std::string log = ReadAll(ReportFile("log.txt"));
  size_t whole = 0, broken = 0;
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find("\r\n", start);
    // The test must stop here when there is no line end: npos + 2 wraps round to 1, and the loop
    // would go back to the start of the log.
    ASSERT_NE(end, std::string::npos);
    std::string line = log.substr(start, end - start);
    bool ours = line.find("aaaa") != std::string::npos || line.find("bbbb") != std::string::npos;
    // A first foreign byte at index 40 means 40 equal letters before the space. A line where a and
    // b mix stops earlier and counts as broken.
    if (ours && line.size() == 46 && (line.find_first_not_of('a', 0) == 40 || line.find_first_not_of('b', 0) == 40)) ++whole;
    else if (ours)
      ++broken;
    start = end + 2;
  }
  EXPECT_EQ(whole, 20000u);
  EXPECT_EQ(broken, 0u);
}

TEST_F(DebugTest, LongTextsShowOneBoxAndAreCutAtACharacterBoundary) {
  StartDebug();
  ASSERT_EQ(KuvDebugWindowCreate(16, "output", 1), 1);
  // ASCII bytes, then double-byte characters: the buffer would end inside
  // a character.
  std::string text = "xy", line = "x";
  while (text.size() < 5000) text += SJ("あ");
  while (line.size() < 5000) line += SJ("あ");
  EXPECT_EQ(KuvDebugPrintf(16, "", "%s", text.c_str()), 1);
  // The second print is cut like the first but brings no further box, so there are two rows and
  // one box.
  EXPECT_EQ(KuvDebugPrintf(16, "", "%s", text.c_str()), 1);
  std::vector<CapturedBox> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "print string count over");
  EXPECT_EQ(boxes[0].caption, "");
  EXPECT_TRUE(boxes[0].style & host::kMbTopmost);
  ASSERT_EQ(Rows(16).size(), 2u);
  // The characters start at even offsets after "xy", so a cut between two of them is even: 2046 is
  // 2 + 1022 * 2. With the comparison inside EXPECT_TRUE, a failure prints the size and not the
  // raw Shift-JIS bytes.
  EXPECT_TRUE(Rows(16)[0].first == text.substr(0, 2046)) << Rows(16)[0].first.size() << " bytes";

  EXPECT_EQ(KuvErrorLogPrintf("%s", line.c_str()), 1);
  EXPECT_EQ(KuvErrorLogPrintfBasic("%s", line.c_str()), 1);
  // After the single "x" the boundaries are odd: 1041 is 1 + 520 * 2. The line end comes on top,
  // so it survives the cut.
  std::string cut = line.substr(0, 1041) + "\r\n";
  std::string log = ReadAll(ReportFile("log.txt"));
  EXPECT_TRUE(log.substr(log.size() - 2 * cut.size()) == cut + cut);
}

TEST_F(DebugTest, ErrorLogPutsWritesTheLastErrorsText) {
  StartDebug();
  host::SetLastError(host::kErrorInvalidHandle);
  KuvErrorLogPuts();
  host::SetLastError(12345);
  KuvErrorLogPuts();
  host::SetLastError(host::kErrorFileNotFound);
  KuvErrorLogPuts();
  std::string log = ReadAll(ReportFile("log.txt"));
  // One search for all three lines also proves their order and that nothing was written between
  // them.
  EXPECT_NE(log.find("The handle is invalid.\r\nerror 12345\r\nThe system cannot find the file specified.\r\n"),
            std::string::npos);
  EXPECT_EQ(kuv::TraceLines(-2).back(), "The system cannot find the file specified.");
}

TEST_F(DebugTest, ReportFolderIsMadeLevelByLevelAndLogMadeAnew) {
  std::string deep = folder_ / "one/two";
  // Neither "one" nor "two" exists yet, so the start has to make both and then the report folder.
  // This replaces the folder from SetUp and must come before StartDebug.
  kuv::debug::test::SetBaseFolder(deep);
  StartDebug();
  KuvErrorLogPrintf("first run");
  KuvUninit();
  StartDebug();
  std::string log = ReadAll(deep + "/_KUV_DEBUG_REPORT_/log.txt");
  EXPECT_EQ(log.find("first run"), std::string::npos);
  EXPECT_NE(log.find(SJ("ライブラリデバッグモード")), std::string::npos);
}

TEST_F(DebugTest, WatchWindowShowsItsValuesEverySecond) {
  StartDebug();
  ASSERT_EQ(KuvDebugWindowCreate(11, "memory", 3), 1);
  int values[4] = {5, -6, 7, 800};
  // The window keeps the address, not a copy: later changes to values show up in the rows, and an
  // edit writes into the array. It must therefore live as long as the window refreshes it. The
  // rows are there at once, numbered but without values.
  EXPECT_EQ(KuvDebugSetData(11, values, 4), 0);
  std::vector<Row> rows = Rows(11);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3].first, "3");
  EXPECT_EQ(rows[3].second, "");
  // One millisecond short of the 1000 ms interval nothing may change; the next single step makes
  // the refresh due.
  host::AdvanceTestClock(999);
  kuv::debug::RefreshDue(host::NowMs());
  EXPECT_EQ(Rows(11)[1].second, "");
  host::AdvanceTestClock(1);
  kuv::debug::RefreshDue(host::NowMs());
  rows = Rows(11);
  const char* expect[4] = {"5", "-6", "7", "800"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i].first, std::to_string(i));
    EXPECT_EQ(rows[i].second, expect[i]);
  }
  // An edit pauses the refresh and stores the number it was given.
  ASSERT_TRUE(kuv::debug::BeginEdit(11, 2));
  values[0] = 9;
  host::AdvanceTestClock(1000);
  kuv::debug::RefreshDue(host::NowMs());
  // A full second has passed and values[0] is 9, but the open edit on row 2 holds back row 0 as
  // well.
  EXPECT_EQ(Rows(11)[0].second, "5");
  std::string typed = "-42";
  kuv::debug::EndEdit(11, 2, &typed);
  EXPECT_EQ(values[2], -42);
  // No clock step is needed: the refresh held back by the edit is still due.
  kuv::debug::RefreshDue(host::NowMs());
  EXPECT_EQ(Rows(11)[0].second, "9");
  EXPECT_EQ(Rows(11)[2].second, "-42");
}

// Packs its arguments into decimal places, so a number in a row tells which parameter was asked
// for: type 3, channel 1, parameter 7 gives 3107.
int FakeSoundParam(int type, int index, int n) { return type * 1000 + index * 100 + n; }

TEST_F(DebugTest, SoundWindowsShowTheirSlotsChannels) {
  StartDebug();
  ASSERT_EQ(KuvDebugWindowCreate(15, "bgm", 3), 1);
  int bgm[46] = {};
  bgm[0] = static_cast<int>(0x20000001u);  // music bank, channel 1
  KuvDebugSetData(15, bgm, 46);
  // The sound family's channels: music channel 1 is not loaded.
  host::AdvanceTestClock(1000);
  kuv::debug::RefreshDue(host::NowMs());
  std::vector<Row> rows = Rows(15);
  // Slot 0 takes a head and six detail rows; slot 1 has channel word 0 and takes a head alone,
  // which makes eight.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].second, "bgm(0) ch=&H20000001");
  EXPECT_EQ(rows[1].second, "[1] init=0 / play=0 / reserved=0 / loop=0 / ogg=0 / single=0 / pause=0");
  EXPECT_EQ(rows[7].second, "bgm(1) ch=&H00000000");
  // Without the sound channels the heads alone, and it says so once.
  kuv::debug::DebugSources sources = kuv::debug::Sources();
  sources.soundParam = nullptr;
  kuv::debug::SetSources(&sources);
  kuv::TraceClear();
  host::AdvanceTestClock(1000);
  kuv::debug::RefreshDue(host::NowMs());
  EXPECT_EQ(Rows(15).size(), 2u);
  std::vector<std::string> said = kuv::TraceLines(0);
  EXPECT_EQ(std::count(said.begin(), said.end(), "sound channels : not built"), 1);

  sources.soundParam = FakeSoundParam;
  kuv::debug::SetSources(&sources);
  host::AdvanceTestClock(1000);
  kuv::debug::RefreshDue(host::NowMs());
  rows = Rows(15);
  // Put back before the assertion, which would leave the test on failure and let the fake source
  // reach later tests.
  kuv::debug::SetSources(nullptr);
  ASSERT_EQ(rows.size(), 8u);
  // Music is type 3; parameter n of channel 1 reads 3100 + n here.
  EXPECT_EQ(rows[1].second, "[1] init=3107 / play=3108 / reserved=3117 / loop=3109 / ogg=3110 / single=1 / pause=3112");
  // Rows 3 and 4 share start, end and loop, parameters 0, 2 and 1, and differ in the last value:
  // parameter 6 for now, 3 for sendpos.
  EXPECT_EQ(rows[3].second, "    start=3100 / end=3102 / loop=3101 / now=3106");
  EXPECT_EQ(rows[4].second, "    start=3100 / end=3102 / loop=3101 / sendpos=3103");
  EXPECT_EQ(rows[5].second, "    totalpos=3123 / prevCursor=3122");
  EXPECT_EQ(rows[6].second, "    mode=3113 / type=3114 / fadetype=3115 / fadetime=3116 / vol=3121");
  EXPECT_FALSE(kuv::debug::BeginEdit(15, 0)) << "window 15 is not edited";
}

TEST_F(DebugTest, MainWindowStatusRows) {
  StartDebug();
  int ebp = 11, esp = -3;
  // The high 16 bits come before the slash and the low 16 after it: 0x00050002 shows as 5 / 2.
  KuvDebugSetRegistryCount(0x00050002);
  KuvDebugSetEBP(&ebp);
  KuvDebugSetESP(&esp);
  KuvDebugSetSaveThumbnail(1);
  KuvDebugSetStringNo(77);
  // 36 characters go in; the row keeps the first 31, the ten digits and a to u.
  DebugSetActionList("0123456789abcdefghijklmnopqrstuvwxyz");
  host::AdvanceTestClock(200);
  kuv::debug::RefreshDue(host::NowMs());
  kuv::debug::Model& m = kuv::debug::TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  const std::vector<Row>& s = m.main.status;
  ASSERT_EQ(s.size(), 13u);
  const char* names[13] = {"mouse", "key", "joy", "fps", "task", "VRAM", "mem_cnt",
                           "reg_cnt", "ebp/esp", "mosaic", "keyrept", "str_no", "action"};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(s[i].first, names[i]);
  EXPECT_EQ(s[0].second, "( -1, -1 )[ 0, 0 ] wheel = 0");
  EXPECT_EQ(s[1].second, std::string(32, '0'));
  EXPECT_EQ(s[5].second, "-") << "no GPU device to ask";
  EXPECT_EQ(s[7].second, "5 / 2");
  EXPECT_EQ(s[8].second, "11 / -3");
  EXPECT_EQ(host::SjisToUtf8(s[9].second), "●●●");
  EXPECT_EQ(s[11].second, "77");
  EXPECT_EQ(s[12].second, "0123456789abcdefghijklmnopqrstu") << "31 characters";
}

int FreeTextureMemory() { return 512; }

TEST_F(DebugTest, VramRowShowsTheGpuDevicesFreeTextureMemory) {
  kuv::debug::DebugSources sources = kuv::debug::Sources();
  sources.textureMemoryMb = FreeTextureMemory;
  kuv::debug::SetSources(&sources);
  // 0x441B has the bit of value 8 set and 0x4413 has not. The source would answer 512 in both
  // rounds, so the flag alone decides between "512 M" and "-".
  for (uint32_t flags : {0x441Bu, 0x4413u}) {
    StartupParams p = DebugDefaults();
    p.flags = flags;
    ASSERT_EQ(KuvInit(&p), 1);
    host::AdvanceTestClock(200);
    kuv::debug::RefreshDue(host::NowMs());
    {
      kuv::debug::Model& m = kuv::debug::TheModel();
      std::lock_guard<std::mutex> lock(m.mutex);
      EXPECT_EQ(m.main.status.at(5).second, (flags & 8) ? "512 M" : "-");
    }
    KuvUninit();
  }
  kuv::debug::SetSources(nullptr);
}

}  // namespace
