// The parts of start-up, the frame and tear-down that belong to other
// families (render device, input, sound, fonts, debug window, window modes).
// The life cycle and the frame call them through this table at their place
// in the order; each family puts its functions into the table when it
// exists. Until then its entries are stand-ins that trace
// "<entry> : not built" once and let start-up go on.
#pragma once
#include <cstdint>

#include "kuv/include/kuv.h"
#include "host/thread.h"

namespace kuv {

// What the render device is created from (derived from StartupParams).
struct DeviceSettings {
  uint32_t modeWord = 0;  // bit 0 flags bit 1, bit 1 pacing == 1, bit 2 flags bit 4
  int filter = 0;
  int secondFilter = 0;
  int aspectValue = 0;
  bool direct3D = false;  // flags bit 3
};

struct DesktopRect {
  int32_t originX = 0, originY = 0;  // top-left of the virtual desktop
  int32_t width = 0, height = 0;
  bool fixed = false;  // a fixed desktop rect is set
};

struct Subsystems {
  // Display: the desktop the window is placed on.
  DesktopRect (*desktopRect)();

  // Render device, its surface table and the transition's capture surface.
  // Create functions return 1 on success.
  int (*deviceCreate)(const DeviceSettings&);
  void (*deviceRelease)();
  int (*surfaceTableCreate)(int count);
  void (*surfaceTableRelease)();
  int (*transitionInit)();
  void (*transitionRelease)();
  bool (*transitionRunning)();
  // The render lock of the active render list, null while there is none.
  host::RecursiveLock* (*activeRenderLock)();
  // Clears the lock's held mark before a handshake leaves the lock.
  void (*clearRenderLockMark)();
  KuvHandle (*activeRenderList)();
  void (*renderFrame)();

  // Input, cursor and touch.
  void (*inputInit)();
  void (*inputUpdate)();
  void (*inputUninit)();
  void (*touchInit)();
  void (*touchUninit)();
  void (*cursorSetArrow)();
  void (*cursorRelease)();

  // Render device parts of the window's mode messages. Each returns 1 on
  // success. Restore is asked only when needsRestore says so; switchMode
  // gets the monitor rect for full screen (0 on a failed selection of the
  // presentation, -1 on failed resets); setAspect resets the device in full
  // screen; aspectRect gives the part of the client area that shows the
  // virtual screen; setPow is the Direct3D device's power-of-two flag.
  int (*deviceNeedsRestore)();
  int (*deviceRestore)();
  int (*deviceSwitchMode)(int fullScreen, const int32_t monitorRect[4]);
  int (*deviceResize)(int width, int height);
  int (*deviceSetAspect)(int mode, int fullScreen);
  void (*deviceAspectRect)(int32_t out[4]);
  void (*deviceSetPow)(int flag);
  // Sets the running screen transition's length (ms).
  void (*transitionSetTime)(uint32_t ms);

  // Sound (starts and stops the sound thread); init returns 1 on success.
  int (*soundInit)();
  void (*soundUninit)();

  // Fonts and the glyph sheet.
  void (*fontDefaults)();
  void (*fontUninit)();

  // Debug mode: report folder and log.txt, main debug window, their end.
  void (*debugReportOpen)();
  void (*debugWindowOpen)();
  void (*debugWindowsClose)();
  void (*debugReportClose)();

  // Debug tools: 1 sprite status, 2 camera; a second ask closes the open one.
  void (*debugToolToggle)(int which);

  // Window video (movie family): the frame update, pause and resume around
  // the mode messages, and the video's events on the window.
  void (*videoUpdate)();
  void (*videoPause)();
  void (*videoResume)();
  void (*videoEvents)();

  // Window messages the core's procedure does not handle itself: device
  // restore, mode switch, size, aspect, debug tools, video events, cursor.
  intptr_t (*windowMessage)(uint32_t message, uintptr_t wParam, intptr_t lParam);
};

Subsystems& TheSubsystems();
// The defaults, for tests that replace entries and put them back.
Subsystems DefaultSubsystems();

}  // namespace kuv
