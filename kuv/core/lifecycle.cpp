// Life cycle of the platform library: defaults, start-up, tear-down and the
// getters over the system core.
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "host/clock.h"
#include "kuv/core/debug/debugger.h"
#include "kuv/core/end_signals.h"
#include "host/error.h"
#include "kuv/include/kuv.h"
#include "kuv/core/memory.h"
#include "host/msgbox.h"
#include "host/path.h"
#include "host/sjis.h"
#include "kuv/core/subsystems.h"
#include "kuv/core/system_core.h"
#include "kuv/core/task.h"
#include "kuv/core/test_seams.h"
#include "kuv/core/threads.h"
#include "kuv/core/window/window.h"
#include "kuv/random/random.h"

namespace kuv {

// Starts and ends the platform around one heap-allocated SystemCore, which the getters reach
// through an atomic pointer. KuvInit corrects the requested position and creates the main window;
// SystemInit, run by the window's creation message, publishes the core and raises initStep after
// each stage. KuvInit then reads the result from the window and finishes the geometry, cursor and
// touch. SystemTearDown uses initStep to undo only the stages that were reached, so it serves a
// failed start as well as KuvUninit. The globals here live outside the core and can be read when
// no core exists.
std::atomic<int> g_systemEnd{0};
std::atomic<int> g_disableModeChange{0};
std::atomic<uint32_t> g_modeChangeTime{0};
std::atomic<uint32_t> g_workThreadId{0};

namespace {
// The release store in SetCore pairs with the acquire load in Core, so a thread that sees the
// pointer also sees what was written to the core before it was published.
std::atomic<SystemCore*> g_core{nullptr};
}  // namespace

// SystemInit's steps, in order; SystemCore::initStep holds the last one done.
enum InitStep {
  // SystemTearDown compares these with >=, so the values must rise in the order the steps run. A
  // new step needs a number between its neighbours.
  kStepCore = 1,
  kStepDebugReport = 4,
  kStepScratch = 5,
  kStepDevice = 6,
  kStepSurfaces = 7,
  kStepTransition = 8,
  kStepInput = 9,
  kStepTasks = 10,
  kStepSound = 11,
  kStepRandom = 12,
  kStepSearchFolders = 13,
  kStepDebugWindow = 14,
  kStepTouch = 15,
};

namespace {

// Returns 0 after the box is dismissed, so a failing step can report and leave in one return
// statement. It frees nothing; KuvInit does that.
int InitError(const std::string& text) {
  host::ShowMessageBox(text, "initialize error", host::kMbOk | host::kMbTopmost);
  return 0;
}

}  // namespace

SystemCore* Core() { return g_core.load(std::memory_order_acquire); }
void SetCore(SystemCore* core) { g_core.store(core, std::memory_order_release); }

// The highest filter bit set wins, and bit 1 supplies the default of 2 when none is. With
// KuvDefaultCreate's flags 0x441B, pacing 2 and aspect 1, modeWord is 1 | 0 | 4 = 5, filter is 2
// (bit 10), secondFilter is 2 (bit 14), aspectValue is 1 and direct3D is true.
DeviceSettings DeviceSettingsFrom(const StartupParams& p) {
  DeviceSettings d;
  uint32_t f = p.flags;
  d.modeWord = ((f >> 1) & 1u) | (p.pacing == 1 ? 2u : 0u) | (((f >> 4) & 1u) << 2);
  bool mode0 = (d.modeWord & 1u) != 0;
  d.filter = (f & (1u << 11)) ? 3 : (f & (1u << 10)) ? 2 : (f & (1u << 9)) ? 1 : mode0 ? 2 : 0;
  d.secondFilter = (f & (1u << 14)) ? 2 : (f & (1u << 13)) ? 1 : mode0 ? 2 : 0;
  // Aspect modes outside the table's four entries read as 0 rather than
  // beyond its end.
  static constexpr int kAspectValues[4] = {0, 1, 2, 3};
  d.aspectValue = (p.aspect >= 0 && p.aspect < 4) ? kAspectValues[p.aspect] : 0;
  d.direct3D = (f & 8u) != 0;
  return d;
}

// On failure the partly built core stays published with its last initStep, and the caller must
// tear it down.
int SystemInit(KuvHandle window, StartupParams* p) {
  if (!p || FailureInjected(test::FailPoint::Core)) return 0;
  SystemCore* core = new (std::nothrow) SystemCore();
  if (!core) return 0;
  // Published before any step runs because later ones depend on Core(): ThreadScratch returns null
  // without it, and KuvMemoryAlloc counts blocks only while it is set.
  SetCore(core);
  // The clock is already millisecond-grained; there is no timer period to begin.
  core->timerPeriod = 1;
  core->initStep = kStepCore;
  Subsystems& sub = TheSubsystems();

  core->live = *p;
  // From here these three atomics hold the current values; the same fields in live are only the
  // starting ones. KuvGetSystemParameters merges them again.
  core->fps.store(p->fps);
  core->fullScreen.store(p->fullScreen);
  core->aspect.store(p->aspect);
  if (!p->startCallback) return InitError("first func error");

  core->window = window;
  core->clearColour = kClearColour;
  sub.fontDefaults();  // colour 0x00FFFFFF, second colour 0, effect 0, size 24, type 0
  core->programFolder = host::SjisPath(host::ProgramFolder());

  if (core->live.debug) sub.debugReportOpen();
  // The step is recorded without debug mode too, so tear-down tests live.debug as well before it
  // closes the report.
  core->initStep = kStepDebugReport;

  if (FailureInjected(test::FailPoint::ScratchPool) || !ScratchInitForThisThread())
    return InitError(SJ("メモリ確保に失敗。\n0x00"));
  // Counting starts here; blocks taken earlier in the start are not in the total.
  core->allocCount.store(0);
  core->initStep = kStepScratch;

  DeviceSettings settings = DeviceSettingsFrom(core->live);
  if (!sub.deviceCreate(settings)) {
    if (settings.direct3D) {
      host::ShowMessageBox(SJ("DirectX9.0c の初期化に失敗しました。"), SJ("初期化エラー"), host::kMbOk | host::kMbIconWarning);
      return 0;
    }
    return InitError(SJ("システムの初期化に失敗。\n0x02"));
  }
  if (settings.direct3D) KuvErrorLogPrintf("Direct3D mode -> OK");
  core->initStep = kStepDevice;

  if (!sub.surfaceTableCreate(core->live.surfaceCount))
    return InitError(settings.direct3D ? SJ("システムの初期化に失敗。\n0x04") : SJ("システムの初期化に失敗。\n0x05"));
  core->initStep = kStepSurfaces;

  if (!sub.transitionInit()) return InitError(SJ("エフェクトの初期化に失敗。\n0x07"));
  core->initStep = kStepTransition;

  sub.inputInit();  // a missing pad is not fatal
  core->initStep = kStepInput;

  if (!TaskPoolInit(*core)) {
    host::SetLastError(host::kErrorInvalidHandle);
    return InitError(SJ("システムの初期化に失敗。\n0x06"));
  }
  core->initStep = kStepTasks;

  host::SetLastError(host::kErrorSuccess);
  if (!sub.soundInit()) return InitError(SJ("サウンドの初期化に失敗\nスピーカー等の再生環境を確認してください。\n0x09"));
  core->initStep = kStepSound;

  RandomSeed(RandomStartSeed());
  // Widened to 64 bits so the multiplication cannot overflow. The default 2048 entries give 8192
  // bytes; a negative count, or one whose bytes exceed INT32_MAX, leaves the table null and ends
  // the start below.
  int64_t randomBytes = static_cast<int64_t>(core->live.randomCount) * 4;
  if (!FailureInjected(test::FailPoint::RandomTable) && randomBytes >= 0 && randomBytes <= INT32_MAX)
    core->randomTable = static_cast<int32_t*>(KuvMemoryAlloc(static_cast<int>(randomBytes), 0));
  if (!core->randomTable) return InitError(SJ("システムの初期化に失敗。\n0x0A"));
  core->randomCount = core->live.randomCount;
  RandomTableFill(*core);
  core->initStep = kStepRandom;

  KuvSystemPathInit();
  core->initStep = kStepSearchFolders;

  if (core->live.debug) {
    sub.debugWindowOpen();
    KuvErrorLogPrintf("%s", SJ("ライブラリ初期化->OK").c_str());
    KuvErrorLogPrintf("%s", SJ("ライブラリデバッグモード").c_str());
  }
  core->initStep = kStepDebugWindow;
  return 1;
}

// The window must be released and the threads stopped first, since this frees every thread's
// scratch area and the core itself. The reference is dangling on return.
void SystemTearDown(SystemCore& core) {
  Subsystems& sub = TheSubsystems();
  core.running.store(0);
  if (core.initStep >= kStepTouch) sub.touchUninit();
  // Runs before fonts, sound, input, surfaces and device go, so the host's release functions still
  // find them in place.
  if (core.initStep >= kStepTasks) TaskFinalWalk();  // host release functions run here
  TaskPoolFree(core);
  if (core.initStep >= kStepSearchFolders) {
    sub.fontUninit();
    KuvSystemPathUninit();
  }
  // Freed while the core is still published, so the block leaves allocCount before leaks are
  // counted. A start that failed before the table was made passes null, which is ignored.
  KuvMemoryFree(core.randomTable);
  core.randomTable = nullptr;
  if (core.initStep >= kStepSound) sub.soundUninit();
  if (core.initStep >= kStepInput) sub.inputUninit();
  if (core.initStep >= kStepTransition) sub.transitionRelease();
  if (core.initStep >= kStepSurfaces) sub.surfaceTableRelease();
  if (core.initStep >= kStepDevice) sub.deviceRelease();
  int32_t live = core.allocCount.load();
  if (live > 0) {
    core.allocCount.store(--live);
    if (core.live.debug) KuvErrorLogPrintf(SJ("メモリの解放忘れが %d 個あります").c_str(), live);
  }
  ScratchFreeAll();
  if (core.live.debug && core.initStep >= kStepDebugReport) sub.debugReportClose();
  // No timer period to end.
  SetCore(nullptr);
  delete &core;
}

}  // namespace kuv

using kuv::Core;
using kuv::SystemCore;

extern "C" void KuvDefaultCreate(StartupParams* out) {
  if (!out) return;
  // Fields not set below stay 0, startCallback among them. SystemInit refuses a null one, so the
  // host must fill it in before KuvInit.
  std::memset(out, 0, sizeof *out);
  kuv::DesktopRect desk = kuv::TheSubsystems().desktopRect();
  out->title = "WindowTitle";
  out->className = "CLASS";
  out->style = 0x02CF0000;
  out->fps = 60;
  // Centres the default size: on a 1920 x 1080 desktop x is 320 and y is 180.
  out->x = (desk.width - 1280) >> 1;
  out->y = (desk.height - 720) >> 1;
  out->width = 1280;
  out->height = 720;
  out->virtualWidth = 1280;
  out->virtualHeight = 720;
  out->surfaceCount = 256;
  out->reserved = 512;
  out->randomCount = 2048;
  out->flags = 0x441B;
  out->pacing = 2;
  out->aspect = 1;
  out->wmvFromFile = 1;
}

extern "C" int KuvInit(StartupParams* p) {
  if (!p || p->width == 0 || p->height == 0) return 0;
  if (Core()) return 0;  // one system at a time
  if (kuv::FailureInjected(kuv::test::FailPoint::WindowClass)) return 0;
  // These globals outlive a core, so values left by an earlier run are cleared before a new window
  // or thread can read them.
  kuv::g_systemEnd.store(0);
  kuv::g_workThreadId.store(0);
  kuv::ResetThreadState();

  kuv::Subsystems& sub = kuv::TheSubsystems();
  kuv::DesktopRect desk = sub.desktopRect();
  if (p->x < desk.originX || p->y < desk.originY || p->x > desk.width + desk.originX ||
      p->y > desk.height + desk.originY) {
    // Written back into the caller's record, so the window, the core's live copy and windowRect
    // all use the corrected position.
    p->x = (desk.width - p->width) >> 1;
    p->y = (desk.height - p->height) >> 1;
  }
  if (desk.fixed) p->x = p->y = 0;

  // The client area is placed at (x, y); the frame is the display layer's.
  std::shared_ptr<kuv::Window> w = kuv::CreateMainWindow(p);
  if (!w) {
    host::ShowMessageBox(SJ("システムの初期化時に問題が生じました。"), SJ("警告"),
                         host::kMbOk | host::kMbIconWarning | host::kMbTopmost);
    return 0;
  }
  SystemCore* core = Core();
  // The window can exist although SystemInit failed inside its creation, so both its stored result
  // and the core are checked.
  if (!w->systemInitResult || !core) {
    // Nothing is left behind by a failed start: what was built goes again.
    if (core) kuv::SystemTearDown(*core);
    kuv::ReleaseMainWindow();
    return 0;
  }

  core->startClientWidth = p->width;
  core->aspectRect[0] = 0;
  core->aspectRect[1] = 0;
  core->aspectRect[2] = p->width;
  core->aspectRect[3] = p->height;
  core->windowRect[0] = p->x;
  core->windowRect[1] = p->y;
  core->windowRect[2] = p->x + p->width;
  core->windowRect[3] = p->y + p->height;
  core->modeChangeEnabled.store(1);

  sub.cursorSetArrow();
  // With bit 0 set the window stays hidden and active is not raised here.
  if (!(p->windowFlags & 1)) {
    kuv::ShowMainWindow();
    // Showing the window activates it; the display layer reports later changes.
    core->active.store(1);
  }
  // One side reaching the desktop's size is enough: 1280 x 720 on a 1280 x 1024 desktop counts as
  // full screen.
  if (desk.fixed || p->width >= desk.width || p->height >= desk.height) core->fullScreen.store(1);
  sub.touchInit();
  // Set only after touchInit has run, so a tear-down from an earlier step never calls touchUninit.
  core->initStep = kuv::kStepTouch;
  return 1;
}

extern "C" void KuvGetSystemParameters(StartupParams* out) {
  SystemCore* core = Core();
  if (!out || !core) return;
  *out = core->live;
  out->fps = core->fps.load();
  out->fullScreen = core->fullScreen.load();
  out->aspect = core->aspect.load();
}

extern "C" int KuvUninit(void) {
  SystemCore* core = Core();
  if (!core) return 0;
  core->running.store(0);
  // Threads still there (KuvRun left early or never ran the end) stop first.
  if (core->threads.workExists.load() || core->threads.gameExists.load()) kuv::StopThreads();
  kuv::ReleaseMainWindow();
  // Read after StopThreads, which is where a thread can turn out not to have stopped.
  if (core->threads.abandoned) {
    // A thread that did not stop may still use the core: it is not freed.
    kuv::DebuggerWrite("KuvUninit: a thread is still running; the system is left in place\n");
    // The core is unpublished but not deleted, so the getters report no system and KuvInit can
    // start another.
    kuv::SetCore(nullptr);
    kuv::EndSignalsRestore();
    return 1;
  }
  kuv::SystemTearDown(*core);
  kuv::EndSignalsRestore();
  return 1;
}

extern "C" int IsActive(void) {
  SystemCore* core = Core();
  // A minimised window counts as inactive even while the active flag is still 1.
  if (!core || core->minimised.load()) return 0;
  return core->active.load();
}

extern "C" int IsMovie(void) {
  SystemCore* core = Core();
  return core ? core->movie.load() : 0;
}

extern "C" int IsSystemEnd(void) { return kuv::g_systemEnd.load(); }

extern "C" void* KuvGetCore(void) {
  SystemCore* core = Core();
  if (!core) return nullptr;
  return (core->live.flags & 8) ? core->d3dDevice : core->dibDevice;
}

extern "C" KuvHandle KuvGetRender(void) { return kuv::TheSubsystems().activeRenderList(); }

extern "C" int Kuv3DIs(void) {
  SystemCore* core = Core();
  // Gives 8, not 1, when Direct3D is on; test it against zero.
  return core ? static_cast<int>(core->live.flags & 8) : 0;
}

extern "C" int KuvDebugIs(void) {
  SystemCore* core = Core();
  return core ? core->live.debug : 0;
}

extern "C" const char* KuvGetCmdLine(void) {
  SystemCore* core = Core();
  return core ? core->live.commandLine : nullptr;
}

extern "C" KuvHandle KuvGetWindowHandle(void) {
  SystemCore* core = Core();
  return core ? core->window : 0;
}

extern "C" uintptr_t KuvGetInstanceHandle(void) {
  SystemCore* core = Core();
  return core ? core->live.instance : 0;
}

extern "C" int KuvCheckWindowMode(void) {
  SystemCore* core = Core();
  return core ? core->fullScreen.load() : 0;
}

extern "C" int KuvCheckAspectMode(void) {
  SystemCore* core = Core();
  return core ? core->aspect.load() : 0;
}

// Kept outside the core, so it can be set before KuvInit, which does not reset it.
extern "C" void KuvDisableChangeWindowMode(int flag) { kuv::g_disableModeChange.store(flag); }

extern "C" uint32_t KuvGetChangeWindowModeTime(void) { return kuv::g_modeChangeTime.load(); }

extern "C" uint32_t KuvSetChangeWindowModeTime(void) {
  // Read once, so the stored and the returned time are the same.
  uint32_t now = host::NowMs();
  kuv::g_modeChangeTime.store(now);
  return now;
}

extern "C" void KuvDebugDump(void) {}
