// Window modes, window size and aspect: the requests that travel to the game
// thread, what the window does with them on the UI thread, the sizing rule
// of the frame drag, and the desktop rect.
#pragma once
#include <cstdint>

#include "kuv/core/subsystems.h"
#include "kuv/core/system_core.h"

namespace kuv {

// The switch between window (0) and full screen (1); 1, or 0 when it failed
// and the previous mode stays. UI thread.
int ChangeWindowMode(SystemCore& core, int mode);
// Keeps the virtual screen's aspect for a dragged outer rect (left, top,
// right, bottom) and the edge being dragged; sets the sizing flag.
void SizingRule(SystemCore& core, uint32_t edge, int32_t rect[4]);
// The frame drag's limits: a quarter to twice the virtual screen while
// running in a window, none in full screen.
void ApplyTrackSizes(SystemCore& core);
// The private messages on the window (the default windowMessage entry).
intptr_t WindowPrivateMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
// The fixed desktop rect when one is set, else the display's (the default
// desktopRect entry).
DesktopRect WindowDesktopRect();

}  // namespace kuv
