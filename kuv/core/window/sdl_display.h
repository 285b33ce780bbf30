// The display layer of the window: the SDL window, the desktop and its
// monitors, and SDL's events turned into the window procedure's messages.
// Everything here runs on the UI thread, except the key and cursor state,
// which the UI thread keeps from SDL's events and the game thread samples
// (SDL's own keyboard state is not safe to read from another thread).
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "kuv/include/kuv.h"
#include "kuv/core/subsystems.h"

namespace kuv {

// The window for the render device (null before KuvInit and after KuvUninit).
SDL_Window* MainSdlWindow();

namespace display {

// SDL video on, and the window created hidden with its client area at
// (x, y, width, height); false when either fails.
bool Open(const StartupParams& p);
// Destroys the window and turns SDL video off again (also the desktop
// query's, which stays on from before the window so that the display
// connection is opened once).
void Close();
void Show();
bool IsOpen();

// True for the drivers without a real display (offscreen, dummy).
bool Headless();
// The desktop the window is placed on (the primary display; the origin of
// all displays). Without a real display a 1920 x 1080 desktop stands in.
// Turns SDL video on if it is not yet and leaves it on for the window.
DesktopRect Desktop();
// Display rects (left, top, right, bottom), counted from 0 in SDL's order.
int MonitorCount();
void MonitorRect(int index, int32_t out[4]);
// The display that holds the point, else the nearest one.
int MonitorAt(int32_t x, int32_t y);

// The frame that the windowed style adds around the client area: left, top,
// right and bottom, as last seen while windowed (0 without a window manager).
void FrameExtents(int32_t out[4]);

// Geometry; each reports the resulting move and size to the procedure at once,
// as the system does for its own calls.
void SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height);
void SetClientPos(int32_t x, int32_t y);
void SetStyle(bool fullScreen, uint32_t style);
void RaiseWindow();
void RestoreWindow();
bool IsMinimised();
// The client size the window has now.
void ClientSize(int32_t* width, int32_t* height);
// Track sizes of the frame drag (client sizes); 0 lifts the limit.
void SetTrackSizes(int32_t minW, int32_t minH, int32_t maxW, int32_t maxH);

// Fills the client area with the colour and presents it. The render device
// takes this over once it draws into the window.
void PresentClear(uint32_t argb);
void SetDevicePresents(bool devicePresents);
// The window surface is filled by the UI thread until the device's first
// present and by the game thread after it: whoever touches it holds this.
std::unique_lock<std::mutex> LockWindowSurface();

// Mouse cursor (UI thread).
void ShowCursor(bool show);
void WarpMouse(int32_t screenX, int32_t screenY);

// The window's timers, fired from the pump as timer messages.
void SetTimer(uint32_t id, uint32_t periodMs);
void KillTimer(uint32_t id);

// Takes every pending SDL event and turns it into window messages, and posts
// the timer and end-of-drag messages that are due. UI thread.
void PumpEvents();
// Turns one event into window messages (the pump's step, for tests).
void Translate(const SDL_Event& e);
// The in-window dialogs: events of their windows go to route (true: taken),
// tick runs after each pump's events, close before the window goes.
void SetDialogHooks(bool (*route)(const SDL_Event& e), void (*tick)(), void (*close)());

// Key state of the 31 keys of the key word (bit n = key n), kept from SDL
// key and mouse-button events.
uint32_t KeyState();
// Whether a key is held, by scancode, for keys outside the key word (the
// debug tools' letters); kept from the game window's key events.
bool ScancodeHeld(SDL_Scancode code);
// Cursor position in screen pixels, kept from mouse events.
void CursorPos(int32_t* x, int32_t* y);
void SetCursorPos(int32_t x, int32_t y);

// Touch: whether a touch device was found (the touch functions), and whether
// the window is registered for touch messages (else touches come as mouse).
bool TouchBound();
void SetTouchBound(bool bound);
void SetTouchRegistered(bool registered);
bool TouchRegistered();

}  // namespace display
}  // namespace kuv
