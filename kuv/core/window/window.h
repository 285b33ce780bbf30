// The platform's one window: a message queue that the UI thread pumps, the
// SDL window behind it (sdl_display.h), whose events the pump turns into
// messages, and the procedure that handles what arrives on the queue.
//
// Positions are client-area positions everywhere (start-up record, live
// record, saved settings), so a window does not move by its frame size from
// one start to the next.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "kuv/include/kuv.h"
#include "host/thread.h"

namespace kuv {

struct Window {
  host::MessageQueue queue;
  KuvHandle handle = 0;
  std::atomic<bool> destroyed{false};
  std::atomic<bool> shown{false};
  int systemInitResult = 0;  // result of the creation message
};

// The window, or null before KuvInit and after KuvUninit.
std::shared_ptr<Window> CurrentWindow();

// True on the thread that created the window (the UI thread).
bool IsUiThread();

// Shows the window (KuvInit, unless the window flags say hidden).
void ShowMainWindow();

// Creates the window; its creation message runs SystemInit with p. False
// when the window cannot be created (the result of SystemInit is in the
// window).
std::shared_ptr<Window> CreateMainWindow(StartupParams* p);
// Destroys the window: the destroy message posts the quit message.
void DestroyMainWindow();
// Forgets the window (after KuvRun returned, or after a failed start).
void ReleaseMainWindow();

// Posts to the window; false when there is none or it is destroyed.
bool PostToWindow(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
// Sends to the window and returns the procedure's result. On the UI thread
// the procedure is called directly; other threads wait for the UI thread,
// or until the end asks their own thread to stop.
intptr_t SendToWindow(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

// The stop flag of the calling platform thread (null on other threads); a
// send waits no longer once it is set.
void SetThreadStopFlag(const std::atomic<bool>* flag);

enum class PumpResult { Nothing, Dispatched, Quit };
// Turns pending SDL events into messages, then takes and handles one message
// of the window's queue on the UI thread, waiting up to waitMs for one. A
// quit message gives Quit and its exit code.
PumpResult PumpOne(uint32_t waitMs, int* exitCode = nullptr);

// Posts an input event of the window to the game thread. A thread that is
// gone takes no posts, so this does not retry; false when not posted.
bool PostInputEvent(uintptr_t code, intptr_t lParam = 0);

// The window procedure.
intptr_t MainWindowProc(Window& w, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace kuv
