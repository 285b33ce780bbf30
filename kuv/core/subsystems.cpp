#include "kuv/core/subsystems.h"

#include "kuv/core/input/input_state.h"
#include "kuv/core/system_core.h"
#include "kuv/core/window/window_mode.h"

#include "kuv/font/font.h"
#include "kuv/render/device.h"

namespace kuv {

namespace {

// Nothing to create until the render family exists; there is no device, so
// there is nothing that could fail.
int NoDevice(const DeviceSettings&) { return 1; }
int NoSurfaceTable(int) { return 1; }
int NoTransition() { return 1; }
bool NoTransitionRunning() { return false; }
// No render list exists yet: the lock steps go on without a lock.
host::RecursiveLock* NoRenderLock() { return nullptr; }
KuvHandle NoRenderList() { return 0; }
// Without a device nothing needs restoring and every mode change succeeds.
int NoRestoreNeeded() { return 0; }
int Succeeds() { return 1; }
int NoDeviceSwitch(int, const int32_t*) { return 1; }
int NoDeviceResize(int, int) { return 1; }
int NoDeviceAspect(int, int) { return 1; }
// Without a device the virtual screen would fill the client area, or the
// monitor in full screen.
void WholeClientArea(int32_t out[4]) {
  SystemCore* core = Core();
  out[0] = out[1] = 0;
  out[2] = out[3] = 0;
  if (!core) return;
  if (core->fullScreen.load()) {
    out[2] = core->monitorRect[2] - core->monitorRect[0];
    out[3] = core->monitorRect[3] - core->monitorRect[1];
  } else {
    out[2] = core->live.width;
    out[3] = core->live.height;
  }
}
void NoPow(int) {}
void NoTransitionTime(uint32_t) {}
void NoDebugTool(int) {}
// Sound family not built yet: no sound thread is started.
int NoSound() { return 1; }
void Nothing() {}

}  // namespace

Subsystems DefaultSubsystems() {
  Subsystems s{};
  s.desktopRect = WindowDesktopRect;
  s.deviceCreate = NoDevice;
  s.deviceRelease = Nothing;
  s.surfaceTableCreate = NoSurfaceTable;
  s.surfaceTableRelease = Nothing;
  s.transitionInit = NoTransition;
  s.transitionRelease = Nothing;
  s.transitionRunning = NoTransitionRunning;
  s.activeRenderLock = NoRenderLock;
  s.clearRenderLockMark = Nothing;
  s.activeRenderList = NoRenderList;
  s.renderFrame = Nothing;         // render list family
  s.inputInit = InputInit;
  s.inputUpdate = InputUpdate;
  s.inputUninit = InputUninit;
  s.touchInit = TouchInit;
  s.touchUninit = TouchUninit;
  s.cursorSetArrow = CursorSetArrow;
  s.cursorRelease = CursorRelease;
  s.deviceNeedsRestore = NoRestoreNeeded;  // render device family
  s.deviceRestore = Succeeds;
  s.deviceSwitchMode = NoDeviceSwitch;
  s.deviceResize = NoDeviceResize;
  s.deviceSetAspect = NoDeviceAspect;
  s.deviceAspectRect = WholeClientArea;
  s.deviceSetPow = NoPow;
  s.transitionSetTime = NoTransitionTime;
  s.soundInit = NoSound;
  s.soundUninit = Nothing;
  s.fontDefaults = Nothing;        // font family
  s.fontUninit = Nothing;
  s.debugReportOpen = Nothing;     // debug family: log.txt and debug windows
  s.debugWindowOpen = Nothing;
  s.debugWindowsClose = Nothing;
  s.debugReportClose = Nothing;
  s.debugToolToggle = NoDebugTool;
  s.videoUpdate = Nothing;         // window video family
  s.videoPause = Nothing;
  s.videoResume = Nothing;
  s.videoEvents = Nothing;
  s.windowMessage = WindowPrivateMessage;
  InstallRenderSubsystems(s);  // render list, lock, device and frame render
  return s;
}

Subsystems& TheSubsystems() {
  static Subsystems table = DefaultSubsystems();
  return table;
}

}  // namespace kuv
