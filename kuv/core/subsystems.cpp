#include "subsystems.h"

namespace kuv {

namespace {

// No display layer exists yet: the desktop is a stand-in of 1920 x 1080 at
// the origin until the window family asks the real one.
DesktopRect StandInDesktop() { return DesktopRect{0, 0, 1920, 1080, false}; }

// Nothing to create until the render family exists; there is no device, so
// there is nothing that could fail.
int NoDevice(const DeviceSettings&) { return 1; }
int NoSurfaceTable(int) { return 1; }
int NoTransition() { return 1; }
bool NoTransitionRunning() { return false; }
// No render list exists yet: the lock steps go on without a lock.
host::RecursiveLock* NoRenderLock() { return nullptr; }
KuvHandle NoRenderList() { return 0; }
// Sound family not built yet: no sound thread is started.
int NoSound() { return 1; }
void Nothing() {}
// Messages for parts that do not exist yet get default processing.
intptr_t DefaultProcessing(uint32_t, uintptr_t, intptr_t) { return 0; }

}  // namespace

Subsystems DefaultSubsystems() {
  Subsystems s{};
  s.desktopRect = StandInDesktop;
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
  s.inputInit = Nothing;           // input family: pad and key state
  s.inputUpdate = Nothing;
  s.inputUninit = Nothing;
  s.touchInit = Nothing;
  s.touchUninit = Nothing;
  s.cursorSetArrow = Nothing;
  s.cursorRelease = Nothing;
  s.soundInit = NoSound;
  s.soundUninit = Nothing;
  s.fontDefaults = Nothing;        // font family
  s.fontUninit = Nothing;
  s.debugReportOpen = Nothing;     // debug family: log.txt and debug windows
  s.debugWindowOpen = Nothing;
  s.debugWindowsClose = Nothing;
  s.debugReportClose = Nothing;
  s.videoUpdate = Nothing;         // window video family
  s.windowMessage = DefaultProcessing;
  return s;
}

Subsystems& TheSubsystems() {
  static Subsystems table = DefaultSubsystems();
  return table;
}

}  // namespace kuv
