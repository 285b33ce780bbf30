/*
 * Blocks the calling thread while a dialog runs on the UI thread. Run posts the opening call, then
 * waits in short steps until Finish stores the answer, presenting again whenever the overlay's
 * generation has changed. One mutex guards the flags and the result.
 */
#include "kuv/dialog/modal.h"

#include <chrono>

#include "kuv/core/messages.h"
#include "kuv/core/window/window.h"
#include "kuv/dialog/overlay.h"
#include "kuv/render/device.h"
#include "kuv/render/render_list.h"

namespace kuv::dialog {

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(15);

// Shows the last game frame with the overlay as it is now.
void PresentAgain() {
  host::RecursiveLock* lock = ActiveRenderLock();
  if (lock && lock->HeldByCurrentThread()) DeviceEndFrame();
}

}  // namespace

int Modal::Run(void (*open)(void*), void* arg) {
  // Waiting here would block the very thread that has to run open.
  if (IsUiThread()) return -1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return -1;
    running_ = true;
    finished_ = false;
    result_ = -1;
  }
  if (!PostToWindow(KUV_MSG_CALL, reinterpret_cast<uintptr_t>(open), reinterpret_cast<intptr_t>(arg))) {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    return -1;
  }
  uint32_t shown = OverlayGeneration();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!finished_) {
    done_.wait_for(lock, kPollStep);
    if (finished_) break;
    const uint32_t now = OverlayGeneration();
    if (now == shown) continue;
    shown = now;
    // Released while presenting, so that Finish on the UI thread need not wait for the drawing.
    lock.unlock();
    PresentAgain();
    lock.lock();
  }
  running_ = false;
  return result_;
}

void Modal::Finish(int result) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first answer stands; later ones are ignored.
    if (!running_ || finished_) return;
    result_ = result;
    finished_ = true;
  }
  done_.notify_all();
}

bool Modal::Running() {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ && !finished_;
}

}  // namespace kuv::dialog
