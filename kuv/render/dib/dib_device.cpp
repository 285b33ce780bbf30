#include "kuv/render/dib/dib_device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "kuv/core/debug/debugger.h"
#include "kuv/render/dib/dib_rows.h"
#include "kuv/render/pixel/cpu.h"
#include "kuv/render/pixel/pixel.h"
#include "pixel/pixel_math.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/core/system_core.h"

namespace kuv {

namespace {

DibFxHooks g_fxHooks;

// Entry i = sin(2 pi i / 512); the cosine of i is entry (i + 128) mod 512.
struct SineTable {
  float v[512];
  SineTable() {
    for (int i = 0; i < 512; ++i) v[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / 512.0));
  }
};
const SineTable& Sines() {
  static const SineTable table;
  return table;
}

// The copy of the fx step; the blend rows are the active set of dib_rows.h.
void RowCopy(uint32_t* d, const uint32_t* s, int n, uint32_t) { std::memcpy(d, s, static_cast<size_t>(n) * 4); }

using RowFn = void (*)(uint32_t*, const uint32_t*, int, uint32_t);
RowFn RowFor(int mode) {
  switch (mode) {
    case kBlendCopy: return RowCopy;
    case kBlendAdd: return DibActiveRows().add;
    case kBlendMultiply: return DibActiveRows().multiply;
    default: return DibActiveRows().alpha;
  }
}

// The copy step: the block (pitch pitch) at (x, y) of the target, clipped.
void Compose(DibRenderer& r, const uint32_t* src, int pitch, int x, int y, int w, int h, uint32_t colour) {
  if (x < 0) {
    src -= x;
    w += x;
    x = 0;
  }
  if (y < 0) {
    src -= static_cast<int64_t>(y) * pitch;
    h += y;
    y = 0;
  }
  w = std::min(w, r.width - x);
  h = std::min(h, r.height - y);
  if (w <= 0 || h <= 0) return;
  RowFn row = RowFor(r.blendMode);
  for (int j = 0; j < h; ++j)
    row(r.target + static_cast<size_t>(y + j) * r.width + x, src + static_cast<size_t>(j) * pitch, w, colour);
}

// Rotation and scale: the block (t x u, pitch t) is drawn into a box of its
// diagonal times the scale, centred on the rect, by inverse mapping: each box
// pixel is rotated back by the angle, so that a positive rotation turns
// anticlockwise on the screen as on the GPU device. Only
// the part of the box inside the target is sampled; it is rendered at the
// start of the work buffer with the visible width as pitch.
void Transform(DibRenderer& r, const DibBlitParams& p, int x, int y, const uint32_t* block, int t, int u) {
  const int angle = static_cast<int>((512 - p.rotation % 512) % 512);  // no negation: INT32_MIN has none
  const int B = static_cast<int>(std::sqrt(static_cast<double>(t) * t + static_cast<double>(u) * u));
  const int C = std::min(pixel::SaturateToInt32(p.scaleX * static_cast<float>(B)), kDibMaxSide);
  const int D = std::min(pixel::SaturateToInt32(p.scaleY * static_cast<float>(B)), kDibMaxSide);
  if (C <= 0 || D <= 0) return;
  x -= (C - t) >> 1;
  y -= (D - u) >> 1;
  const int vx0 = std::max(0, x), vy0 = std::max(0, y);
  const int vx1 = std::min(r.width, x + C), vy1 = std::min(r.height, y + D);
  if (vx0 >= vx1 || vy0 >= vy1) return;
  const int vw = vx1 - vx0, vh = vy1 - vy0;
  const SineTable& st = Sines();
  const int64_t cs = static_cast<int64_t>(st.v[(angle + 128) & 511] * 256.0f);
  const int64_t sn = static_cast<int64_t>(st.v[angle] * 256.0f);
  const int64_t stepX = static_cast<int64_t>(256.0f / p.scaleX), stepY = static_cast<int64_t>(256.0f / p.scaleY);
  const int64_t cx = static_cast<int64_t>(t) << 15, cy = static_cast<int64_t>(u) << 15;  // block centre, 16.16
  uint32_t* out = reinterpret_cast<uint32_t*>(r.work);
  for (int j = 0; j < vh; ++j) {
    // Box pixel centres relative to the box centre, 16.16, unscaled to 1/256 source pixels.
    const int64_t dy = ((static_cast<int64_t>(2 * (vy0 - y + j) + 1 - D)) << 15) * stepY >> 8;
    uint32_t* o = out + static_cast<size_t>(j) * vw;
    for (int i = 0; i < vw; ++i) {
      const int64_t dx = ((static_cast<int64_t>(2 * (vx0 - x + i) + 1 - C)) << 15) * stepX >> 8;
      const int64_t sx = cx + ((dx * cs + dy * sn) >> 8);
      const int64_t sy = cy + ((dy * cs - dx * sn) >> 8);
      const int64_t ix = sx >> 16, iy = sy >> 16;
      o[i] = (ix >= 0 && iy >= 0 && ix < t && iy < u) ? block[iy * t + ix] : 0;
    }
  }
  Compose(r, out, vw, vx0, vy0, vw, vh, p.colour);
}

DibDevice* Dev(void* device) { return static_cast<DibDevice*>(device); }

void* Create(const DeviceCreateParams& params) {
  if (params.virtualWidth <= 0 || params.virtualHeight <= 0 || params.virtualWidth > 16384 ||
      params.virtualHeight > 16384)
    return nullptr;
  auto* d = new (std::nothrow) DibDevice;
  if (!d) return nullptr;
  DeviceTakeParams(*d, params);
  AspectRectCompute(true, d->clientWidth, d->clientHeight, d->virtualWidth, d->virtualHeight, d->aspectMode, 0, 0,
                    d->aspectRect);
  // The renderer: framebuffer and work buffer. calloc leaves untouched pages unmapped.
  const size_t pixels = static_cast<size_t>(params.virtualWidth) * params.virtualHeight;
  DibRenderer& r = d->renderer;
  r.width = params.virtualWidth;
  r.height = params.virtualHeight;
  r.bits = static_cast<uint32_t*>(std::calloc(pixels, 4));
  r.work = static_cast<uint8_t*>(std::calloc(kDibWorkBytes, 1));
  if (!r.bits || !r.work) {
    std::free(r.bits);
    std::free(r.work);
    delete d;
    return nullptr;
  }
  r.target = r.bits;
  r.blendMode = kBlendCopy;
  // Missing work image or fx buffers do not fail the device.
  d->workImage = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(kDibMaxSide) * kDibMaxSide, 4));
  d->fxA = static_cast<uint32_t*>(std::calloc(pixels, 4));
  if (!d->fxA) DebuggerWrite("fx effect : D3DXCreateTexture Error[1]");
  d->fxB = static_cast<uint32_t*>(std::calloc(pixels, 4));
  if (!d->fxB) DebuggerWrite("fx effect : D3DXCreateTexture Error[2]");
  ProcessorDetect();
  return d;
}

void Release(void* device) {
  DibDevice* d = Dev(device);
  if (!d) return;
  std::free(d->fxA);
  std::free(d->fxB);
  std::free(d->workImage);
  std::free(d->renderer.bits);
  std::free(d->renderer.work);
  delete d;
}

int TableCreate(void* device, int count) {
  if (count < 0) return 0;
  Dev(device)->images.reset(new (std::nothrow) ImageSlotTable(static_cast<size_t>(count)));
  return Dev(device)->images ? 1 : 0;
}

void TableRelease(void* device) { Dev(device)->images.reset(); }

SpriteSurface* CreateSurface(void* device, int width, int height) {
  ImageSlotTable* table = Dev(device)->images.get();
  ImageSlot* slot = ImageSlotAcquire(table, "");
  if (!slot) return nullptr;
  if (!ImageSlotAllocPixels(slot, width, height)) {
    ImageSlotRelease(table, slot);
    return nullptr;
  }
  SpriteSurface* s = NewSpriteSurface(width, height, slot);
  if (!s) ImageSlotRelease(table, slot);
  return s;
}

SpriteSurface* LoadSurface(void* device, const char* name, const uint8_t* bytes, size_t count) {
  ImageSlotTable* table = Dev(device)->images.get();
  std::string_view n = name ? std::string_view(name, strnlen(name, kImageSlotNameBytes)) : std::string_view();
  ImageSlot* slot = QimDecodeImage(table, n, bytes, count);
  if (!slot) {
    DebuggerWrite("error LoadMemory \n");
    return nullptr;
  }
  SpriteSurface* s = NewSpriteSurface(slot->width, slot->height, slot);
  if (!s) {
    DebuggerWrite("error LoadMemory : memory allocate \n");
    ImageSlotRelease(table, slot);
  }
  return s;
}

void ReleaseSurface(void* device, void* slot) {
  ImageSlotRelease(Dev(device)->images.get(), static_cast<ImageSlot*>(slot));
}

uint32_t* LockSurface(void*, SpriteSurface* surface, int* pitch, int* height) {
  auto* slot = surface ? static_cast<ImageSlot*>(surface->slot) : nullptr;
  if (!slot || !slot->record) return nullptr;
  if (pitch) *pitch = slot->record->width;
  if (height) *height = slot->record->height;
  return slot->record->pixels.data();
}

void UnlockSurface(void*, SpriteSurface*) {}

const uint32_t* PeekSurface(void* device, SpriteSurface* surface, int* pitch, int* height) {
  return LockSurface(device, surface, pitch, height);
}

void DrawSprite(void* device, const SpriteDrawParams& sp) {
  DibDevice* d = Dev(device);
  auto* slot = sp.surface ? static_cast<ImageSlot*>(sp.surface->slot) : nullptr;
  if (!slot || !slot->record || slot->record->pixels.empty()) return;
  DibRenderer& r = d->renderer;
  const int mode = sp.renderMode == 2 ? kBlendAdd : sp.renderMode == 3 ? kBlendMultiply : kBlendAlpha;
  r.source = {slot->record->pixels.data(), slot->record->width, slot->record->height, slot->record->width};
  DibBlitParams b;
  b.x = pixel::SaturateToInt32(sp.x);
  b.y = pixel::SaturateToInt32(sp.y);
  b.scaleX = sp.scaleX;
  b.scaleY = sp.scaleY;
  b.rotation = pixel::SaturateToInt32(sp.rotationZ);
  b.colour = sp.colour;
  b.left = sp.srcLeft;
  b.top = sp.srcTop;
  b.right = sp.srcRight;
  b.bottom = sp.srcBottom;
  // An effect is drawn only when its kind can be drawn here and both fx
  // buffers exist; otherwise the sprite is drawn plain instead of vanishing
  // (or of clearing the screen, when buffer A is missing).
  const bool fx = sp.fxObject && g_fxHooks.kind && g_fxHooks.raster && g_fxHooks.kind(sp.fxObject) == 1 && d->fxA &&
                  d->fxB;
  if (!fx) {
    r.blendMode = mode;
    DibBlit(r, b);
  } else {
    const size_t n = static_cast<size_t>(r.width) * r.height;
    r.target = d->fxA;
    std::fill(d->fxA, d->fxA + n, 0u);
    r.blendMode = kBlendCopy;
    DibBlit(r, b);
    r.target = r.bits;
    r.blendMode = mode;
    g_fxHooks.raster(sp.fxObject, d->fxB, d->fxA, r.width, r.height);
    r.source = {d->fxB, r.width, r.height, r.width};
    DibBlitParams whole;
    whole.colour = sp.colour;
    whole.right = r.width;
    whole.bottom = r.height;
    DibBlit(r, whole);
  }
  r.blendMode = kBlendAlpha;
}

int BeginFrame(void* device) {
  DibDevice* d = Dev(device);
  if (d->presentError.load()) return 0;
  SystemCore* core = Core();
  const uint32_t clear = core ? core->clearColour : kClearColour;
  DibRenderer& r = d->renderer;
  DibActiveRows().fill(r.bits, static_cast<size_t>(r.width) * r.height, clear);
  return 1;
}

int EndFrame(void* device) {
  DibDevice* d = Dev(device);
  DibRenderer& r = d->renderer;
  // Half-tone stretching when asked for; the window gets the whole client
  // area, full screen the aspect rectangle.
  r.halftone = (d->modeWord & 1u) != 0;
  int rc = PresentToWindow(d->presenter, d->window, r.bits, r.width, r.height, d->windowed ? nullptr : d->aspectRect,
                           r.halftone);
  r.halftone = false;
  if (rc == kPresentFailed) {
    d->presentError.store(1);
    DebuggerWrite("Present : Error");
    return 1;
  }
  return 0;
}

void ClientSizeNow(DibDevice* d) {
  if (SystemCore* core = Core()) {
    d->clientWidth = core->live.width;
    d->clientHeight = core->live.height;
  }
}

int SetAspectRect(void* device, int mode) {
  DibDevice* d = Dev(device);
  ClientSizeNow(d);
  return AspectRectUpdate(d->windowed != 0, d->clientWidth, d->clientHeight, d->virtualWidth, d->virtualHeight,
                          d->monitorRect, mode, &d->aspectMode, d->aspectRect)
             ? 1
             : 0;
}

// Full screen is a borderless window over the monitor; no display mode is
// changed, so there is none to give back on a focus loss and the watcher
// never minimises: restoring only clears the client area.
int Restore(void* device) {
  DibDevice* d = Dev(device);
  if (d->renderer.minimisedByWatcher.load()) return 1;
  return 0;
}

int ReadBack(void* device, uint32_t* out, int width, int height) {
  DibRenderer& r = Dev(device)->renderer;
  // Only a buffer that holds the whole screen is written, row by row at its
  // own pitch.
  if (!out || width < r.width || height < r.height) return 0;
  return PixelCopyRect(out, width, height, width, r.bits, 0, 0, r.width, r.height, r.width);
}

int RemakeSurface(void*, SpriteSurface* surface, int width, int height) {
  auto* slot = surface ? static_cast<ImageSlot*>(surface->slot) : nullptr;
  if (!slot || !ImageSlotAllocPixels(slot, width, height)) return 0;
  surface->width = width;
  surface->height = height;
  return 1;
}

int NeedsRestore(void* device) { return Dev(device)->renderer.minimisedByWatcher.load(); }

int SwitchMode(void* device, int fullScreen, const int32_t monitorRect[4]) {
  DibDevice* d = Dev(device);
  d->windowed = fullScreen ? 0 : 1;
  d->renderer.fullScreen = fullScreen;
  if (fullScreen && monitorRect) std::memcpy(d->monitorRect, monitorRect, sizeof d->monitorRect);
  SetAspectRect(device, d->aspectMode);
  return 1;
}

void Resize(void* device, int width, int height) {
  DibDevice* d = Dev(device);
  d->clientWidth = width;
  d->clientHeight = height;
}

void AspectRect(void* device, int32_t out[4]) {
  SetAspectRect(device, Dev(device)->aspectMode);
  std::memcpy(out, Dev(device)->aspectRect, sizeof Dev(device)->aspectRect);
}

void SetPow(void*, int) {}  // no texture sizes to round

void Geometry(void* device, DeviceGeometry* out) { DeviceGeometryOf(*Dev(device), out); }

int PresentPicture(void* device, const uint32_t* pixels, int width, int height) {
  DibDevice* d = Dev(device);
  const int rc = PresentToWindow(d->presenter, d->window, pixels, width, height, d->windowed ? nullptr : d->aspectRect,
                                 (d->modeWord & 1u) != 0);
  return rc == kPresentFailed ? 1 : 0;
}

// No temporary target, no texture memory and no camera.
const RenderDeviceOps kOps = {
    .create = Create,
    .release = Release,
    .surfaceTableCreate = TableCreate,
    .surfaceTableRelease = TableRelease,
    .createSurface = CreateSurface,
    .loadSurface = LoadSurface,
    .releaseSurface = ReleaseSurface,
    .lockSurface = LockSurface,
    .unlockSurface = UnlockSurface,
    .peekSurface = PeekSurface,
    .drawSprite = DrawSprite,
    .beginFrame = BeginFrame,
    .endFrame = EndFrame,
    .setAspectRect = SetAspectRect,
    .restore = Restore,
    .readBack = ReadBack,
    .readBackTemp = nullptr,
    .remakeSurface = RemakeSurface,
    .needsRestore = NeedsRestore,
    .switchMode = SwitchMode,
    .resize = Resize,
    .aspectRect = AspectRect,
    .setPow = SetPow,
    .targetBegin = nullptr,
    .targetStates = nullptr,
    .targetEnd = nullptr,
    .targetActive = nullptr,
    .textureMemory = nullptr,
    .geometry = Geometry,
    .getCamera = nullptr,
    .setCamera = nullptr,
    .caps = nullptr,
    .drawCrossFade = DibDrawCrossFade,
    .presentPicture = PresentPicture,
};

}  // namespace

void DibSetFxHooks(const DibFxHooks& hooks) { g_fxHooks = hooks; }

const RenderDeviceOps& DibDeviceOps() { return kOps; }

void DibBlit(DibRenderer& r, const DibBlitParams& p) {
  const DibSource& s = r.source;
  if (!s.pixels || !r.target) return;
  int32_t x = p.x, y = p.y, left = p.left, top = p.top, right = p.right, bottom = p.bottom;
  // The rect is clipped to the image: nothing outside it is ever read.
  if (left < 0) {
    x -= left;
    left = 0;
  }
  if (top < 0) {
    y -= top;
    top = 0;
  }
  right = std::min(right, s.width);
  bottom = std::min(bottom, s.height);
  if (right <= left || bottom <= top) return;
  const int w = right - left, h = bottom - top;
  if (p.rotation != 0 || p.scaleX != 1.0f || p.scaleY != 1.0f) {
    const int t = std::min(w, kDibMaxSide), u = std::min(h, kDibMaxSide);
    auto* block = reinterpret_cast<uint32_t*>(r.work + (kDibWorkBytes >> 1));
    PixelCopyRect(block, t, u, t, s.pixels, left, top, t, u, s.pitch);
    Transform(r, p, x, y, block, t, u);
    return;
  }
  Compose(r, s.pixels + static_cast<size_t>(top) * s.pitch + left, s.pitch, x, y, w, h, p.colour);
}

}  // namespace kuv
