/*
 * Changes the window's size, aspect and full-screen mode and answers the public calls about them.
 * The public calls check the core's state and post a request to the game thread, while
 * WindowPrivateMessage carries out the changes: it pauses the video, adjusts the render device,
 * then the SDL window, and finishes through CommonTail. The live record, windowRect and fullScreen
 * in the SystemCore are shared with the window procedure, so they are updated before calls that
 * report back to it. A fixed desktop size, when set, replaces the real one in all desktop queries
 * here.
 */
#include "kuv/core/window/window_mode.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "host/clock.h"
#include "kuv/core/debug/debugger.h"
#include "host/error.h"
#include "kuv/core/input/input_state.h"
#include "kuv/core/messages.h"
#include "host/msgbox.h"
#include "kuv/core/window/sdl_display.h"
#include "host/sjis.h"
#include "kuv/core/threads.h"
#include "kuv/core/window/window.h"

namespace kuv {

namespace {

std::atomic<int> g_deskFixed{0};
std::atomic<int32_t> g_deskWidth{0}, g_deskHeight{0};

constexpr uint32_t kFullScreenStyle = 0x82000000u;  // popup, clip children

// Bit 3 of the live flags; without it, device failures in SetSize and SetAspect are not reported.
bool Direct3D(const SystemCore& core) { return (core.live.flags & 8) != 0; }

// A request goes to the game thread. Its queue refuses a post only once the
// thread has left it, and then no retry could ever succeed.
int PostRequest(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PostToGameThread(message, wParam, lParam) ? 1 : 0;
}

// The tail of every mode message: the pad, a paused video, the client area.
intptr_t CommonTail(SystemCore& core) {
  // Handlers that paused the video have to end here, or a running movie stays paused.
  PadReacquire();
  if (core.movie.load()) TheSubsystems().videoResume();
  display::PresentClear(core.clearColour);
  return 0;
}

void ShowTitledBox(const SystemCore& core, const std::string& format) {
  char text[256];
  // The format must hold exactly one unsigned conversion, which receives the last error code. Text
  // beyond 255 bytes is cut off.
  std::snprintf(text, sizeof text, format.c_str(), host::GetLastError());
  host::ShowMessageBox(text, core.live.title ? core.live.title : "", host::kMbOk | host::kMbTopmost);
}

intptr_t SetSize(SystemCore& core, int32_t width, int32_t height) {
  Subsystems& sub = TheSubsystems();
  sub.videoPause();
  if (core.minimised.load()) return CommonTail(core);
  const int32_t vw = core.live.virtualWidth, vh = core.live.virtualHeight;
  // A request for the current size keeps its height as given. Any other takes only the width: with
  // a 1280 x 720 virtual screen, 1000 x 700 becomes 1000 x 562, as 562.5 is cut down.
  if (width != core.live.width || height != core.live.height) {
    // The height follows the width and the virtual screen's aspect.
    if (vw > 0) height = static_cast<int32_t>(static_cast<float>(vh) / static_cast<float>(vw) * static_cast<float>(width));
  }
  if (width <= 0 || height <= 0) return CommonTail(core);  // nothing to show
  int32_t frame[4];
  display::FrameExtents(frame);
  const int32_t x = core.live.x, y = core.live.y;
  // windowRect is the outer rect: the client position and size widened by the frame on each side.
  core.windowRect[0] = x - frame[0];
  core.windowRect[1] = y - frame[1];
  core.windowRect[2] = x + width + frame[2];
  core.windowRect[3] = y + height + frame[3];
  // Recorded before SetClientRect, which reports the new size at once; OnSize then finds it equal
  // to the record and, without a fixed desktop, makes no further request.
  LiveStore(core.live.width, width);
  LiveStore(core.live.height, height);
  if (Direct3D(core) && !sub.deviceResize(width, height)) {
    ShowTitledBox(core, SJ("ウインドウサイズの変更に失敗しました。\n[%08X]"));
    return CommonTail(core);
  }
  display::SetClientRect(x, y, width, height);
  return CommonTail(core);
}

intptr_t SetAspect(SystemCore& core, int mode) {
  Subsystems& sub = TheSubsystems();
  sub.videoPause();
  core.aspect.store(mode);
  LiveStore(core.live.aspect, mode);
  // The failure matters only with the flag that Direct3D() tests. It then ends the program, which
  // is why this path leaves without CommonTail.
  if (!sub.deviceSetAspect(mode, core.fullScreen.load()) && Direct3D(core)) {
    ShowTitledBox(core, SJ("アスペクト処理の変更に失敗しました。\n[%08X]"));
    KuvEnd();
    return 0;
  }
  sub.deviceAspectRect(core.aspectRect);
  return CommonTail(core);
}

intptr_t RestoreDevice(SystemCore& core) {
  Subsystems& sub = TheSubsystems();
  // Gives 0 when there is nothing to restore or the restore worked, and 1 while the device is
  // still not back.
  if (!sub.deviceNeedsRestore()) return 0;
  if (core.movie.load()) sub.videoPause();
  if (!sub.deviceRestore()) return 1;  // a paused video stays paused until the next restore
  host::SetLastError(host::kErrorSuccess);
  return CommonTail(core);
}

}  // namespace

// Returns 1 when the mode is reached or no change applies, and 0 when the device refused. mode has
// to be 0 or 1, because it is compared with fullScreen directly.
int ChangeWindowMode(SystemCore& core, int mode) {
  if (!core.running.load() || mode == core.fullScreen.load() || (core.live.windowFlags & 4)) return 1;
  Subsystems& sub = TheSubsystems();
  const uint32_t style = mode ? kFullScreenStyle : core.live.style;
  // Set ahead of the window calls, because their size reports reach KuvChangeWindowSize, which
  // does nothing in full screen, and because ApplyTrackSizes reads it. A refused switch puts it
  // back.
  core.fullScreen.store(mode);
  display::RestoreWindow();
  if (mode) {
    // Saved before the window moves to the monitor: that move overwrites live.x and live.y through
    // kWmMove. Leaving full screen places the window from this rect.
    core.savedRect[0] = core.live.x;
    core.savedRect[1] = core.live.y;
    core.savedRect[2] = core.live.x + core.live.width;
    core.savedRect[3] = core.live.y + core.live.height;
    // The monitor under the middle of the virtual screen's extent from the
    // window's corner (halves by unsigned shift).
    int32_t px = core.live.x + static_cast<int32_t>(static_cast<uint32_t>(core.live.virtualWidth) >> 1);
    int32_t py = core.live.y + static_cast<int32_t>(static_cast<uint32_t>(core.live.virtualHeight) >> 1);
    core.monitorNumber = display::MonitorAt(px, py);
    display::MonitorRect(core.monitorNumber, core.monitorRect);
    // A fixed desktop keeps the monitor's top left corner and replaces only its extent.
    if (g_deskFixed.load()) {
      core.monitorRect[2] = core.monitorRect[0] + g_deskWidth.load();
      core.monitorRect[3] = core.monitorRect[1] + g_deskHeight.load();
    }
  } else {
    core.monitorNumber = 0;
  }
  // The device switches first; if it refuses, the window's style and rect have not been touched
  // yet.
  int switched = sub.deviceSwitchMode(mode, core.monitorRect);
  if (switched != 1) {
    DebuggerWrite(switched == 0 ? "error SelectD3DDevice" : "ChangeWindowMode Error\n");
    core.fullScreen.store(mode ? 0 : 1);
    return 0;
  }
  display::SetStyle(mode != 0, style);
  if (mode) {
    // The limits are lifted before the window grows: a 640 x 480 virtual screen allows 1280 x 960
    // while windowed, less than a 1920 x 1080 monitor.
    ApplyTrackSizes(core);
    display::SetClientRect(core.monitorRect[0], core.monitorRect[1], core.monitorRect[2] - core.monitorRect[0],
                           core.monitorRect[3] - core.monitorRect[1]);
    display::RaiseWindow();
    if (Direct3D(core)) DebuggerWrite("change fullscreen mode\n");
  } else {
    display::SetClientRect(core.savedRect[0], core.savedRect[1], core.savedRect[2] - core.savedRect[0],
                           core.savedRect[3] - core.savedRect[1]);
    ApplyTrackSizes(core);
    if (Direct3D(core)) DebuggerWrite("change window mode\n");
  }
  sub.deviceAspectRect(core.aspectRect);
  return 1;
}

// Corrects the dragged outer rect r so that its client area has the virtual screen's aspect. The
// frame is taken off before the aspect is applied and added back afterwards. A side edge sets the
// height from the width, and a top or bottom edge sets the width from the height.
void SizingRule(SystemCore& core, uint32_t edge, int32_t r[4]) {
  int32_t frame[4];
  display::FrameExtents(frame);
  const int32_t fw = frame[0] + frame[2], fh = frame[1] + frame[3];
  const int32_t outerW = r[2] - r[0], outerH = r[3] - r[1];
  const int32_t clientW = outerW - fw, clientH = outerH - fh;
  const float a = static_cast<float>(core.live.virtualWidth) / static_cast<float>(core.live.virtualHeight);
  const float c = outerH ? static_cast<float>(outerW) / static_cast<float>(outerH) : a;
  const int32_t W = static_cast<int32_t>(a * static_cast<float>(clientH)) + fw;
  // With a 16:9 virtual screen and a frame of 8, 31, 8, 8, an outer width of 976 is 960 of client
  // width, so H is 540 + 39 = 579.
  const int32_t H = static_cast<int32_t>(static_cast<float>(clientW) / a) + fh;
  switch (edge) {
    case kWmszLeft:
    case kWmszRight: r[3] = r[1] + H; break;
    case kWmszTop:
    case kWmszBottom: r[2] = r[0] + W; break;
    case kWmszTopLeft:
      // At a corner the two aspects choose the side to correct. An outer box of 800 x 600 has c =
      // 1.33, below a = 1.78, so its width is recomputed; otherwise the height is. The corner
      // opposite the dragged one stays in place.
      if (a > c) r[0] = r[2] - W; else r[1] = r[3] - H;
      break;
    case kWmszTopRight:
      if (a > c) r[2] = r[0] + W; else r[1] = r[3] - H;
      break;
    case kWmszBottomLeft:
      if (a > c) r[0] = r[2] - W; else r[3] = r[1] + H;
      break;
    case kWmszBottomRight:
      if (a == c) break;
      if (a > c) r[2] = r[0] + W; else r[3] = r[1] + H;
      break;
    default: break;
  }
  for (int i = 0; i < 4; ++i) core.windowRect[i] = r[i];
  // Tells OnSize to leave sizes alone and OnExitSizeMove that a rect is waiting in windowRect.
  core.sizing.store(1);
}

void ApplyTrackSizes(SystemCore& core) {
  if (!core.running.load() || core.fullScreen.load()) {
    display::SetTrackSizes(0, 0, 0, 0);
    return;
  }
  const int32_t vw = core.live.virtualWidth, vh = core.live.virtualHeight;
  // As client sizes: the outer limits less the frame.
  display::SetTrackSizes(vw / 4, vh / 4, vw / 4 + 2 * vw - vw / 4, vh / 4 - vh / 4 + 2 * vh);
}

intptr_t WindowPrivateMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  SystemCore* core = Core();
  if (!core) return 0;
  Subsystems& sub = TheSubsystems();
  switch (message) {
    case KUV_MSG_STOP:
      sub.videoEvents();
      return 0;
    case KUV_MSG_REQ_MODE:
      return RestoreDevice(*core);
    case KUV_MSG_DEVICE_LOST:
      sub.videoPause();
      ChangeWindowMode(*core, static_cast<int>(wParam));
      // Set after the mode change and before the common tail presents the cleared client area.
      sub.transitionSetTime(1);  // a running transition runs out
      return CommonTail(*core);
    case KUV_MSG_REQ_SIZE:
      sub.debugToolToggle(static_cast<int>(wParam));
      return 0;
    case KUV_MSG_SET_SIZE:
      return SetSize(*core, static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
    case KUV_MSG_SET_ASPECT:
      return SetAspect(*core, static_cast<int>(wParam));
    case KUV_MSG_APPLY_CURSOR:
    case KUV_MSG_SHOW_CURSOR:
      return CursorMessage(message, wParam);
    default:
      return 0;  // default processing
  }
}

DesktopRect WindowDesktopRect() {
  if (g_deskFixed.load()) return DesktopRect{0, 0, g_deskWidth.load(), g_deskHeight.load(), true};
  return display::Desktop();
}

}  // namespace kuv

using kuv::Core;
using kuv::SystemCore;

extern "C" int KuvWindowChangeMode(int mode) {
  SystemCore* core = Core();
  if (!core || !core->running.load()) return 0;
  return kuv::PostRequest(kuv::KUV_MSG_REQ_MODE, static_cast<uintptr_t>(mode), 0);
}

// Returns 1 when the request was posted, and also in full screen, where the size is left alone
// whatever was asked. The actual height may differ from the one given, since SetSize derives it
// from the width.
extern "C" int KuvChangeWindowSize(int width, int height) {
  SystemCore* core = Core();
  if (!core || !core->running.load()) return 0;
  if (core->fullScreen.load()) return 1;
  if (width <= 0 || height <= 0) return 0;  // no window has no size
  return kuv::PostRequest(kuv::KUV_MSG_REQ_SIZE, static_cast<uintptr_t>(width), height);
}

extern "C" int KuvChangeAspectMode(int mode) {
  SystemCore* core = Core();
  if (!core || !core->running.load()) return 0;
  return kuv::PostRequest(kuv::KUV_MSG_REQ_ASPECT, static_cast<uintptr_t>(mode), 0);
}

extern "C" int KuvWindowChangeEnable(int flag) {
  if (SystemCore* core = Core()) core->modeChangeEnabled.store(flag);
  return 1;
}

extern "C" int KuvWindowChangeEnableIs(void) {
  SystemCore* core = Core();
  return core ? core->modeChangeEnabled.load() : 0;
}

// Either pointer may be null, but not both. In full screen the answer is the size of the picture's
// aspect rect, not that of the monitor.
extern "C" int KuvGetWindowSize(int* width, int* height) {
  SystemCore* core = Core();
  if ((!width && !height) || !core) return 0;
  int32_t w, h;
  if (core->fullScreen.load()) {
    w = core->aspectRect[2] - core->aspectRect[0];
    h = core->aspectRect[3] - core->aspectRect[1];
  } else {
    w = kuv::LiveLoad(core->live.width);
    h = kuv::LiveLoad(core->live.height);
  }
  if (width) *width = w;
  if (height) *height = h;
  return 1;
}

extern "C" int KuvWindowGetPos(int* x, int* y) {
  SystemCore* core = Core();
  if (!core) return 0;
  // Read once, so that x and y come from the same source even if the mode changes in between.
  bool full = core->fullScreen.load();
  if (x) *x = full ? core->aspectRect[0] : kuv::LiveLoad(core->live.x);
  if (y) *y = full ? core->aspectRect[1] : kuv::LiveLoad(core->live.y);
  return 1;
}

namespace {
void MoveWindowTo(void* packed) {
  // The point travels inside the pointer value itself, so nothing has to be kept alive or freed.
  intptr_t p = reinterpret_cast<intptr_t>(packed);
  kuv::display::SetClientPos(kuv::PointX(p), kuv::PointY(p));
}
}  // namespace

extern "C" int KuvWindowSetPos(int x, int y) {
  SystemCore* core = Core();
  if (!core) return 0;
  // Recorded at once, so KuvWindowGetPos in windowed mode gives the new position before the UI
  // thread has moved the window.
  kuv::LiveStore(core->live.x, x);
  kuv::LiveStore(core->live.y, y);
  void* packed = reinterpret_cast<void*>(kuv::PackPoint(x, y));
  // The SDL window is moved on the UI thread.
  if (kuv::IsUiThread())
    MoveWindowTo(packed);
  else
    kuv::PostToWindow(kuv::KUV_MSG_CALL, reinterpret_cast<uintptr_t>(&MoveWindowTo), reinterpret_cast<intptr_t>(packed));
  return 1;
}

extern "C" int KuvWindowGetPosCenter(int* out, int width, int height) {
  if (!out) return 0;
  KuvRect desk;
  KuvGetDesktopRect(&desk);
  // Centres on the desktop, which starts at 0: 1280 x 720 on 1920 x 1080 gives 320, 180. A window
  // larger than the desktop gets a negative position.
  out[0] = (desk.right - width) >> 1;
  out[1] = (desk.bottom - height) >> 1;
  return 1;
}

extern "C" void KuvSetDesktopRect(int flag, int width, int height) {
  kuv::g_deskWidth.store(width);
  kuv::g_deskHeight.store(height);
  // The flag goes last, so a thread that sees it switched on also sees the new width and height.
  kuv::g_deskFixed.store(flag);
}

extern "C" int KuvIsDesktopRectFix(void) { return kuv::g_deskFixed.load(); }

extern "C" int KuvGetDesktopRect(KuvRect* out) {
  if (!out) return 0;
  if (kuv::g_deskFixed.load()) {
    *out = KuvRect{0, 0, kuv::g_deskWidth.load(), kuv::g_deskHeight.load()};
  } else {
    kuv::DesktopRect d = kuv::display::Desktop();
    *out = KuvRect{0, 0, d.width, d.height};
  }
  return 1;
}

// Gives the outer minimum, a quarter of the virtual screen plus the frame, and returns the height.
// Before a core exists 1280 x 720 is assumed, so the client part is 320 x 180.
extern "C" int GetMinWindowSize(int* width, int* height) {
  SystemCore* core = Core();
  int32_t vw = core ? core->live.virtualWidth : 1280, vh = core ? core->live.virtualHeight : 720;
  int32_t frame[4];
  kuv::display::FrameExtents(frame);
  int32_t w = vw / 4 + frame[0] + frame[2];
  int32_t h = vh / 4 + frame[1] + frame[3];
  if (width) *width = w;
  if (height) *height = h;
  return h;
}

namespace {
std::mutex g_titleMutex;
std::string g_title;  // UTF-8, for the UI thread

void ApplyTitle(void*) {
  std::string title;
  {
    std::lock_guard<std::mutex> lock(g_titleMutex);
    // Copied out so the lock is not held during the SDL call.
    title = g_title;
  }
  if (SDL_Window* w = kuv::MainSdlWindow()) SDL_SetWindowTitle(w, title.c_str());
}
}  // namespace

// This port's addition: the game window's caption, given in Shift-JIS.
extern "C" int KuvWindowSetTitle(const char* title) {
  {
    std::lock_guard<std::mutex> lock(g_titleMutex);
    // The message carries no text: ApplyTitle reads whatever is stored when it runs, so of two
    // quick changes the later one wins. A null title gives an empty caption.
    g_title = host::SjisToUtf8(title ? title : "");
  }
  if (kuv::IsUiThread())
    ApplyTitle(nullptr);
  else
    kuv::PostToWindow(kuv::KUV_MSG_CALL, reinterpret_cast<uintptr_t>(&ApplyTitle), 0);
  return 1;
}

