// A dialog of the overlay that is modal for the thread that asks for it
// (the game thread): the dialog is opened on the UI thread and lives there;
// the caller waits for its answer and, while it holds the render lock,
// presents the last game frame again whenever the overlay changes, so the
// dialog is seen over the frame although no frame advances.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "kuv/core/window/sdl_display.h"
#include "kuv/dialog/dialog.h"

namespace kuv::dialog {

class Modal {
 public:
  // Runs open(arg) on the UI thread, which shows the dialog or calls
  // Finish(-1), and waits for Finish. -1 at once on the UI thread, when one
  // is running already or when the window takes no message.
  int Run(void (*open)(void*), void* arg);
  // UI thread: the dialog's answer; the waiting caller returns it.
  void Finish(int result);
  bool Running();

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool running_ = false, finished_ = false;
  int result_ = -1;
};

// One modal dialog of type D at a time, made from a record R on the UI
// thread: D::Create(R*) puts it into the overlay (null when it cannot),
// D::GetResult() answers D::kOpen until the player decides, kConfirmed for
// OK. The dialog is destroyed when it answers or when the window goes.
template <class D, class R>
struct ModalPanel {
  // 1 confirmed, 0 cancelled, -1 when no dialog can be shown (no display).
  static int Run(R* record) {
    if (!record || display::Headless() || !MainSdlWindow()) return -1;
    return modal_.Run(Open, record);
  }
  static D* Shown() { return dialog_.get(); }

 private:
  static void Open(void* record) {
    dialog_ = D::Create(static_cast<R*>(record));
    if (!dialog_) {
      modal_.Finish(-1);
      return;
    }
    SetUser(kGameDialogSlot, Tick, Close);
  }
  static void Tick(uint32_t) {
    if (!dialog_ || dialog_->GetResult() == D::kOpen) return;
    const int result = dialog_->GetResult() == D::kConfirmed ? 1 : 0;
    dialog_.reset();
    SetUser(kGameDialogSlot, nullptr, nullptr);
    modal_.Finish(result);
  }
  static void Close() {
    dialog_.reset();
    modal_.Finish(0);
  }
  static inline Modal modal_;
  static inline std::unique_ptr<D> dialog_;
};

}  // namespace kuv::dialog
