#include "kuv/debug/install.h"

#include "kuv/core/system_core.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/debug/model.h"
#include "kuv/debug/tools.h"
#include "kuv/debug/view.h"
#include "kuv/render/device.h"

namespace kuv {

namespace {

void WindowOpen() {
  SystemCore* core = Core();
  if (!core) return;
  int32_t x = core->live.x, y = core->live.y;
  if (debug::DebugWindowOpen(&x, &y)) display::SetClientPos(x, y);  // the move reports the live position
  debug::ViewsOpen();
}

void WindowsClose() {
  debug::ToolClose();
  debug::ViewsClose();  // the views hand their last rects to the model first
  debug::DebugWindowsClose();
}

// The end of the platform: whatever is still on screen goes (a start that
// ended without the end sequence writes no positions), then log.txt.
void ReportClose() {
  debug::ToolClose();
  debug::ViewsClose();
  debug::DebugWindowsForget();
  debug::DebugReportClose();
}

// The sound channels' rows, the render device's rows and camera.
constexpr debug::DebugSources kSources = {KuvSoundGetParamByType, DeviceTextureMemoryMb, DeviceGetCamera,
                                          DeviceSetCamera};

}  // namespace

void InstallDebugSubsystems(Subsystems& s) {
  debug::SetSources(&kSources);
  s.debugReportOpen = debug::DebugReportOpen;
  s.debugWindowOpen = WindowOpen;
  s.debugWindowsClose = WindowsClose;
  s.debugReportClose = ReportClose;
  s.debugToolToggle = debug::ToolToggle;
}

}  // namespace kuv
