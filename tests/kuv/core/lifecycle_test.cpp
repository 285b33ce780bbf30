/*
 * Starts the system core with KuvInit and ends it with KuvUninit, checking what start-up decides,
 * the order in which it calls the subsystems and what is released after a failure. The tests steer
 * it through the function table from TheSubsystems, whose entries they replace before KuvInit
 * runs. Recording entries append their names to g_calls, so one list shows start-up and teardown
 * in sequence. Failures come either from an entry that returns 0 or from an injected fail point.
 * Both the table and the fail point hook are shared state that a case must set up for itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/clock.h"
#include "tests/support/core_fixture.h"
#include "host/error.h"
#include "host/sjis.h"
#include "kuv/core/system_core.h"
#include "kuv/core/debug/trace.h"
#include "kuv/core/subsystems.h"
#include "host/stand_in.h"

namespace {

using LifecycleTest = CoreTest;
using kuv::test::FailPoint;

TEST_F(LifecycleTest, DefaultCreateFillsTheDefaults) {
  StartupParams p;
  // The record starts full of a pattern that is no valid default, so a field the call leaves alone
  // fails its check.
  std::memset(&p, 0x55, sizeof p);
  KuvDefaultCreate(&p);
  EXPECT_STREQ(p.title, "WindowTitle");
  EXPECT_STREQ(p.className, "CLASS");
  EXPECT_EQ(p.style, 0x02CF0000u);
  EXPECT_EQ(p.fps, 60);
  // The window is centred on a desktop of 1920 x 1080, which gives 320 and 180.
  EXPECT_EQ(p.x, (1920 - 1280) / 2);
  EXPECT_EQ(p.y, (1080 - 720) / 2);
  EXPECT_EQ(p.width, 1280);
  EXPECT_EQ(p.height, 720);
  EXPECT_EQ(p.virtualWidth, 1280);
  EXPECT_EQ(p.virtualHeight, 720);
  EXPECT_EQ(p.surfaceCount, 256);
  EXPECT_EQ(p.reserved, 512);
  EXPECT_EQ(p.randomCount, 2048);
  EXPECT_EQ(p.flags, 0x441Bu);
  EXPECT_EQ(p.pacing, 2);
  EXPECT_EQ(p.aspect, 1);
  EXPECT_EQ(p.wmvFromFile, 1);
  EXPECT_EQ(p.instance, 0u);
  EXPECT_EQ(p.startCallback, nullptr);
  EXPECT_EQ(p.fullScreen, 0);
  EXPECT_EQ(p.windowFlags, 0u);
}

TEST_F(LifecycleTest, InitRefusesAMissingRecordOrAZeroSizeWithoutCreatingAnything) {
  EXPECT_EQ(KuvInit(nullptr), 0);
  StartupParams p = Defaults();
  p.width = 0;
  EXPECT_EQ(KuvInit(&p), 0);
  // The defaults are taken afresh, so that the height is the only zero this time.
  p = Defaults();
  p.height = 0;
  EXPECT_EQ(KuvInit(&p), 0);
  EXPECT_EQ(KuvGetWindowHandle(), 0u);
  EXPECT_EQ(KuvUninit(), 0);
  EXPECT_TRUE(Boxes().empty());
}

// The table holds plain functions, so each case passes its rect to TestDesktop through this
// global.
kuv::DesktopRect g_desk;
kuv::DesktopRect TestDesktop() { return g_desk; }

// A corner outside the desktop centres the window: (1920 - 1280) / 2 = 320 and (1080 - 720) / 2 =
// 180. A negative x is kept when the desktop reaches that far left. Matching the desktop in width
// or height alone is enough for full screen, and a fixed desktop rect forces it at 0, 0 whatever
// the size asked for.
TEST_F(LifecycleTest, InitPlacesTheWindowAndDecidesFullScreen) {
  struct Case {
    kuv::DesktopRect desk;
    int x, y, w, h;
    int wantX, wantY, wantFull;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1080, false}, 100, 50, 1280, 720, 100, 50, 0},
      {{0, 0, 1920, 1080, false}, -5, 50, 1280, 720, 320, 180, 0},     // left of the desktop: centred
      {{0, 0, 1920, 1080, false}, 100, 1081, 1280, 720, 320, 180, 0},  // below it
      {{-1920, 0, 1920, 1080, false}, -100, 0, 1280, 720, -100, 0, 0}, // on a monitor left of the origin
      {{0, 0, 1920, 1080, false}, 0, 0, 1920, 720, 0, 0, 1},           // as wide as the desktop
      {{0, 0, 1920, 1080, false}, 0, 0, 800, 1080, 0, 0, 1},
      {{0, 0, 1280, 720, true}, 100, 100, 640, 360, 0, 0, 1},          // a fixed desktop rect
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    g_desk = c.desk;
    kuv::TheSubsystems().desktopRect = TestDesktop;
    StartupParams p = Defaults();
    p.x = c.x;
    p.y = c.y;
    p.width = c.w;
    p.height = c.h;
    ASSERT_EQ(KuvInit(&p), 1);
    // The chosen place is written back to the caller's record as well as to the live one, so both
    // are checked.
    EXPECT_EQ(p.x, c.wantX);
    EXPECT_EQ(p.y, c.wantY);
    EXPECT_EQ(KuvCheckWindowMode(), c.wantFull);
    StartupParams live;
    KuvGetSystemParameters(&live);
    EXPECT_EQ(live.x, c.wantX);
    EXPECT_EQ(live.y, c.wantY);
    EXPECT_EQ(KuvUninit(), 1);
  }
}

kuv::DeviceSettings g_seenDevice;
// Keeps the settings for the test and returns 1 so that start-up goes on.
int RecordDevice(const kuv::DeviceSettings& d) {
  g_seenDevice = d;
  return 1;
}

TEST_F(LifecycleTest, FlagsGiveTheDeviceModeWordAndFilters) {
  // In these cases the mode word adds up as 1 for flag bit 1, 2 for pacing 1 and 4 for flag bit 4.
  // So 0x441B gives 1 + 4 = 5 with pacing 2 and 7 with pacing 1, and 0x0010 with pacing 1 gives 4
  // + 2 = 6.
  struct Case {
    uint32_t flags;
    int pacing;
    int aspect;
    uint32_t mode;
    int filter, second, aspectValue;
  };
  const Case cases[] = {
      {0x441B, 2, 1, 5, 2, 2, 1},
      {0x441B, 1, 1, 7, 2, 2, 1},
      {0x0008, 2, 3, 0, 0, 0, 3},
      {0x0802, 2, 0, 1, 3, 2, 0},  // bit 11 wins; mode bit 0 gives the second filter 2
      {0x2200, 2, 2, 0, 1, 1, 2},
      {0x0010, 1, 9, 6, 0, 0, 0},  // an aspect outside the table reads as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " pacing " << c.pacing);
    kuv::TheSubsystems().deviceCreate = RecordDevice;
    StartupParams p = Defaults();
    p.flags = c.flags;
    p.pacing = c.pacing;
    p.aspect = c.aspect;
    ASSERT_EQ(KuvInit(&p), 1);
    EXPECT_EQ(g_seenDevice.modeWord, c.mode);
    EXPECT_EQ(g_seenDevice.filter, c.filter);
    EXPECT_EQ(g_seenDevice.secondFilter, c.second);
    EXPECT_EQ(g_seenDevice.aspectValue, c.aspectValue);
    EXPECT_EQ(g_seenDevice.direct3D, (c.flags & 8) != 0);
    KuvUninit();
  }
}

// Recording subsystem entries.
std::vector<std::string> g_calls;
// The recorded text is the function's own name, so the expected lists below must spell the names
// exactly as declared.
#define RECORD_VOID(name) \
  void name() { g_calls.push_back(#name); }
#define RECORD_INT(name, ret) \
  int name() {                \
    g_calls.push_back(#name); \
    return ret;               \
  }
RECORD_VOID(fontDefaults)
RECORD_VOID(fontUninit)
RECORD_VOID(deviceRelease)
RECORD_VOID(surfaceTableRelease)
RECORD_VOID(transitionRelease)
RECORD_VOID(inputInit)
RECORD_VOID(inputUninit)
RECORD_VOID(touchInit)
RECORD_VOID(touchUninit)
RECORD_VOID(cursorSetArrow)
RECORD_VOID(soundUninit)
RECORD_VOID(debugReportOpen)
RECORD_VOID(debugWindowOpen)
RECORD_VOID(debugReportClose)
RECORD_INT(transitionInit, 1)
RECORD_INT(soundInit, 1)
RECORD_INT(soundFails, 0)
RECORD_INT(transitionFails, 0)
int deviceCreate(const kuv::DeviceSettings&) {
  g_calls.push_back("deviceCreate");
  return 1;
}
// A return of 0 is what makes start-up stop at this stage; the other failing entries work the same
// way.
int deviceFails(const kuv::DeviceSettings&) {
  g_calls.push_back("deviceFails");
  return 0;
}
// Records the count as well, which shows that surfaceCount from the start-up record reaches the
// table.
int surfaceTableCreate(int count) {
  g_calls.push_back("surfaceTableCreate " + std::to_string(count));
  return 1;
}
int surfaceFails(int) {
  g_calls.push_back("surfaceFails");
  return 0;
}

// Fills the table with entries that succeed. A test that wants a failure has to replace its entry
// after this call, or it would be overwritten.
void InstallRecorders() {
  kuv::Subsystems& s = kuv::TheSubsystems();
  s.fontDefaults = fontDefaults;
  s.fontUninit = fontUninit;
  s.deviceCreate = deviceCreate;
  s.deviceRelease = deviceRelease;
  s.surfaceTableCreate = surfaceTableCreate;
  s.surfaceTableRelease = surfaceTableRelease;
  s.transitionInit = transitionInit;
  s.transitionRelease = transitionRelease;
  s.inputInit = inputInit;
  s.inputUninit = inputUninit;
  s.touchInit = touchInit;
  s.touchUninit = touchUninit;
  s.cursorSetArrow = cursorSetArrow;
  s.soundInit = soundInit;
  s.soundUninit = soundUninit;
  s.debugReportOpen = debugReportOpen;
  s.debugWindowOpen = debugWindowOpen;
  s.debugReportClose = debugReportClose;
  g_calls.clear();
}

// Writes to the same list as the subsystems, so the place of the task release among them can be
// checked.
void TaskRelease(void*) { g_calls.push_back("task release"); }
void TaskNothing(void*) {}

// The tasks are released while the fonts, sound, surfaces and device still exist, so a release
// function can still use them. The surfaces go before the device, and the debug report closes
// last.
TEST_F(LifecycleTest, InitAndTearDownRunInTheirOrder) {
  InstallRecorders();
  StartupParams p = Defaults();
  // Debug mode is what adds the debug report and the debug window to the start-up calls.
  p.debug = 1;
  p.surfaceCount = 77;
  ASSERT_EQ(KuvInit(&p), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"fontDefaults", "debugReportOpen", "deviceCreate",
                                               "surfaceTableCreate 77", "transitionInit", "inputInit",
                                               "soundInit", "debugWindowOpen", "cursorSetArrow", "touchInit"}));
  ASSERT_NE(KuvTaskCreate(TaskNothing, TaskRelease, 4, nullptr, 1, 0, "T"), 0u);
  // Drops the start-up calls so that the next list holds the teardown alone.
  g_calls.clear();
  EXPECT_EQ(KuvUninit(), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"touchUninit", "task release", "fontUninit", "soundUninit",
                                               "inputUninit", "transitionRelease", "surfaceTableRelease",
                                               "deviceRelease", "debugReportClose"}));
  EXPECT_EQ(KuvUninit(), 0);
}

// The entries still allowed to be stand-ins, each for a family not built
// yet; a family that lands installs its functions and takes its lines off.
TEST_F(LifecycleTest, OnlyFamiliesNotBuiltYetKeepTheirStandIns) {
  // The comparison is exact in both directions: it fails when an entry loses its function and also
  // when a family has landed but its names are still listed here.
  EXPECT_EQ(kuv::SubsystemStandIns(kuv::TheSubsystems()),
            (std::vector<std::string>{"videoUpdate", "videoPause", "videoResume", "videoEvents"}));
}

TEST_F(LifecycleTest, StartUpSetsTheFontDefaultsAndTheStandInsSayOnceWhatIsNotBuilt) {
  // Size, colour and effect are moved off their defaults first, so the checks below can only pass
  // if start-up sets them again.
  KuvFontSetFontSize(10);
  KuvFontSetColor(0x123456, 0x654321);
  KuvFontSetEffect(2);
  host::StandInsRearm();
  kuv::TraceClear();
  Start();
  int colour = 0, second = 0;
  KuvFontGetColor(&colour, &second);
  EXPECT_EQ(colour, 0x00FFFFFF);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(KuvFontGetEffect(), 0);
  EXPECT_EQ(KuvFontGetFontSize(), 24);
  EXPECT_EQ(KuvFontGetType(), 0);
  KuvUninit();
  Start();
  KuvUninit();
  std::vector<std::string> lines = kuv::TraceLines(0);
  // Two start-ups and ends: a stand-in that ran says so once.
  for (const std::string& line : lines)
    if (line.ends_with(" : not built")) {
      EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    }
}

struct FailCase {
  const char* name;
  // FailPoint(-1) marks the cases where the setup causes the failure and no point is injected.
  FailPoint point;            // injected unless a subsystem fails instead
  // Runs after the recorders are installed, so it can replace one of them or change the record.
  void (*setup)(StartupParams&);
  const char* text;           // empty: no box
  const char* caption;
  uint32_t style;
  std::vector<std::string> undone;  // subsystem releases after the failure
};

void NoSetup(StartupParams&) {}

// The undone lists show the rule: a failing stage is not released itself, and the stages that had
// succeeded are released newest first. A failing device undoes nothing, a failing transition
// undoes the surfaces and then the device, and a failing random table has the sound to undo as
// well.
TEST_F(LifecycleTest, EachStartUpFailureShowsItsMessageAndLeavesNothingBehind) {
  const uint32_t kTop = host::kMbOk | host::kMbTopmost;
  const std::vector<FailCase> cases = {
      {"core", FailPoint::Core, NoSetup, "", "", 0, {}},
      {"class", FailPoint::WindowClass, NoSetup, "", "", 0, {}},
      {"window", FailPoint::WindowCreate, NoSetup, "システムの初期化時に問題が生じました。", "警告",
       host::kMbOk | host::kMbIconWarning | host::kMbTopmost, {}},
      {"start callback", FailPoint(-1), [](StartupParams& p) { p.startCallback = nullptr; }, "first func error",
       "initialize error", kTop, {}},
      {"scratch", FailPoint::ScratchPool, NoSetup, "メモリ確保に失敗。\n0x00", "initialize error", kTop, {}},
      {"d3d device", FailPoint(-1), [](StartupParams&) { kuv::TheSubsystems().deviceCreate = deviceFails; },
       "DirectX9.0c の初期化に失敗しました。", "初期化エラー", host::kMbOk | host::kMbIconWarning, {}},
      {"dib device", FailPoint(-1),
       [](StartupParams& p) {
         // Without flag bit 3 the device is not Direct3D, and the same failure then shows a
         // different message.
         p.flags &= ~8u;
         kuv::TheSubsystems().deviceCreate = deviceFails;
       },
       "システムの初期化に失敗。\n0x02", "initialize error", kTop, {}},
      {"d3d surfaces", FailPoint(-1), [](StartupParams&) { kuv::TheSubsystems().surfaceTableCreate = surfaceFails; },
       "システムの初期化に失敗。\n0x04", "initialize error", kTop, {"deviceRelease"}},
      {"dib surfaces", FailPoint(-1),
       [](StartupParams& p) {
         p.flags &= ~8u;
         kuv::TheSubsystems().surfaceTableCreate = surfaceFails;
       },
       "システムの初期化に失敗。\n0x05", "initialize error", kTop, {"deviceRelease"}},
      {"transition", FailPoint(-1), [](StartupParams&) { kuv::TheSubsystems().transitionInit = transitionFails; },
       "エフェクトの初期化に失敗。\n0x07", "initialize error", kTop, {"surfaceTableRelease", "deviceRelease"}},
      {"task root", FailPoint::TaskRoot, NoSetup, "システムの初期化に失敗。\n0x06", "initialize error", kTop,
       {"inputUninit", "transitionRelease", "surfaceTableRelease", "deviceRelease"}},
      {"task pool", FailPoint::TaskPool, NoSetup, "システムの初期化に失敗。\n0x06", "initialize error", kTop,
       {"inputUninit", "transitionRelease", "surfaceTableRelease", "deviceRelease"}},
      {"sound", FailPoint(-1), [](StartupParams&) { kuv::TheSubsystems().soundInit = soundFails; },
       "サウンドの初期化に失敗\nスピーカー等の再生環境を確認してください。\n0x09", "initialize error", kTop,
       {"inputUninit", "transitionRelease", "surfaceTableRelease", "deviceRelease"}},
      {"random table", FailPoint::RandomTable, NoSetup, "システムの初期化に失敗。\n0x0A", "initialize error", kTop,
       {"soundUninit", "inputUninit", "transitionRelease", "surfaceTableRelease", "deviceRelease"}},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left a failing entry in the table, so it is rebuilt from the
    // defaults, then given the recorders and last the case's own setup.
    kuv::TheSubsystems() = kuv::DefaultSubsystems();
    InstallRecorders();
    FailPoint point = c.point;
    kuv::test::SetFailPoint([point](FailPoint p) { return p == point; });
    StartupParams p = Defaults();
    c.setup(p);
    // The captured boxes pile up over the cases, so only those added after this count belong to
    // this one.
    size_t boxesBefore = Boxes().size();
    // Cleared so that the invalid handle error checked for the task cases must come from this
    // start-up.
    host::SetLastError(0);
    g_calls.clear();
    EXPECT_EQ(KuvInit(&p), 0);
    std::vector<CapturedBox> boxes = Boxes();
    boxes.erase(boxes.begin(), boxes.begin() + static_cast<long>(boxesBefore));
    if (*c.text) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.text);
      EXPECT_EQ(boxes[0].caption, c.caption);
      EXPECT_EQ(boxes[0].style, c.style);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    if (point == FailPoint::TaskRoot || point == FailPoint::TaskPool) {
      EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);
    }
    // What was built before the failure has been released again, in order.
    std::vector<std::string> releases;
    // The match is by capital letters: Release and Uninit pick out the subsystem releases and skip
    // the start-up calls and debugReportClose.
    for (const std::string& call : g_calls)
      if (call.find("Release") != std::string::npos || call.find("Uninit") != std::string::npos)
        releases.push_back(call);
    EXPECT_EQ(releases, c.undone);
    EXPECT_EQ(KuvGetWindowHandle(), 0u);
    EXPECT_EQ(KuvUninit(), 0);
    // Removes the hook so that it cannot fail a later start-up.
    kuv::test::SetFailPoint(nullptr);
  }
}

// The reported number is one less than the live blocks: one block reports 0 and three report 2.
// With no blocks, or outside debug mode, there is no line at all.
TEST_F(LifecycleTest, UninitReportsLiveBlocksLessOneInDebugMode) {
  struct Case {
    int debug;
    int blocks;
    const char* line;  // empty: no report
  };
  const Case cases[] = {{1, 1, "メモリの解放忘れが 0 個あります"},
                        {1, 3, "メモリの解放忘れが 2 個あります"},
                        {1, 0, ""},
                        {0, 3, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "debug " << c.debug << " blocks " << c.blocks);
    StartupParams p = Defaults();
    p.debug = c.debug;
    ASSERT_EQ(KuvInit(&p), 1);
    std::vector<void*> blocks;
    // Left allocated on purpose through KuvUninit and freed only after the report has been read.
    for (int i = 0; i < c.blocks; ++i) blocks.push_back(KuvMemoryAlloc(8, 0));
    kuv::TraceClear();
    ASSERT_EQ(KuvUninit(), 1);
    std::vector<std::string> report;
    for (const std::string& l : kuv::TraceLines(kuv::kErrorLogWindow)) {
      // The log lines are in Shift JIS and the expected text is UTF-8, so they are converted
      // before they are searched or compared.
      std::string u = host::SjisToUtf8(l);
      if (u.find("解放忘れ") != std::string::npos) report.push_back(u);
    }
    EXPECT_EQ(report, *c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    for (void* b : blocks) KuvMemoryFree(b);
  }
}

TEST_F(LifecycleTest, GettersReadTheLiveRecord) {
  // Before a start-up there is no live record, and the getters answer with zero or null.
  EXPECT_EQ(IsActive(), 0);
  EXPECT_EQ(KuvGetCore(), nullptr);
  EXPECT_EQ(KuvDebugIs(), 0);
  EXPECT_EQ(Kuv3DIs(), 0);
  EXPECT_EQ(KuvGetCmdLine(), nullptr);
  EXPECT_EQ(KuvtimeGetTime(), 0u);

  StartupParams p = Defaults();
  // The check further down compares addresses and not text: the getter must return this very
  // pointer.
  static const char cmd[] = "/DIB";
  p.commandLine = cmd;
  p.instance = 0x1234;
  p.debug = 1;
  p.aspect = 2;
  ASSERT_EQ(KuvInit(&p), 1);
  EXPECT_EQ(KuvGetCmdLine(), cmd);
  EXPECT_EQ(KuvGetInstanceHandle(), 0x1234u);
  EXPECT_EQ(KuvDebugIs(), 1);
  // Returns the flag bit itself, which is 8 and not 1, so callers should test it against zero.
  EXPECT_EQ(Kuv3DIs(), 8);
  EXPECT_NE(KuvGetWindowHandle(), 0u);
  EXPECT_EQ(KuvCheckAspectMode(), 2);
  EXPECT_EQ(IsActive(), 1);  // shown, so active
  EXPECT_EQ(IsMovie(), 0);
  EXPECT_EQ(IsSystemEnd(), 0);
  EXPECT_EQ(KuvGetRender(), 0u);  // no render list yet

  host::SetTestClock(5000);
  EXPECT_EQ(KuvSetChangeWindowModeTime(), 5000u);
  EXPECT_EQ(KuvGetChangeWindowModeTime(), 5000u);
  EXPECT_EQ(KuvUpdateTime(), 5000u);
  // The clock now stands at 5007, but the getter returns the stamp taken by KuvUpdateTime and not
  // the clock.
  host::AdvanceTestClock(7);
  EXPECT_EQ(KuvtimeGetTime(), 5000u);  // the stamp stays for the whole frame

  // Changes the live record, as the copy read next shows, while the aspect and command line from
  // start-up stay.
  KuvFrameRateSet(30);
  StartupParams live;
  KuvGetSystemParameters(&live);
  EXPECT_EQ(live.fps, 30);
  EXPECT_EQ(live.aspect, 2);
  EXPECT_EQ(live.commandLine, cmd);
  KuvUninit();

  p = Defaults();
  p.windowFlags = 1;  // created hidden: not activated
  // With bit 3 cleared the 3D getter must now read 0, against the 8 of the first start-up.
  p.flags &= ~8u;
  ASSERT_EQ(KuvInit(&p), 1);
  EXPECT_EQ(IsActive(), 0);
  EXPECT_EQ(Kuv3DIs(), 0);
}

}  // namespace
