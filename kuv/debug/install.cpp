#include "kuv/debug/install.h"

#include "kuv/debug/model.h"
#include "kuv/debug/tools.h"
#include "kuv/debug/view.h"

namespace kuv {

namespace {

void WindowOpen() {
  debug::DebugWindowOpen();
  debug::ViewsOpen();
}

void WindowsClose() {
  debug::ToolClose();
  debug::ViewsClose();  // the views hand their last rects to the model first
  debug::DebugWindowsClose();
}

}  // namespace

void InstallDebugSubsystems(Subsystems& s) {
  s.debugReportOpen = debug::DebugReportOpen;
  s.debugWindowOpen = WindowOpen;
  s.debugWindowsClose = WindowsClose;
  s.debugReportClose = debug::DebugReportClose;
  s.debugToolToggle = debug::ToolToggle;
}

}  // namespace kuv
