// The debug windows on screen: a dialog of the in-window dialog layer for
// the main debug window and for each list window, kept in step with the
// model by the UI thread's tick.
#pragma once
#include <cstdint>

namespace kuv::dialog {
class Dialog;
}

namespace kuv::debug {

constexpr int kMainView = -1000000;  // the main debug window's view id

// Starts the views (the main debug window at once) and their tick.
void ViewsOpen();
// Hands every view's rect to the model and destroys the views.
void ViewsClose();
// The UI thread's step: refreshes, creates, shows, hides and repaints.
void ViewsTick(uint32_t now);

namespace test {
// The view of a list window (or kMainView), null when it has none.
dialog::Dialog* ViewOf(int id);
}  // namespace test

}  // namespace kuv::debug
