// Thumbnails: nearest-neighbour scaling in 1/128 pixel steps with the
// factors in single precision, of a buffer or of the screen read back from
// the render device into the calling thread's scratch area.
#include <cstdint>

#include "host/thread.h"
#include "kuv/core/memory.h"
#include "kuv/core/subsystems.h"
#include "kuv/core/system_core.h"
#include "kuv/include/kuv.h"
#include "kuv/render/device.h"
#include "kuv/render/pixel/pixel.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

bool Usable(const uint32_t* out, int w, int h, const uint32_t* src, int sw, int sh) {
  return out && src && w > 0 && h > 0 && sw > 0 && sh > 0;
}

int Scale(uint32_t* out, int w, int h, const uint32_t* src, int sw, int sh) {
  if (!Usable(out, w, h, src, sw, sh)) return 0;
  kuv::PixelScaleNearest(out, w, h, src, sw, sh, static_cast<float>(w) / static_cast<float>(sw),
                         static_cast<float>(h) / static_cast<float>(sh));
  return 1;
}

// One axis of the mosaic's small image: its factor and its size, at least 1.
// A size raised to 1 takes the first source pixel.
void SmallAxis(int out, int block, int src, float* factor, int* size) {
  *factor = static_cast<float>(out) / (static_cast<float>(block) * static_cast<float>(src));
  *size = static_cast<int>(static_cast<float>(src) * *factor);
  if (*size < 1) {
    *size = 1;
    *factor = 1.0f / static_cast<float>(src);
  }
}

int Mosaic(uint32_t* out, int w, int h, const uint32_t* src, int sw, int sh, int block) {
  if (!Usable(out, w, h, src, sw, sh)) return 0;
  if (block < 1) block = 1;
  float fx = 0, fy = 0;
  int smallW = 0, smallH = 0;
  SmallAxis(w, block, sw, &fx, &smallW);
  SmallAxis(h, block, sh, &fy, &smallH);
  const int64_t bytes = int64_t{smallW} * smallH * 4;
  if (bytes > INT32_MAX) return 0;
  auto* small = static_cast<uint32_t*>(KuvMemoryAlloc(static_cast<int>(bytes), 0));
  if (!small) return 0;
  kuv::PixelScaleNearest(small, smallW, smallH, src, sw, sh, fx, fy);
  kuv::PixelScaleNearest(out, w, h, small, smallW, smallH, static_cast<float>(w) / static_cast<float>(smallW),
                         static_cast<float>(h) / static_cast<float>(smallH));
  KuvMemoryFree(small);
  return 1;
}

// The screen as the device presented it, read into the scratch area inside
// the render lock; null before the threads run or when the read fails.
const uint32_t* ReadScreen(int* vw, int* vh) {
  kuv::SystemCore* core = kuv::Core();
  const kuv::RenderDeviceOps* ops = kuv::CurrentDeviceOps();
  if (!core || !core->running.load() || !ops || !ops->readBack) return nullptr;
  *vw = core->live.virtualWidth;
  *vh = core->live.virtualHeight;
  if (*vw <= 0 || *vh <= 0 || int64_t{*vw} * *vh * 4 > core->scratchSize) return nullptr;
  auto* scratch = static_cast<uint32_t*>(kuv::ThreadScratch());
  if (!scratch) return nullptr;
  return kuv::DeviceReadBack(scratch, *vw, *vh) ? scratch : nullptr;
}

}  // namespace

extern "C" int KuvThumbnailCreate(uint32_t* out, int, int w, int h) {
  int vw = 0, vh = 0;
  const uint32_t* screen = ReadScreen(&vw, &vh);
  return screen ? Scale(out, w, h, screen, vw, vh) : 0;
}

extern "C" int KuvThumbnailCreateMosaic(uint32_t* out, int, int w, int h, int block) {
  int vw = 0, vh = 0;
  const uint32_t* screen = ReadScreen(&vw, &vh);
  return screen ? Mosaic(out, w, h, screen, vw, vh, block) : 0;
}

extern "C" int KuvThumbnailCreateEx(uint32_t* out, int w, int h, const uint32_t* src, int sw, int sh) {
  return Scale(out, w, h, src, sw, sh);
}

extern "C" int KuvThumbnailCreateMosaicEx(uint32_t* out, int w, int h, const uint32_t* src, int sw, int sh,
                                          int block) {
  return Mosaic(out, w, h, src, sw, sh, block);
}

extern "C" int KuvThumbnailCreateNull(uint32_t* out, int, int w, int h) {
  if (!out || w <= 0 || h <= 0) return 0;
  const int64_t n = int64_t{w} * h;
  for (int64_t i = 0; i < n; ++i) out[i] = kOpaqueBlack;
  return 1;
}
