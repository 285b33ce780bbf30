/*
 * Holds the one current window and carries messages to its procedure. Threads other than the UI
 * thread post or send through the window's queue; the UI thread takes one message at a time in
 * PumpOne, runs MainWindowProc through Dispatch and replies with the result. A send made on the UI
 * thread skips the queue and calls the procedure directly. The system start runs inside the
 * creation message, and destruction marks the window and then queues the quit message that ends
 * the pump.
 */
#include "window.h"

#include <mutex>

#include "clock.h"
#include "messages.h"
#include "msgbox.h"
#include "sjis.h"
#include "subsystems.h"
#include "system_core.h"
#include "test_seams.h"

namespace kuv {

// The end sequence of the window (threads.cpp).
void EndSequence();

namespace {

std::mutex g_windowMutex;
std::shared_ptr<Window> g_window;
std::atomic<uint32_t> g_uiThread{0};
std::atomic<uint32_t> g_nextWindowHandle{0};
thread_local const std::atomic<bool>* t_stopFlag = nullptr;

// A message for a destroyed window is still answered, with 0, so that a sender waiting on it gets
// its reply.
void Dispatch(Window& w, host::Message& m) {
  intptr_t result = w.destroyed.load() ? 0 : MainWindowProc(w, m.message, m.wParam, m.lParam);
  host::MessageQueue::Reply(m, result);
}

void OnClose(Window&) {
  SystemCore* core = Core();
  if (!core) return;
  core->closing.store(1);
  if (g_disableModeChange.load()) {
    KuvEnd();
  } else {
    const char* title = core->live.title ? core->live.title : "";
    int answer = host::ShowMessageBox(SJ("本当に終了しますか？"), title,
                                      host::kMbYesNo | host::kMbIconQuestion | host::kMbTopmost);
    if (answer == host::kIdYes) KuvEnd();
  }
  // Core() is asked again because the pointer from the top is not relied on after the message box
  // and KuvEnd.
  if (SystemCore* c = Core()) c->closing.store(0);
}

}  // namespace

std::shared_ptr<Window> CurrentWindow() {
  std::lock_guard<std::mutex> lock(g_windowMutex);
  // The caller's copy keeps the window alive even if ReleaseMainWindow runs meanwhile.
  return g_window;
}

bool IsUiThread() { return g_uiThread.load() == host::CurrentThreadId(); }

void SetThreadStopFlag(const std::atomic<bool>* flag) { t_stopFlag = flag; }

std::shared_ptr<Window> CreateMainWindow(StartupParams* p) {
  if (FailureInjected(test::FailPoint::WindowCreate)) return nullptr;
  auto w = std::make_shared<Window>();
  w->handle = g_nextWindowHandle.fetch_add(1) + 1;  // never 0
  // Set before the creation message, so that sends made on this thread during the system start run
  // directly instead of waiting on a queue nobody pumps yet.
  g_uiThread.store(host::CurrentThreadId());
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    g_window = w;
  }
  // The creation message runs before creation returns.
  MainWindowProc(*w, kWmCreate, 0, reinterpret_cast<intptr_t>(p));
  return w;
}

void DestroyMainWindow() {
  std::shared_ptr<Window> w = CurrentWindow();
  if (!w || w->destroyed.load()) return;
  MainWindowProc(*w, kWmDestroy, 0, 0);
}

void ReleaseMainWindow() {
  std::shared_ptr<Window> w;
  {
    std::lock_guard<std::mutex> lock(g_windowMutex);
    w.swap(g_window);
  }
  if (w) {
    w->destroyed.store(true);
    w->queue.Close();
  }
}

bool PostToWindow(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::shared_ptr<Window> w = CurrentWindow();
  if (!w || w->destroyed.load()) return false;
  return w->queue.Post(message, wParam, lParam);
}

intptr_t SendToWindow(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::shared_ptr<Window> w = CurrentWindow();
  if (!w || w->destroyed.load()) return 0;
  if (IsUiThread()) return MainWindowProc(*w, message, wParam, lParam);
  // A thread already told to stop gets 0 at once and queues nothing.
  if (t_stopFlag && t_stopFlag->load()) return 0;
  return w->queue.Send(message, wParam, lParam, t_stopFlag).value_or(0);
}

PumpResult PumpOne(uint32_t waitMs, int* exitCode) {
  std::shared_ptr<Window> w = CurrentWindow();
  if (!w) {
    host::SleepMs(waitMs);
    return PumpResult::Nothing;
  }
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
  switch (message) {
    case kWmCreate:
      // The system menu and the input method belong to the display layer.
      g_modeChangeTime.store(host::NowMs());
      w.systemInitResult = SystemInit(w.handle, reinterpret_cast<StartupParams*>(lParam));
      return 0;
    case kWmDestroy:
      w.destroyed.store(true);
      // Posted to the queue itself, since PostToWindow refuses once destroyed is set. PumpOne
      // tests for quit before Dispatch, so the mark does not swallow it.
      w.queue.Post(kWmQuit, 0, 0);
      return 0;
    case kWmClose:
      OnClose(w);
      return 0;  // the window goes only through the end sequence
    case KUV_MSG_END:
      EndSequence();
      return 0;
    case KUV_MSG_CALL:
      // wParam is the function and lParam its argument; a null function is ignored.
      if (wParam) reinterpret_cast<ProcessFunc>(wParam)(reinterpret_cast<void*>(lParam));
      return 0;
    default:
      return TheSubsystems().windowMessage(message, wParam, lParam);
  }
}

}  // namespace kuv
