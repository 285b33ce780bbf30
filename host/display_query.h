// The monitors and the screen metrics the game's settings commands ask for,
// from SDL's displays. Without a real display (the offscreen and dummy
// drivers, or no video at all) one 1920 x 1080 monitor at the origin stands
// in, the desktop the platform's window uses then.
#pragma once
#include <cstdint>

namespace host {

struct MonitorRect {
  int32_t left, top, right, bottom;
};

// The full rectangle of the monitor nearest to the point.
MonitorRect MonitorNearest(int32_t x, int32_t y);

// The metric of a GetSystemMetrics index: 0/1 the primary screen's size,
// 16/17 the client size a full-screen window gets (the primary display's
// usable area), 43 the mouse buttons (3), 76-79 the virtual screen's
// origin and size (all displays), 80 the monitor count; other indices 0.
int32_t SystemMetric(int32_t index);

}  // namespace host
