/*
 * Turns SDL events of the main window into Windows-style messages for the window procedure, and
 * gives the rest of the program its window, cursor, timer and monitor calls. PumpEvents drains SDL
 * through Translate, then posts the end of a frame drag and the timers that are due. Translation
 * also updates the key, button and cursor state, which lives in atomics so that it can be read
 * without going through the queue. The calls that act on the window need a successful Open first
 * and leave SDL alone while there is no window.
 */
#include "kuv/core/window/sdl_display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host/clock.h"
#include "kuv/core/input/gesture.h"
#include "kuv/core/messages.h"
#include "host/sjis.h"
#include "kuv/core/system_core.h"
#include "kuv/core/window/window.h"

namespace kuv {

namespace {

SDL_Window* g_sdlWindow = nullptr;
// While true, PresentClear leaves the window alone, so that a clear does not paint over the
// device's picture.
std::atomic<bool> g_devicePresents{false};
std::mutex g_surfaceMutex;

// Key state. Left and right modifiers are kept apart (bits 32-34 for the
// right ones) so that letting go of one does not clear the other.
std::atomic<uint64_t> g_keys{0};
// Screen pixels. The start value lies far outside any window until the first motion, warp or
// SetCursorPos.
std::atomic<int32_t> g_cursorX{-100000}, g_cursorY{-100000};
// One bit for each scancode: scancode 80 is bit 16 of word 1.
std::atomic<uint64_t> g_scancodes[SDL_NUM_SCANCODES / 64];

std::atomic<bool> g_touchBound{false};
// Picks the one path a touch takes. When true, OnFinger posts touch messages and the mouse events
// SDL makes from touches are dropped; when false, finger events are ignored and those mouse events
// pass.
std::atomic<bool> g_touchRegistered{false};
// An id counts only while g_fingerDown of the same slot is true; the slot index is what the touch
// message carries in wParam.
SDL_FingerID g_fingers[2] = {0, 0};
bool g_fingerDown[2] = {false, false};

int32_t g_frame[4] = {0, 0, 0, 0};  // left, top, right, bottom

// id 0 marks a free slot. due is a point on the host::NowMs clock, compared by signed difference
// so that the 32-bit counter may wrap.
struct Timer {
  uint32_t id = 0;
  uint32_t period = 0;
  uint32_t due = 0;
};
std::mutex g_timerMutex;
Timer g_timers[4];

// The end of a frame drag: SDL does not report it, so it is taken as the
// moment the size has stopped changing for a while.
constexpr uint32_t kDragQuietMs = 250;
// Each user size change moves g_dragDue on by kDragQuietMs. Changes at 1000 and 1100 ms thus end
// the drag at the first pump from 1350 ms on.
bool g_dragging = false;
uint32_t g_dragDue = 0;

constexpr uint64_t kRightCtrl = 1ull << 32, kRightShift = 1ull << 33, kRightAlt = 1ull << 34;

// Gives the key's bit in g_keys, or 0 for a key that is not tracked. F1 to F12 take bits 11 to 22,
// so F5 is bit 15. Bits 23 to 25 are left to the mouse buttons of ButtonBit, which share the word.
uint64_t KeyBit(const SDL_Keysym& k) {
  switch (k.scancode) {
    case SDL_SCANCODE_ESCAPE: return 1ull << 0;
    case SDL_SCANCODE_SPACE: return 1ull << 1;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 1ull << 2;
    case SDL_SCANCODE_LCTRL: return 1ull << 3;
    case SDL_SCANCODE_RCTRL: return kRightCtrl;
    case SDL_SCANCODE_LSHIFT: return 1ull << 4;
    case SDL_SCANCODE_RSHIFT: return kRightShift;
    case SDL_SCANCODE_LALT: return 1ull << 5;
    case SDL_SCANCODE_RALT: return kRightAlt;
    case SDL_SCANCODE_TAB: return 1ull << 6;
    case SDL_SCANCODE_UP: return 1ull << 7;
    case SDL_SCANCODE_DOWN: return 1ull << 8;
    case SDL_SCANCODE_LEFT: return 1ull << 9;
    case SDL_SCANCODE_RIGHT: return 1ull << 10;
    default: break;
  }
  if (k.scancode >= SDL_SCANCODE_F1 && k.scancode <= SDL_SCANCODE_F12)
    return 1ull << (11 + (k.scancode - SDL_SCANCODE_F1));
  // Letters by the key's meaning in the current layout, as the system reads them.
  switch (k.sym) {
    case SDLK_y: return 1ull << 26;
    case SDLK_n: return 1ull << 27;
    case SDLK_z: return 1ull << 28;
    case SDLK_x: return 1ull << 29;
    case SDLK_c: return 1ull << 30;
    default: return 0;
  }
}

uint64_t ButtonBit(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 1ull << 23;
    case SDL_BUTTON_RIGHT: return 1ull << 24;
    case SDL_BUTTON_MIDDLE: return 1ull << 25;
    default: return 0;
  }
}

// Set together by SetDialogHooks. The route hook sees each event first and consumes it by
// returning true; tick runs at the end of a pump, and close runs before the main window is
// destroyed.
bool (*g_dialogRoute)(const SDL_Event&) = nullptr;
void (*g_dialogTick)() = nullptr;
void (*g_dialogClose)() = nullptr;

bool OurWindow(uint32_t windowId) { return g_sdlWindow && windowId == SDL_GetWindowID(g_sdlWindow); }

void WindowPos(int32_t* x, int32_t* y) {
  int wx = 0, wy = 0;
  if (g_sdlWindow) SDL_GetWindowPosition(g_sdlWindow, &wx, &wy);
  *x = wx;
  *y = wy;
}

// Leaves the last known extents in place when the window is borderless or the query fails, so the
// values measured with a frame outlive a switch to full screen. SDL reports top before left, while
// g_frame keeps left first.
void KeepFrameExtents() {
  if (!g_sdlWindow || (SDL_GetWindowFlags(g_sdlWindow) & SDL_WINDOW_BORDERLESS)) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(g_sdlWindow, &top, &left, &bottom, &right) == 0) {
    g_frame[0] = left;
    g_frame[1] = top;
    g_frame[2] = right;
    g_frame[3] = bottom;
  }
}

// Reports the window's geometry to the procedure now, as the system's own
// calls to move and size a window do.
void ReportGeometry() {
  if (!g_sdlWindow) return;
  int32_t x, y;
  WindowPos(&x, &y);
  int w = 0, h = 0;
  SDL_GetWindowSize(g_sdlWindow, &w, &h);
  // Sent rather than posted, so on the UI thread the procedure has handled the new place and size
  // before the caller goes on. SDL's own events for the change come only with a later pump.
  SendToWindow(kWmMove, 0, PackPoint(x, y));
  SendToWindow(kWmSize, kSizeRestored, PackPoint(w, h));
}

// SDL video, and with it the display connection, is opened once for the
// desktop queries and the window and kept until the window closes. An X
// server drops a client that connects while it is still retiring one that
// has just hung up, so the connection is never closed and reopened within a
// start.
std::mutex g_videoMutex;
bool g_videoHeld = false;

bool HoldVideo() {
  std::lock_guard<std::mutex> lock(g_videoMutex);
  // Video that is already open is used without being counted as held. g_videoHeld is thus true
  // only for a successful init made here, and ReleaseVideo undoes exactly that one.
  if (g_videoHeld || SDL_WasInit(SDL_INIT_VIDEO)) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  g_videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  return g_videoHeld;
}

void ReleaseVideo() {
  std::lock_guard<std::mutex> lock(g_videoMutex);
  if (!g_videoHeld) return;
  g_videoHeld = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool TouchMouse(uint32_t which) { return which == SDL_TOUCH_MOUSEID; }

// Mouse messages from touch carry the pen/touch signature.
uintptr_t ExtraInfo(uint32_t which) { return TouchMouse(which) ? uintptr_t{kTouchSignature} : uintptr_t{0}; }

// SDL gives mouse positions relative to the client area; the stored cursor is in screen pixels, so
// the window's position is added.
void TrackCursor(int32_t clientX, int32_t clientY) {
  int32_t wx, wy;
  WindowPos(&wx, &wy);
  g_cursorX.store(wx + clientX);
  g_cursorY.store(wy + clientY);
}

// Finds the slot of a contact already down, and takes a free one only when down is true. A move or
// release of an unknown finger gives -1, which the caller drops.
int FingerSlot(SDL_FingerID id, bool down) {
  for (int i = 0; i < 2; ++i)
    if (g_fingerDown[i] && g_fingers[i] == id) return i;
  if (!down) return -1;
  for (int i = 0; i < 2; ++i) {
    if (!g_fingerDown[i]) {
      g_fingerDown[i] = true;
      g_fingers[i] = id;
      return i;
    }
  }
  return -1;  // a third contact: the procedure looks at two
}

void OnWindowEvent(const SDL_WindowEvent& we) {
  SystemCore* core = Core();
  switch (we.event) {
    case SDL_WINDOWEVENT_MOVED:
      PostToWindow(kWmMove, 0, PackPoint(we.data1, we.data2));
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      uint32_t flags = SDL_GetWindowFlags(g_sdlWindow);
      // Minimising and maximising are reported by their own events below, so their sizes must not
      // be taken for a drag here.
      if (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) break;
      KeepFrameExtents();
      // A size equal to the live one is not a drag and yields only the size message. In full
      // screen no size change counts as one.
      bool userDrag = core && !core->fullScreen.load() &&
                      (we.data1 != core->live.width || we.data2 != core->live.height);
      if (userDrag) {
        // The frame is being dragged: the sizing rule sees the outer rect.
        int32_t x, y;
        WindowPos(&x, &y);
        // Client position and size widened by the frame. A 640x480 client at (100,130) with
        // extents 8, 30, 8, 8 gives 92, 100, 748, 618.
        int32_t r[4] = {x - g_frame[0], y - g_frame[1], x + we.data1 + g_frame[2], y + we.data2 + g_frame[3]};
        // Must be sent, not posted: lParam points at r on this stack, which is gone once the block
        // ends.
        SendToWindow(kWmSizing, kWmszBottomRight, reinterpret_cast<intptr_t>(r));
        g_dragging = true;
        g_dragDue = host::NowMs() + kDragQuietMs;
      }
      PostToWindow(kWmSize, kSizeRestored, PackPoint(we.data1, we.data2));
      display::PresentClear(core ? core->clearColour : kClearColour);
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
      PostToWindow(kWmSize, kSizeMinimized, 0);
      break;
    case SDL_WINDOWEVENT_RESTORED: {
      int w = 0, h = 0;
      SDL_GetWindowSize(g_sdlWindow, &w, &h);
      PostToWindow(kWmSize, kSizeRestored, PackPoint(w, h));
      break;
    }
    case SDL_WINDOWEVENT_MAXIMIZED:
      // The window is not kept maximised; the game decides what the ask means.
      PostToWindow(kWmSize, kSizeMaximized,
                   core ? PackPoint(core->live.width, core->live.height) : 0);
      SDL_RestoreWindow(g_sdlWindow);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      PostToWindow(kWmActivate, 1, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      PostToWindow(kWmActivate, 0, 0);
      PostToWindow(kWmActivateApp, 0, 0);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      PostToWindow(kWmClose);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      display::PresentClear(core ? core->clearColour : kClearColour);
      break;
    case SDL_WINDOWEVENT_LEAVE: {
      // No motion reaches the window while the cursor is elsewhere.
      int gx = 0, gy = 0;
      SDL_GetGlobalMouseState(&gx, &gy);
      int32_t wx, wy;
      WindowPos(&wx, &wy);
      int w = 0, h = 0;
      SDL_GetWindowSize(g_sdlWindow, &w, &h);
      bool inside = gx >= wx && gy >= wy && gx <= wx + w && gy <= wy + h;
      if (inside) gx = wx - 1;  // a driver that does not know: outside all the same
      g_cursorX.store(gx);
      g_cursorY.store(gy);
      PostToWindow(kWmNcMouseMove);
      break;
    }
    default:
      break;
  }
}

void OnKey(const SDL_KeyboardEvent& ke) {
  // The raw scancode bit is kept for each key, including those for which KeyBit gives 0;
  // ScancodeHeld reads it.
  unsigned code = static_cast<unsigned>(ke.keysym.scancode);
  if (code < SDL_NUM_SCANCODES) {
    uint64_t mask = 1ull << (code % 64);
    if (ke.type == SDL_KEYDOWN)
      g_scancodes[code / 64].fetch_or(mask);
    else
      g_scancodes[code / 64].fetch_and(~mask);
  }
  uint64_t bit = KeyBit(ke.keysym);
  if (bit) {
    if (ke.type == SDL_KEYDOWN)
      g_keys.fetch_or(bit);
    else
      g_keys.fetch_and(~bit);
  }
  // Beyond the state, only a first press with Alt held matters. Auto-repeat is left out, so
  // holding Alt+Enter posts one message and not a stream of them.
  if (ke.type != SDL_KEYDOWN || ke.repeat || !(ke.keysym.mod & KMOD_ALT)) return;
  // Bit 29 of lParam is the context code of Windows key messages: Alt was down.
  constexpr intptr_t kAltContext = 1 << 29;
  if (ke.keysym.sym == SDLK_RETURN || ke.keysym.sym == SDLK_KP_ENTER)
    PostToWindow(kWmSysKeyDown, kVkReturn, kAltContext);
  else if (ke.keysym.sym == SDLK_F4)
    PostToWindow(kWmSysKeyDown, kVkF4, kAltContext);
}

void OnButton(const SDL_MouseButtonEvent& be) {
  // With the window registered for touch, touches come as touch messages only.
  if (TouchMouse(be.which) && g_touchRegistered.load()) return;
  TrackCursor(be.x, be.y);
  uint64_t bit = ButtonBit(be.button);
  if (be.type == SDL_MOUSEBUTTONUP) {
    // A button that is not tracked has bit 0, so this changes nothing for it. Of the releases,
    // only the right button's is posted; the others show in KeyState alone.
    g_keys.fetch_and(~bit);
    if (be.button == SDL_BUTTON_RIGHT) PostToWindow(kWmRButtonUp, ExtraInfo(be.which), PackPoint(be.x, be.y));
    return;
  }
  g_keys.fetch_or(bit);
  bool twice = be.clicks >= 2 && be.clicks % 2 == 0;  // a third click is a plain press again
  uint32_t message = 0;
  switch (be.button) {
    case SDL_BUTTON_LEFT: message = twice ? kWmLButtonDblClk : kWmLButtonDown; break;
    case SDL_BUTTON_RIGHT: message = twice ? kWmRButtonDblClk : kWmRButtonDown; break;
    case SDL_BUTTON_MIDDLE: message = twice ? kWmMButtonDblClk : kWmMButtonDown; break;
    default: return;
  }
  PostToWindow(message, ExtraInfo(be.which), PackPoint(be.x, be.y));
}

void OnFinger(const SDL_TouchFingerEvent& fe) {
  if (!g_touchRegistered.load() || !OurWindow(fe.windowID)) return;
  bool down = fe.type == SDL_FINGERDOWN;
  int slot = FingerSlot(fe.fingerId, down);
  if (slot < 0) return;
  // Freed before the gesture call below, so that the count handed to GestureFingerUp is of the
  // fingers still down. The slot index itself stays valid for the messages of this event.
  if (fe.type == SDL_FINGERUP) g_fingerDown[slot] = false;
  int32_t wx, wy;
  WindowPos(&wx, &wy);
  int w = 0, h = 0;
  SDL_GetWindowSize(g_sdlWindow, &w, &h);
  // SDL gives finger positions as fractions of the window; the message wants hundredths of a
  // screen pixel. With the window at x 200, 640 wide, and fe.x 0.5 the result is 20000 + 32000 =
  // 52000, which is pixel 520.
  int32_t x100 = wx * 100 + static_cast<int32_t>(fe.x * static_cast<float>(w) * 100.0f);
  int32_t y100 = wy * 100 + static_cast<int32_t>(fe.y * static_cast<float>(h) * 100.0f);
  uint32_t flags = fe.type == SDL_FINGERDOWN ? kTouchDown : fe.type == SDL_FINGERUP ? kTouchUp : kTouchMove;
  PostToWindow(kWmTouch, static_cast<uintptr_t>(slot), PackTouch(x100, y100, flags));
  const uint32_t now = host::NowMs();
  if (fe.type == SDL_FINGERDOWN) GestureFingerDown(slot, x100 / 100, y100 / 100, now);
  if (fe.type == SDL_FINGERMOTION) GestureFingerMove(slot, x100 / 100, y100 / 100);
  if (fe.type == SDL_FINGERUP) GestureFingerUp(slot, int(g_fingerDown[0]) + int(g_fingerDown[1]), x100 / 100, y100 / 100, now);
}

// A two-finger step at its centre, in screen pixels.
void OnMultiGesture(const SDL_MultiGestureEvent& ge) {
  // The event carries no window id, so unlike OnFinger this can only check that the main window
  // exists.
  if (!g_touchRegistered.load() || !g_sdlWindow) return;
  int32_t wx, wy;
  WindowPos(&wx, &wy);
  int w = 0, h = 0;
  SDL_GetWindowSize(g_sdlWindow, &w, &h);
  GestureFeed(ge, wx + static_cast<int32_t>(ge.x * static_cast<float>(w)),
              wy + static_cast<int32_t>(ge.y * static_cast<float>(h)));
}

// KUV_TEST_INPUT=<file>: input posted from outside, for tests that drive a
// headless game. Every line the file gains is one input in window
// coordinates: "move X Y" moves the mouse; "click X Y" moves it there, then
// presses the primary button at the next pump and releases it at the one
// after, as a hand on a mouse would. Other lines are ignored.
void PumpTestInput(uint32_t window) {
  static const char* path = std::getenv("KUV_TEST_INPUT");
  // Offset of the first byte not yet consumed. Like the click stage it lasts for the whole process
  // and is not reset when the window is opened again.
  static long readTo = 0;
  static int clickStage = 0;  // 1: moved, press due; 2: pressed, release due
  static int clickX = 0, clickY = 0;
  if (!path || !*path) return;
  auto push = [&](uint32_t type, int x, int y) {
    SDL_Event e;
    // Zeroing leaves which at 0, so the event counts as a real mouse and not as touch.
    std::memset(&e, 0, sizeof e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = window;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.windowID = window;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      // Fixed at 1, so two scripted clicks in quick succession stay two plain presses and never
      // become a double click.
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  };
  // One stage a pump, and the file is not read meanwhile. A click read in pump 1 moves the mouse
  // there, presses in pump 2, releases in pump 3, and the next lines are read in pump 4.
  if (clickStage == 1) {
    push(SDL_MOUSEBUTTONDOWN, clickX, clickY);
    clickStage = 2;
    return;
  }
  if (clickStage == 2) {
    push(SDL_MOUSEBUTTONUP, clickX, clickY);
    clickStage = 0;
    return;
  }
  // Opened anew each pump so that lines appended since are seen. Binary mode keeps file offsets
  // equal to the bytes counted in readTo. A file that does not exist yet is simply tried again.
  FILE* f = std::fopen(path, "rb");
  if (!f) return;
  std::string added;
  if (std::fseek(f, readTo, SEEK_SET) == 0) {
    char chunk[256];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) added.append(chunk, n);
  }
  std::fclose(f);
  // Whole lines only: a line still being written is read at a later pump.
  const size_t end = added.rfind('\n');
  if (end == std::string::npos) return;
  size_t at = 0;
  // The lines after a click wait until its release is posted.
  while (at <= end && clickStage == 0) {
    const size_t eol = added.find('\n', at);
    const std::string line = added.substr(at, eol - at);
    at = eol + 1;
    char verb[8] = {};
    int x = 0, y = 0;
    // The width 7 leaves room for the terminator in verb. A line without a word and two numbers is
    // skipped but still counts as consumed.
    if (std::sscanf(line.c_str(), "%7s %d %d", verb, &x, &y) != 3) continue;
    const bool click = std::strcmp(verb, "click") == 0;
    if (!click && std::strcmp(verb, "move") != 0) continue;
    push(SDL_MOUSEMOTION, x, y);
    if (click) {
      clickStage = 1;
      clickX = x;
      clickY = y;
    }
  }
  // Advances only past the lines handled. With "move 5 5", "click 9 9" and "move 1 1" in the file,
  // the loop stops after the click at offset 19, and the third line is read again once the click
  // is done.
  readTo += long(at);
}

}  // namespace

SDL_Window* MainSdlWindow() { return g_sdlWindow; }

namespace display {

bool Headless() {
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL names no current driver until video is initialised; until then the environment setting
  // decides.
  if (!driver) driver = SDL_getenv("SDL_VIDEODRIVER");
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Width and height are the right and bottom edges of display 0, while the origin is the smallest
// left and top of all displays. A second monitor to the left starting at -1280 gives originX -1280
// and leaves width as it was. Headless runs and failed queries keep 1920x1080.
DesktopRect Desktop() {
  DesktopRect d{0, 0, 1920, 1080, false};
  if (!HoldVideo()) return d;
  SDL_Rect r;
  if (!Headless() && SDL_GetDisplayBounds(0, &r) == 0) {
    d.width = r.x + r.w;
    d.height = r.y + r.h;
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
      if (SDL_GetDisplayBounds(i, &r) != 0) continue;
      if (r.x < d.originX) d.originX = r.x;
      if (r.y < d.originY) d.originY = r.y;
    }
  }
  return d;
}

// At least 1, even when SDL reports none or fails, so that callers may always ask for monitor 0.
int MonitorCount() {
  if (Headless()) return 1;
  int n = SDL_GetNumVideoDisplays();
  return n > 0 ? n : 1;
}

// out is left, top, right, bottom, with right and bottom one past the last pixel. An index SDL
// does not know gives the 1920x1080 default.
void MonitorRect(int index, int32_t out[4]) {
  SDL_Rect r{0, 0, 1920, 1080};
  if (!Headless() && SDL_GetDisplayBounds(index, &r) != 0) r = SDL_Rect{0, 0, 1920, 1080};
  out[0] = r.x;
  out[1] = r.y;
  out[2] = r.x + r.w;
  out[3] = r.y + r.h;
}

int MonitorAt(int32_t x, int32_t y) {
  int n = MonitorCount();
  int best = 0;
  int64_t bestDistance = INT64_MAX;
  for (int i = 0; i < n; ++i) {
    int32_t r[4];
    MonitorRect(i, r);
    // The distance to the rectangle, 0 inside it. The 1 is added because the right edge is
    // exclusive: x 1920 is 1 away from a monitor of 0 to 1920 and 0 from one that starts at 1920.
    int64_t dx = x < r[0] ? r[0] - x : x >= r[2] ? x - r[2] + 1 : 0;
    int64_t dy = y < r[1] ? r[1] - y : y >= r[3] ? y - r[3] + 1 : 0;
    int64_t d = dx * dx + dy * dy;
    // Strictly less, so the lowest index wins a tie, and a point outside all monitors still gets
    // the nearest one.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

void FrameExtents(int32_t out[4]) { std::memcpy(out, g_frame, sizeof g_frame); }

bool Open(const StartupParams& p) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Clicks that activate the window count as clicks, as on the system.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The window surface is a plain framebuffer: SDL starts no GL context of
  // its own for it, which would be current on the UI thread only and fail
  // the game thread's presents.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  // Created hidden; nothing is seen until Show.
  uint32_t flags = SDL_WINDOW_HIDDEN;
  if (p.style & 0x00040000u) flags |= SDL_WINDOW_RESIZABLE;          // sizing frame
  // The caption style is two bits and both must be set; a style with only 0x00800000 has no
  // caption and gets no border.
  if ((p.style & 0x00C00000u) != 0x00C00000u) flags |= SDL_WINDOW_BORDERLESS;  // no caption
  if (p.flags & 8) {  // the GPU device: GL 3.3 core, double buffered, no depth buffer
    flags |= SDL_WINDOW_OPENGL;
    // The attributes must be set before SDL_CreateWindow, which chooses the window's pixel format
    // from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  }
  std::string title = host::SjisToUtf8(p.title ? p.title : "");
  g_sdlWindow = SDL_CreateWindow(title.c_str(), p.x, p.y, p.width, p.height, flags);
  if (!g_sdlWindow) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    ReleaseVideo();
    return false;
  }
  if (p.flags & 4)
    SDL_EnableScreenSaver();
  else
    SDL_DisableScreenSaver();
  // A window opened after an earlier one must not inherit held keys, fingers, timers or a running
  // drag from it.
  g_keys.store(0);
  for (auto& word : g_scancodes) word.store(0);
  g_cursorX.store(-100000);
  g_cursorY.store(-100000);
  g_dragging = false;
  g_fingerDown[0] = g_fingerDown[1] = false;
  g_devicePresents.store(false);
  std::memset(g_frame, 0, sizeof g_frame);
  {
    std::lock_guard<std::mutex> lock(g_timerMutex);
    for (Timer& t : g_timers) t = Timer{};
  }
  // Drops events queued before this point, such as those of an earlier window, so the first pump
  // starts with an empty queue.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  return true;
}

void Close() {
  if (!g_sdlWindow) return;
  // Runs first, while SDL video is still up, so that the dialogs can take down their own windows.
  if (g_dialogClose) g_dialogClose();
  SDL_DestroyWindow(g_sdlWindow);
  g_sdlWindow = nullptr;
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  // Balances the init in Open; ReleaseVideo then gives back the separate hold taken by HoldVideo.
  // SDL counts inits, so video shuts down only when both are gone.
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  ReleaseVideo();
}

bool IsOpen() { return g_sdlWindow != nullptr; }

void Show() {
  if (!g_sdlWindow) return;
  // Comes before the two calls below: PresentClear skips a window that is not shown, and the frame
  // is measured with the window on the desktop.
  SDL_ShowWindow(g_sdlWindow);
  KeepFrameExtents();
  SystemCore* core = Core();
  PresentClear(core ? core->clearColour : kClearColour);
}

void SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!g_sdlWindow) return;
  SDL_SetWindowPosition(g_sdlWindow, x, y);
  SDL_SetWindowSize(g_sdlWindow, width, height);
  ReportGeometry();
  SystemCore* core = Core();
  PresentClear(core ? core->clearColour : kClearColour);
}

void SetClientPos(int32_t x, int32_t y) {
  if (!g_sdlWindow) return;
  SDL_SetWindowPosition(g_sdlWindow, x, y);
  ReportGeometry();
}

void SetStyle(bool fullScreen, uint32_t style) {
  if (!g_sdlWindow) return;
  // Has to come before the border changes below, because SDL applies them to the window being
  // measured.
  if (!fullScreen) KeepFrameExtents();
  bool caption = (style & 0x00C00000u) == 0x00C00000u;
  bool sizing = (style & 0x00040000u) != 0;
  SDL_SetWindowBordered(g_sdlWindow, (!fullScreen && caption) ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(g_sdlWindow, (!fullScreen && sizing) ? SDL_TRUE : SDL_FALSE);
}

void RaiseWindow() {
  if (g_sdlWindow) SDL_RaiseWindow(g_sdlWindow);
}

void RestoreWindow() {
  if (g_sdlWindow && (SDL_GetWindowFlags(g_sdlWindow) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
    SDL_RestoreWindow(g_sdlWindow);
}

bool IsMinimised() { return g_sdlWindow && (SDL_GetWindowFlags(g_sdlWindow) & SDL_WINDOW_MINIMIZED); }

void ClientSize(int32_t* width, int32_t* height) {
  int w = 0, h = 0;
  if (g_sdlWindow) SDL_GetWindowSize(g_sdlWindow, &w, &h);
  *width = w;
  *height = h;
}

// A limit of 0 or less means none. For the minimum that becomes 1, as SDL takes only positive
// sizes.
void SetTrackSizes(int32_t minW, int32_t minH, int32_t maxW, int32_t maxH) {
  if (!g_sdlWindow) return;
  SDL_SetWindowMinimumSize(g_sdlWindow, minW > 0 ? minW : 1, minH > 0 ? minH : 1);
  // SDL takes no 0 for "no limit"; a size no display reaches stands in.
  SDL_SetWindowMaximumSize(g_sdlWindow, maxW > 0 ? maxW : 16384, maxH > 0 ? maxH : 16384);
}

// Fills the window with one colour through the SDL surface. argb has alpha in the top byte:
// 0xFF102030 is red 0x10, green 0x20, blue 0x30. A hidden window, or one a device presents to, is
// left as it is.
void PresentClear(uint32_t argb) {
  std::unique_lock<std::mutex> lock = LockWindowSurface();
  if (!g_sdlWindow || g_devicePresents.load()) return;
  if (!(SDL_GetWindowFlags(g_sdlWindow) & SDL_WINDOW_SHOWN)) return;
  SDL_Surface* s = SDL_GetWindowSurface(g_sdlWindow);
  if (!s) return;
  SDL_FillRect(s, nullptr,
               SDL_MapRGBA(s->format, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF));
  SDL_UpdateWindowSurface(g_sdlWindow);
}

void SetDevicePresents(bool devicePresents) { g_devicePresents.store(devicePresents); }

// The caller holds the surface until the returned lock is destroyed or released. The mutex is not
// recursive, so calling PresentClear while holding it on the same thread would deadlock.
std::unique_lock<std::mutex> LockWindowSurface() { return std::unique_lock<std::mutex>(g_surfaceMutex); }

void ShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void WarpMouse(int32_t screenX, int32_t screenY) {
  // Stored at once, so CursorPos gives the new place before SDL's motion event for the warp is
  // pumped.
  g_cursorX.store(screenX);
  g_cursorY.store(screenY);
  if (!g_sdlWindow) return;
  int32_t wx, wy;
  WindowPos(&wx, &wy);
  SDL_WarpMouseInWindow(g_sdlWindow, screenX - wx, screenY - wy);
}

// An id already running is restarted with the new period; otherwise the first free slot is taken.
// With all four slots in use by other ids the call has no effect. A period of 0 occupies a slot
// but never fires.
void SetTimer(uint32_t id, uint32_t periodMs) {
  std::lock_guard<std::mutex> lock(g_timerMutex);
  Timer* slot = nullptr;
  for (Timer& t : g_timers) {
    if (t.id == id) slot = &t;
  }
  if (!slot) {
    for (Timer& t : g_timers) {
      if (t.id == 0 && !slot) slot = &t;
    }
  }
  if (!slot) return;
  *slot = Timer{id, periodMs, host::NowMs() + periodMs};
}

// A timer message already posted to the window's queue is not taken back and can still arrive
// after this.
void KillTimer(uint32_t id) {
  std::lock_guard<std::mutex> lock(g_timerMutex);
  for (Timer& t : g_timers)
    if (t.id == id) t = Timer{};
}

void SetDialogHooks(bool (*route)(const SDL_Event& e), void (*tick)(), void (*close)()) {
  g_dialogRoute = route;
  g_dialogTick = tick;
  g_dialogClose = close;
}

void Translate(const SDL_Event& e) {
  // The windows of the dialogs (debug windows and tools) handle their own events.
  if (g_dialogRoute && g_dialogRoute(e)) return;
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (OurWindow(e.window.windowID)) OnWindowEvent(e.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      OnKey(e.key);
      break;
    case SDL_MOUSEMOTION:
      if (TouchMouse(e.motion.which) && g_touchRegistered.load()) break;
      TrackCursor(e.motion.x, e.motion.y);
      PostToWindow(kWmMouseMove, ExtraInfo(e.motion.which), PackPoint(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      OnButton(e.button);
      break;
    case SDL_MOUSEWHEEL: {
      if (TouchMouse(e.wheel.which)) break;
      int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (y == 0) break;
      // The system's delta: 120 a notch, positive away from the user.
      uint32_t delta = static_cast<uint16_t>(static_cast<int16_t>(y * 120));
      PostToWindow(kWmMouseWheel, static_cast<uintptr_t>(delta) << 16, 0);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      OnFinger(e.tfinger);
      break;
    case SDL_MULTIGESTURE:
      OnMultiGesture(e.mgesture);
      break;
    default:
      break;
  }
}

void PumpEvents() {
  if (!g_sdlWindow) return;
  PumpTestInput(SDL_GetWindowID(g_sdlWindow));
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(e);
  uint32_t now = host::NowMs();
  // The signed difference holds across the counter's wrap: at now 0xFFFFFFF0 and due 5 it is -21,
  // so not yet due.
  if (g_dragging && static_cast<int32_t>(now - g_dragDue) >= 0) {
    g_dragging = false;
    PostToWindow(kWmExitSizeMove);
  }
  // Ids are gathered under the lock and posted after it, so the timer mutex is not held while the
  // window's queue is entered. Four entries suffice, one for each slot.
  uint32_t fired[4];
  int count = 0;
  {
    std::lock_guard<std::mutex> lock(g_timerMutex);
    for (Timer& t : g_timers) {
      if (t.id == 0 || t.period == 0 || static_cast<int32_t>(now - t.due) < 0) continue;
      // Counted from now and not from the old due time, so a late pump does not catch up. A 100 ms
      // timer due at 1000 and pumped at 1350 posts once and is next due at 1450.
      t.due = now + t.period;
      fired[count++] = t.id;
    }
  }
  for (int i = 0; i < count; ++i) PostToWindow(kWmTimer, fired[i], 0);
  if (g_dialogTick) g_dialogTick();
}

// Folds the right modifiers onto the bits of the left ones, so Ctrl reads as held while either key
// is down. Bit 31 is always 0.
uint32_t KeyState() {
  uint64_t k = g_keys.load();
  uint32_t word = static_cast<uint32_t>(k) & 0x7FFFFFFFu;
  if (k & kRightCtrl) word |= 1u << 3;
  if (k & kRightShift) word |= 1u << 4;
  if (k & kRightAlt) word |= 1u << 5;
  return word;
}

// A code outside the table reads as not held, and the range test must come first because it guards
// the array access.
bool ScancodeHeld(SDL_Scancode code) {
  unsigned c = static_cast<unsigned>(code);
  return c < SDL_NUM_SCANCODES && (g_scancodes[c / 64].load() & (1ull << (c % 64)));
}

void CursorPos(int32_t* x, int32_t* y) {
  *x = g_cursorX.load();
  *y = g_cursorY.load();
}

// Changes only the stored position; the real pointer stays where it is, unlike in WarpMouse.
void SetCursorPos(int32_t x, int32_t y) {
  g_cursorX.store(x);
  g_cursorY.store(y);
}

bool TouchBound() { return g_touchBound.load(); }
void SetTouchBound(bool bound) { g_touchBound.store(bound); }
void SetTouchRegistered(bool registered) { g_touchRegistered.store(registered); }
bool TouchRegistered() { return g_touchRegistered.load(); }

}  // namespace display
}  // namespace kuv
