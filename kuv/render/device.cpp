/*
 * Keeps one current render device and its operations table, and passes frame, resize, aspect,
 * camera and read-back requests through that table. Start-up settings choose between the GL and
 * the software device, and the core reaches this code through the function pointers installed near
 * the end. Creation publishes the device and release clears it; between the two, calls are
 * forwarded, while without a device they return neutral results. The aspect arithmetic stands
 * apart from this state and works on its arguments alone.
 */
#include "kuv/render/device.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>

#include "kuv/core/debug/debugger.h"
#include "kuv/render/dib/dib_device.h"
#include "kuv/render/gl/gl_device.h"
#include "kuv/render/render_list.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/core/system_core.h"

namespace kuv {

namespace {

// g_device and g_ops are set together after a successful create and cleared together on release,
// so a null g_ops is the test for "no device".
void* g_device = nullptr;
const RenderDeviceOps* g_ops = nullptr;

int CreateDevice(const DeviceSettings& settings) {
  SystemCore* core = Core();
  DeviceCreateParams p;
  p.window = MainSdlWindow();
  if (core) {
    p.clientWidth = core->live.width;
    p.clientHeight = core->live.height;
    p.virtualWidth = core->live.virtualWidth;
    p.virtualHeight = core->live.virtualHeight;
  }
  p.modeWord = settings.modeWord;
  p.filter = settings.filter;
  p.secondFilter = settings.secondFilter;
  p.aspect = settings.aspectValue;
  // The GPU device stands in the Direct3D slot; there is no fall-back to
  // the software device when it cannot be made.
  const RenderDeviceOps* ops = settings.direct3D ? &GlDeviceOps() : &DibDeviceOps();
  // A failed create returns before the globals or the core's slots are touched.
  void* device = ops->create(p);
  if (!device) return 0;
  g_device = device;
  g_ops = ops;
  if (core) (settings.direct3D ? core->d3dDevice : core->dibDevice) = device;
  return 1;
}

void ReleaseDevice() {
  if (!g_ops) return;
  g_ops->release(g_device);
  // Both slots are cleared because nothing here records which of them held the device.
  if (SystemCore* core = Core()) core->d3dDevice = core->dibDevice = nullptr;
  g_device = nullptr;
  g_ops = nullptr;
  display::SetDevicePresents(false);
}

// Without a device (a factory replaced in tests) there is no table to make.
int SurfaceTableCreate(int count) { return g_ops ? g_ops->surfaceTableCreate(g_device, count) : 1; }
void SurfaceTableRelease() {
  if (g_ops) g_ops->surfaceTableRelease(g_device);
}

void RenderFrameEntry() { RenderFrame(); }

// The wrappers below translate the table's results: restore gives 0 for success, which becomes 1;
// a mode switch gives non-zero for success, and its failure becomes -1.
int NeedsRestore() { return g_ops ? g_ops->needsRestore(g_device) : 0; }
int Restore() {
  if (!g_ops) return 1;
  return g_ops->restore(g_device) == 0 ? 1 : 0;
}
int SwitchMode(int fullScreen, const int32_t monitorRect[4]) {
  if (!g_ops) return 1;
  return g_ops->switchMode(g_device, fullScreen, monitorRect) ? 1 : -1;
}
int Resize(int width, int height) {
  if (g_ops) g_ops->resize(g_device, width, height);
  return 1;
}
// A refused mode is just logged; the caller gets 1 either way.
int SetAspect(int mode, int) {
  if (!g_ops) return 1;
  if (!g_ops->setAspectRect(g_device, mode)) DebuggerWrite("SetAspectRect : Invalid Prameter");
  return 1;
}
void AspectRect(int32_t out[4]) {
  if (g_ops) g_ops->aspectRect(g_device, out);
}
void SetPow(int flag) {
  if (g_ops) g_ops->setPow(g_device, flag);
}

}  // namespace

// Gives the picture's rectangle as left, top, right, bottom. A window takes its whole client area
// whatever the mode; otherwise 0 stretches to the monitor, 2 centres at virtual size, 1 fits
// inside keeping the ratio and 3 covers the monitor. An unknown mode returns false with r
// untouched.
bool AspectRectCompute(bool windowed, int cw, int ch, int vw, int vh, int mode, int mw, int mh, int32_t r[4]) {
  if (windowed) {
    r[0] = r[1] = 0;
    r[2] = cw;
    r[3] = ch;
    return true;
  }
  if (mode == 0) {
    r[0] = r[1] = 0;
    r[2] = mw;
    r[3] = mh;
    return true;
  }
  if (mode == 2) {
    // Negative when the picture is larger than the monitor: 1280 on 800 gives -240 to 1040, cut
    // equally on both sides.
    r[0] = (mw - vw) >> 1;
    r[1] = (mh - vh) >> 1;
    r[2] = r[0] + vw;
    r[3] = r[1] + vh;
    return true;
  }
  if (mode != 1 && mode != 3) return false;
  // Euclid on vh and vw mod vh.
  int a = vh, b = vh ? vw % vh : 0, g = vw;
  if (vh != 0) {
    while (b != 0) {
      int t = a % b;
      a = b;
      b = t;
    }
    g = a;
  }
  // Both virtual sides 0 would leave a zero divisor for the next line.
  if (g == 0) g = 1;
  // The reduced ratio: 1280x720 has the divisor 80, so rw is 16 and rh is 9.
  const float rh = static_cast<float>(vh / g), rw = static_cast<float>(vw / g);
  // w1 x h1 fills the monitor's width and w2 x h2 its height. For 1280x720 on 1920x1200 they are
  // 1920x1080 and 2133x1200.
  const int w1 = vw + static_cast<int>(static_cast<float>(mw - vw) / rw * rw);
  const int h1 = vh + static_cast<int>(static_cast<float>(mw - vw) / rw * rh);
  const int w2 = vw + static_cast<int>(static_cast<float>(mh - vh) / rh * rw);
  const int h2 = vh + static_cast<int>(static_cast<float>(mh - vh) / rh * rh);
  // Mode 1 fits by height when the full-width picture is too tall, mode 3 when it is too short. In
  // the example mode 1 keeps 1920x1080 at (0, 60), and mode 3 takes 2133x1200 starting at x =
  // -107.
  bool fitHeight = mode == 1 ? h1 > mh : h1 < mh;
  const int w = fitHeight ? w2 : w1, h = fitHeight ? h2 : h1;
  r[0] = (mw - w) >> 1;
  r[1] = (mh - h) >> 1;
  r[2] = r[0] + w;
  r[3] = r[1] + h;
  return true;
}

// Computes into a copy and stores mode and rectangle after success, so a refused mode leaves the
// previous pair in force. m is the monitor's left, top, right, bottom.
bool AspectRectUpdate(bool windowed, int cw, int ch, int vw, int vh, const int32_t m[4], int mode, int* aspectMode,
                      int32_t rect[4]) {
  int32_t r[4];
  std::memcpy(r, rect, sizeof r);
  if (!AspectRectCompute(windowed, cw, ch, vw, vh, mode, m[2] - m[0], m[3] - m[1], r)) return false;
  *aspectMode = mode;
  std::memcpy(rect, r, sizeof r);
  return true;
}

// On a failed allocation the slot is not released here; it stays with the caller.
SpriteSurface* NewSpriteSurface(int width, int height, void* slot) {
  auto* s = static_cast<SpriteSurface*>(KuvMemoryAlloc(sizeof(SpriteSurface), 1));
  if (!s) return nullptr;
  s->width = width;
  s->height = height;
  s->slot = slot;
  return s;
}

void* CurrentDevice() { return g_device; }
const RenderDeviceOps* CurrentDeviceOps() { return g_ops; }

int DeviceBeginFrame() { return g_ops ? g_ops->beginFrame(g_device) : 0; }
void DeviceEndFrame() {
  if (g_ops) g_ops->endFrame(g_device);
}

// targetActive, like the other entries tested for null in this file, is optional in a device's
// table; entries called without a test must be filled.
bool DeviceDrawsHidden() { return g_ops && g_ops->targetActive && g_ops->targetActive(g_device); }
uint64_t DeviceTextureMemory() { return g_ops && g_ops->textureMemory ? g_ops->textureMemory(g_device) : 0; }

// Whole MiB, capped to fit an int; -1 means the device cannot tell, which differs from a real 0.
int DeviceTextureMemoryMb() {
  if (!g_ops || !g_ops->textureMemory) return -1;
  return static_cast<int>(std::min<uint64_t>(g_ops->textureMemory(g_device) >> 20, INT32_MAX));
}

bool DeviceGetCamera(float from[3], float at[3], float up[3]) {
  return g_ops && g_ops->getCamera && g_ops->getCamera(g_device, from, at, up);
}

bool DeviceSetCamera(const float from[3], const float at[3], const float up[3]) {
  return g_ops && g_ops->setCamera && g_ops->setCamera(g_device, from, at, up);
}

namespace {

// A device read inside the render lock, so that no frame is drawn meanwhile
// and the GL context may be bound on this thread.
template <typename Read>
int LockedRead(Read read) {
  // The pointer is fetched once so that Leave acts on the lock that was entered; with no lock to
  // take, the read runs unguarded.
  host::RecursiveLock* lock = TheSubsystems().activeRenderLock ? TheSubsystems().activeRenderLock() : nullptr;
  if (lock) lock->Enter();
  int ok = read();
  if (lock) lock->Leave();
  return ok;
}

}  // namespace

int DeviceReadBack(uint32_t* out, int width, int height) {
  if (!g_ops || !g_ops->readBack) return 0;
  return LockedRead([&] { return g_ops->readBack(g_device, out, width, height); });
}

int DeviceReadBackTemp(uint32_t* out, int width, int height) {
  if (!g_ops || !g_ops->readBackTemp) return 0;
  return LockedRead([&] { return g_ops->readBackTemp(g_device, out, width, height); });
}

// Leaves out unwritten when it returns false.
bool CurrentDeviceGeometry(DeviceGeometry* out) {
  if (!g_ops || !g_device) return false;
  g_ops->geometry(g_device, out);
  return true;
}

// Stores pointers and creates no device. LockedRead also depends on activeRenderLock being set
// here.
void InstallRenderSubsystems(Subsystems& s) {
  s.deviceCreate = CreateDevice;
  s.deviceRelease = ReleaseDevice;
  s.surfaceTableCreate = SurfaceTableCreate;
  s.surfaceTableRelease = SurfaceTableRelease;
  s.activeRenderLock = ActiveRenderLock;
  s.clearRenderLockMark = ClearRenderLockMark;
  s.activeRenderList = KuvRenderGetActive;
  s.renderFrame = RenderFrameEntry;
  s.deviceNeedsRestore = NeedsRestore;
  s.deviceRestore = Restore;
  s.deviceSwitchMode = SwitchMode;
  s.deviceResize = Resize;
  s.deviceSetAspect = SetAspect;
  s.deviceAspectRect = AspectRect;
  s.deviceSetPow = SetPow;
}

}  // namespace kuv

extern "C" int KuvDeviceGetCaps(KuvDeviceCaps* out) {
  if (!out) return 0;
  *out = KuvDeviceCaps{};
  if (!kuv::g_ops) return 1;
  if (kuv::g_ops->caps) kuv::g_ops->caps(kuv::g_device, out);
  // Runs after caps so that this value stands; the -1 for unknown becomes 0.
  out->textureMemoryMiB = std::max(kuv::DeviceTextureMemoryMb(), 0);
  return 1;
}

extern "C" int KuvDisplayGetMode(int display, KuvDisplayMode* out) {
  if (out) *out = KuvDisplayMode{};
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
  const int count = SDL_GetNumVideoDisplays();
  SDL_DisplayMode mode{};
  // A bad index, a null out or a failed query still returns the display count, so a caller can
  // pass null just to count.
  if (out && display >= 0 && display < count && SDL_GetCurrentDisplayMode(display, &mode) == 0)
    *out = KuvDisplayMode{mode.w, mode.h, mode.refresh_rate};
  // SDL reports an error as a negative count, which becomes 0.
  return count > 0 ? count : 0;
}
