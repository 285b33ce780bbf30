// Input, cursor and touch inside the platform: the per-frame input update,
// the merge of the window's input events, the pad, and the cursor's side of
// the window procedure.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "kuv/core/system_core.h"

namespace kuv {

// Reads and writes of live-record words that the UI thread changes while
// the game thread reads them.
inline int32_t LiveLoad(const int32_t& word) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(word)).load(std::memory_order_relaxed);
}
inline void LiveStore(int32_t& word, int32_t value) {
  std::atomic_ref<int32_t>(word).store(value, std::memory_order_relaxed);
}

// Subsystem entries: the joystick side of SDL and the pad (init), the update
// of every frame (game thread), and the end.
void InputInit();
void InputUpdate();
void InputUninit();
void TouchInit();
void TouchUninit();

// One input event of the window procedure, merged by the game thread's drain.
void InputMergeEvent(SystemCore& core, uintptr_t code, intptr_t lParam);

// Whether the cursor is inside the client area (edges included); in full
// screen, inside the aspect rectangle.
bool CursorInClient(const SystemCore& core);

// Opens the pad again when it was lost (the tail of the mode messages).
void PadReacquire();

// Cursor (cursor.cpp). The window's cursor messages, the arrow of KuvInit,
// the release of the end, and forgetting every SDL cursor before SDL video
// goes away.
intptr_t CursorMessage(uint32_t message, uintptr_t wParam);
void CursorSetArrow();
void CursorRelease();
void CursorForgetAll();
// The image (top-down 0xAARRGGBB) of the cursor made from a file while it
// exists, else null.
const std::vector<uint32_t>* OwnCursorImage(int* width = nullptr);
// Shows the cursor, or hides it (unless the close question is open).
void CursorShow();
void CursorHide();
// Restarts the auto-hide timer with the stored period.
void CursorRestartAutoHide();

namespace test {
// Makes KuvInit find touch support without a touch device.
void ForceTouchSupport(bool force);
}  // namespace test

}  // namespace kuv
