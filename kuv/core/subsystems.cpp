#include "kuv/core/subsystems.h"

#include "kuv/core/input/input_state.h"
#include "kuv/core/system_core.h"
#include "kuv/core/window/window_mode.h"
#include "kuv/debug/install.h"
#include "kuv/font/font.h"
#include "kuv/render/device.h"
#include "kuv/render/fx/fx.h"
#include "kuv/render/transition/transition.h"
#include "kuv/sound/system/sound_system.h"
#include "kuv/video/window_video.h"

namespace kuv {

Subsystems DefaultSubsystems() {
  Subsystems s{};
  s.desktopRect = WindowDesktopRect;
  s.inputInit = InputInit;
  s.inputUpdate = InputUpdate;
  s.inputUninit = InputUninit;
  s.touchInit = TouchInit;
  s.touchUninit = TouchUninit;
  s.cursorSetArrow = CursorSetArrow;
  s.cursorRelease = CursorRelease;
  s.fontDefaults = FontDefaults;
  s.fontUninit = FontUninit;
  s.windowMessage = WindowPrivateMessage;
  InstallRenderSubsystems(s);      // render list, lock, device and frame render
  InstallSoundSubsystems(s);       // mixer, output and the sound thread
  InstallTransitionSubsystems(s);  // the capture surface and the running transition
  InstallVideoSubsystems(s);       // the window video (after the sound, whose end it precedes)
  InstallFxHooks();                // the devices' fx draws
  InstallDebugSubsystems(s);       // log.txt, debug windows and tools
  return s;
}

Subsystems& TheSubsystems() {
  static Subsystems table = DefaultSubsystems();
  return table;
}

}  // namespace kuv
