/*
 * Runs the one window from creation to release and carries work between the UI thread and the game
 * thread. PumpOne turns SDL events into queue messages, takes one and hands it to MainWindowProc,
 * which keeps position, activation and touch state in the SystemCore and passes clicks and mode
 * requests on through PostInputEvent. Other threads reach the procedure through PostToWindow or
 * SendToWindow. The order of a run is CreateMainWindow, ShowMainWindow, PumpOne until it gives
 * Quit, then ReleaseMainWindow; DestroyMainWindow is what leads to the Quit.
 */
#include "kuv/core/window/window.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>

#include "host/clock.h"
#include "kuv/core/debug/debugger.h"
#include "kuv/core/input/input_state.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/core/messages.h"
#include "host/msgbox.h"
#include "host/sjis.h"
#include "kuv/core/subsystems.h"
#include "kuv/core/system_core.h"
#include "kuv/core/test_seams.h"
#include "kuv/core/threads.h"
#include "kuv/core/window/window_mode.h"

namespace kuv {

// The end sequence of the window (threads.cpp).
void EndSequence();

namespace {

// Guards the pointer g_window, not the window's contents. Callers of CurrentWindow hold their own
// reference, so the object outlives a release that happens meanwhile.
std::mutex g_windowMutex;
std::shared_ptr<Window> g_window;
std::atomic<uint32_t> g_uiThread{0};
std::atomic<uint32_t> g_nextWindowHandle{0};
// One flag pointer per thread, so each platform thread gives up its sends on its own stop request.
thread_local const std::atomic<bool>* t_stopFlag = nullptr;

// A message still queued when the window is destroyed skips the procedure but is answered with 0,
// so its sender gets a reply.
void Dispatch(Window& w, host::Message& m) {
  intptr_t result = w.destroyed.load() ? 0 : MainWindowProc(w, m.message, m.wParam, m.lParam);
  host::MessageQueue::Reply(m, result);
}

void OnClose() {
  SystemCore* core = Core();
  if (!core) return;
  CursorShow();
  CursorRestartAutoHide();
  // Marks the close question as open; it is cleared below once the answer is dealt with.
  core->closing.store(1);
  if (g_disableModeChange.load()) {
    KuvEnd();
  } else {
    const char* title = core->live.title ? core->live.title : "";
    int answer = host::ShowMessageBox(SJ("本当に終了しますか？"), title,
                                      host::kMbYesNo | host::kMbIconQuestion | host::kMbTopmost);
    if (answer == host::kIdYes) KuvEnd();
  }
  // Core() is asked again because the box and KuvEnd ran in between; the pointer from the top is
  // not relied on after them.
  if (SystemCore* c = Core()) {
    c->closing.store(0);
    if (c->movie.load() && CursorInClient(*c)) CursorHide();
  }
}

void OnSize(SystemCore& core, uintptr_t kind, intptr_t lParam) {
  if (kind == kSizeRestored) core.minimised.store(0);
  if (kind == kSizeMinimized) core.minimised.store(1);
  if (kind == kSizeMaximized) {
    if (core.threads.gameExists.load())
      PostInputEvent(8);
    else
      core.fullScreen.store(1);
  }
  // During a frame drag no size is taken; OnExitSizeMove takes the final one.
  if (core.sizing.load()) return;
  KuvRect desk;
  if (KuvIsDesktopRectFix() && KuvGetDesktopRect(&desk)) {
    KuvChangeWindowSize(desk.right - desk.left, desk.bottom - desk.top);
    return;
  }
  if (kind == kSizeMinimized) return;  // a minimised window has no client size to take
  // Both halves are read as unsigned 16-bit values, so a width of 40000 stays 40000 instead of
  // turning negative.
  int32_t w = static_cast<uint16_t>(PointX(lParam)), h = static_cast<uint16_t>(PointY(lParam));
  // A size equal to the live record asks for nothing. This ends the round trip when the window
  // reports a size that was already recorded.
  if (w != LiveLoad(core.live.width) || h != LiveLoad(core.live.height)) KuvChangeWindowSize(w, h);
}

void OnActivate(SystemCore& core, uintptr_t wParam) {
  int active = static_cast<int>(wParam & 0xFFFF);
  core.active.store(active);
  if (active) {
    core.minimised.store(display::IsMinimised() ? 1 : 0);
  } else {
    KuvInputClear();
    // An inactive window counts as minimised even if it is visible: kWmMove then leaves the live
    // position alone, and a size request changes nothing until the flag is cleared.
    core.minimised.store(1);
  }
}

void OnSysKeyDown(uintptr_t key, intptr_t context) {
  // Bit 29 is set while Alt is held, so the keys below mean Alt+Enter and Alt+F4.
  if (!(context & (1 << 29))) return;  // F10: no window menu
  if (key == kVkReturn) {
    if (!g_disableModeChange.load()) PostInputEvent(8);
  } else if (key == kVkF4) {
    SendToWindow(kWmClose);
  }
}

intptr_t OnSysCommand(SystemCore& core, uintptr_t command) {
  // The low four bits of a system command are reserved for the system and are masked off here; the
  // restore item below is compared with the full value.
  switch (command & 0xFFF0) {
    case kScKeyMenu:
    case kScMonitorPower:
      return 0;
    case kScMaximize:
      PostInputEvent(8);  // the window is not maximised
      return 0;
    case kScScreenSave:
      // Whether the screen saver may start is set on the display when the
      // window is made (flags bit 2); nothing more to pass on here.
      return 0;
    default:
      break;
  }
  if (command == kScRestoreItem) KuvChangeWindowSize(core.live.virtualWidth, core.live.virtualHeight);
  return 0;
}

// True when every bit of the mask is set in the value; the callers then use bit 0x80 to tell touch
// from pen in the log.
bool PenOrTouch(uintptr_t extra) { return (extra & kPenSignatureMask) == kPenSignatureMask; }

void OnRButtonDown(SystemCore& core, uintptr_t extra) {
  if (!core.input.touchEnabled.load()) {
    PostInputEvent(0x01000000);
    return;
  }
  if (!PenOrTouch(extra)) return;  // a real mouse while touch input is on
  DebuggerWrite((extra & 0x80) ? "TOUCH:RB_DOWN\n" : "TOUCH:RPEN_DOWN\n");
  core.input.touchFlags.fetch_or(8);
}

void OnRButtonUp(SystemCore& core, uintptr_t extra) {
  if (core.input.touchEnabled.load() && PenOrTouch(extra))
    DebuggerWrite((extra & 0x80) ? "TOUCH:RB_UP\n" : "TOUCH:RPEN_UP\n");
}

// Builds touchFlags from single contacts: 1 for contact 0 down, 2 for contact 1 down, 4 for any
// touch message. Contact 0 down gives 5, contact 1 down then gives 7, and lifting either one
// clears the whole word, including the 8 set by OnRButtonDown. Further contacts set the position
// and bit 4 only.
void OnTouch(SystemCore& core, uintptr_t contact, intptr_t input) {
  InputWords& in = core.input;
  // The position is in hundredths of a pixel; the division goes towards zero.
  int32_t x = TouchX100(input) / 100, y = TouchY100(input) / 100;
  in.touchX.store(x);
  in.touchY.store(y);
  display::WarpMouse(x, y);
  char line[64];
  std::snprintf(line, sizeof line, "TOUCH x=%d y=%d\n", x, y);
  DebuggerWrite(line);
  in.touchFlags.fetch_or(4);
  uint32_t flags = TouchFlags(input);
  if (contact == 0) {
    if (flags & kTouchUp) {
      in.touchFlags.store(0);
      DebuggerWrite("TOUCHEVENTF_UP_0\n");
    } else if (flags & kTouchDown) {
      in.touchFlags.fetch_or(1);
      DebuggerWrite("TOUCHEVENTF_DOWN_0\n");
    }
  } else if (contact == 1) {
    if (flags & kTouchUp) {
      in.touchFlags.store(0);
      DebuggerWrite("TOUCHEVENTF_UP_1\n");
    } else if (flags & kTouchDown) {
      in.touchFlags.fetch_or(2);
      DebuggerWrite("TOUCHEVENTF_DOWN_1\n");
    }
  }
}

void OnExitSizeMove(SystemCore& core) {
  if (!core.fullScreen.load() && core.sizing.load()) {
    // The drag could not be held to the aspect while it happened; the rect
    // that the sizing rule kept is applied now.
    int32_t frame[4];
    display::FrameExtents(frame);
    int32_t x = LiveLoad(core.live.x), y = LiveLoad(core.live.y);
    // windowRect is an outer rect, so the frame comes off. With a frame of 8, 31, 8, 8 the rect
    // 100, 100, 1076, 679 gives a client area of 960 x 540.
    int32_t w = core.windowRect[2] - core.windowRect[0] - frame[0] - frame[2];
    int32_t h = core.windowRect[3] - core.windowRect[1] - frame[1] - frame[3];
    if (w > 0 && h > 0) display::SetClientRect(x, y, w, h);
    // The size is read back, since the live record must hold what the window really has, also when
    // the rect was too small to apply.
    display::ClientSize(&w, &h);
    LiveStore(core.live.width, w);
    LiveStore(core.live.height, h);
    KuvChangeWindowSize(w, h);
  }
  // Cleared last: SetClientRect reports its size at once, and OnSize must still ignore that
  // report.
  core.sizing.store(0);
}

}  // namespace

std::shared_ptr<Window> CurrentWindow() {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  return g_window;
}

bool IsUiThread() { return g_uiThread.load() == host::CurrentThreadId(); }

void SetThreadStopFlag(const std::atomic<bool>* flag) { t_stopFlag = flag; }

// Returns the window even when SystemInit failed, so the caller has to check systemInitResult as
// well as null. p is handed on as a pointer and must stay valid during the call.
std::shared_ptr<Window> CreateMainWindow(StartupParams* p) {
  if (FailureInjected(test::FailPoint::WindowCreate)) return nullptr;
  if (!display::Open(*p)) return nullptr;
  auto w = std::make_shared<Window>();
  w->handle = g_nextWindowHandle.fetch_add(1) + 1;  // never 0
  // The thread id and g_window are both set before the creation message, so code run by SystemInit
  // can already find the window and send to it directly.
  g_uiThread.store(host::CurrentThreadId());
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    g_window = w;
  }
  // The creation message runs before creation returns; the first move and
  // size follow it.
  MainWindowProc(*w, kWmCreate, 0, reinterpret_cast<intptr_t>(p));
  if (w->systemInitResult) {
    // Start-up may have moved it (debug mode puts it where the last run left it).
    SystemCore* core = Core();
    int32_t x = core ? LiveLoad(core->live.x) : p->x, y = core ? LiveLoad(core->live.y) : p->y;
    MainWindowProc(*w, kWmMove, 0, PackPoint(x, y));
    MainWindowProc(*w, kWmSize, kSizeRestored, PackPoint(p->width, p->height));
  }
  return w;
}

void ShowMainWindow() {
  std::shared_ptr<Window> w = CurrentWindow();
  if (!w) return;
  w->shown.store(true);
  display::Show();
}

void DestroyMainWindow() {
  std::shared_ptr<Window> w = CurrentWindow();
  if (!w || w->destroyed.load()) return;
  // Calls the procedure directly and so belongs on the UI thread. The SDL window stays until
  // ReleaseMainWindow.
  MainWindowProc(*w, kWmDestroy, 0, 0);
}

void ReleaseMainWindow() {
  std::shared_ptr<Window> w;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    // The pointer is taken out under the lock, and the queue is closed after the lock is released.
    // From here on CurrentWindow gives null to new callers.
    w.swap(g_window);
  }
  if (w) {
    w->destroyed.store(true);
    w->queue.Close();
  }
  CursorForgetAll();
  display::Close();
}

bool PostInputEvent(uintptr_t code, intptr_t lParam) {
  // The game thread's queue refuses posts only once the thread has left.
  return PostToGameThread(KUV_MSG_CALL, code, lParam);
}

bool PostToWindow(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::shared_ptr<Window> w = CurrentWindow();
  if (!w || w->destroyed.load()) return false;
  return w->queue.Post(message, wParam, lParam);
}

intptr_t SendToWindow(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::shared_ptr<Window> w = CurrentWindow();
  if (!w || w->destroyed.load()) return 0;
  // The UI thread must not queue a send to itself: it would wait for an answer that only its own
  // pump can give.
  if (IsUiThread()) return MainWindowProc(*w, message, wParam, lParam);
  if (t_stopFlag && t_stopFlag->load()) return 0;
  // Gives 0 when no answer came, which a caller can't tell from a procedure result of 0.
  return w->queue.Send(message, wParam, lParam, t_stopFlag).value_or(0);
}

PumpResult PumpOne(uint32_t waitMs, int* exitCode) {
  std::shared_ptr<Window> w = CurrentWindow();
  if (!w) {
    // Waits out the time even without a window, so a loop around PumpOne does not spin.
    host::SleepMs(waitMs);
    return PumpResult::Nothing;
  }
  if (IsUiThread()) display::PumpEvents();
  host::Message m;
  if (!w->queue.Get(m, waitMs)) return PumpResult::Nothing;
  if (m.message == kWmQuit) {
    if (exitCode) *exitCode = static_cast<int>(m.wParam);
    host::MessageQueue::Reply(m, 0);
    return PumpResult::Quit;
  }
  Dispatch(*w, m);
  return PumpResult::Dispatched;
}

intptr_t MainWindowProc(Window& w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kWmCreate) {
    // No window menu exists to change; the input method is off while the
    // game runs (the name entry turns text input on by itself).
    g_modeChangeTime.store(host::NowMs());
    SDL_StopTextInput();
    w.systemInitResult = SystemInit(w.handle, reinterpret_cast<StartupParams*>(lParam));
    return 0;
  }
  // Creation and destruction are handled before the Core() check, because neither depends on a
  // core being there.
  if (message == kWmDestroy) {
    w.destroyed.store(true);
    // Posted straight to the queue: PostToWindow refuses as soon as destroyed is set.
    w.queue.Post(kWmQuit, 0, 0);
    return 0;
  }
  SystemCore* core = Core();
  if (!core) return 0;
  Subsystems& sub = TheSubsystems();
  switch (message) {
    case kWmMove:
      // The input origin follows every move, while the live position, which later placements start
      // from, keeps its value during a minimise.
      core->input.originX.store(PointX(lParam));
      core->input.originY.store(PointY(lParam));
      if (!core->minimised.load()) {
        LiveStore(core->live.x, PointX(lParam));
        LiveStore(core->live.y, PointY(lParam));
      }
      return 0;
    case kWmSize:
      OnSize(*core, wParam, lParam);
      return 0;
    case kWmActivate:
      OnActivate(*core, wParam);
      return 0;
    case kWmActivateApp:
      if (!wParam) core->active.store(0);
      return 0;
    case kWmClose:
      OnClose();
      return 0;  // the window goes only through the end sequence
    case kWmEraseBkgnd:
      return core->sizing.load() ? 1 : 0;
    case kWmGetMinMaxInfo:
      ApplyTrackSizes(*core);
      return 0;
    case kWmSysKeyDown:
      OnSysKeyDown(wParam, lParam);
      return 0;
    case kWmSysCommand:
      return OnSysCommand(*core, wParam);
    case kWmTaskbarMenu:
      if (core->fullScreen.load()) display::RestoreWindow();
      return 0;
    case kWmNcMouseMove:
      CursorShow();
      return 0;
    case kWmNcLButtonDblClk:
      PostInputEvent(8);
      return 0;
    case kWmMouseMove:
      if (core->movie.load()) {
        CursorHide();
      } else {
        CursorShow();
        CursorRestartAutoHide();
      }
      return 0;
    case kWmTimer:
      if (CursorInClient(*core)) CursorHide();
      return 0;
    case kWmLButtonDown:
      PostInputEvent(0x00800000);
      return 0;
    case kWmMButtonDown:
      PostInputEvent(0x02000000);
      return 0;
    case kWmLButtonDblClk:
      PostInputEvent(1);
      return 0;
    case kWmRButtonDblClk:
      PostInputEvent(2);
      return 0;
    case kWmMButtonDblClk:
      PostInputEvent(4);
      return 0;
    case kWmMouseWheel: {
      int16_t delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
      // The high word is a signed wheel step: 120 posts -1 and -120 posts 1.
      PostInputEvent(16, delta < 0 ? 1 : -1);
      return 0;
    }
    case kWmRButtonDown:
      OnRButtonDown(*core, wParam);
      return 0;
    case kWmRButtonUp:
      OnRButtonUp(*core, wParam);
      return 0;
    case kWmSizing:
      // lParam points to the caller's four edges, which SizingRule changes in place, so this
      // message has to be sent and not posted.
      if (!core->fullScreen.load()) SizingRule(*core, static_cast<uint32_t>(wParam), reinterpret_cast<int32_t*>(lParam));
      return 1;
    case kWmExitSizeMove:
      OnExitSizeMove(*core);
      return 0;
    case kWmTouch:
      if (!core->input.touchEnabled.load() || !display::TouchBound()) return 0;
      OnTouch(*core, wParam, lParam);
      return 0;
    case KUV_MSG_END:
      EndSequence();
      return 0;
    case KUV_MSG_CALL:
      // Runs a function on the UI thread with lParam as its argument; KuvWindowSetPos and
      // KuvWindowSetTitle use it from other threads.
      if (wParam) reinterpret_cast<ProcessFunc>(wParam)(reinterpret_cast<void*>(lParam));
      return 0;
    default:
      return sub.windowMessage(message, wParam, lParam);
  }
}

}  // namespace kuv
