// The software device: sprites composed by the processor into a CPU
// framebuffer of the virtual screen's size (32-bit BGRA, top-down), which is
// scaled into the window at present.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "kuv/image/image_slot.h"
#include "kuv/render/device.h"
#include "kuv/render/dib/present.h"

namespace kuv {

enum DibBlend : int { kBlendCopy = 0, kBlendAlpha = 1, kBlendAdd = 2, kBlendMultiply = 3 };

constexpr int kDibMaxSide = 4096;
constexpr size_t kDibWorkBytes = 0x8000000;  // 128 MiB: rotated box, then from 64 MiB the source block

// A blit request: the target position of the source rect's top-left corner,
// scale, rotation in 1/512 turn, colour 0xAARRGGBB and the source rect.
struct DibBlitParams {
  int32_t x = 0, y = 0;
  float scaleX = 1.0f, scaleY = 1.0f;
  int32_t rotation = 0;
  uint32_t colour = 0xFFFFFFFF;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct DibSource {
  const uint32_t* pixels = nullptr;
  int width = 0, height = 0, pitch = 0;
};

struct DibRenderer {
  uint32_t* target = nullptr;  // the framebuffer, or an fx buffer while an fx sprite is composed
  uint32_t* bits = nullptr;    // the framebuffer
  int width = 0, height = 0;
  uint8_t* work = nullptr;
  int fullScreen = 0;
  std::atomic<int> minimisedByWatcher{0};
  int blendMode = kBlendCopy;
  bool halftone = false;  // the stretch of this present
  DibSource source;
};

// What the fx family gives the software device: the kind of a running
// effect's drawing object (1 = raster) and its raster routine.
struct DibFxHooks {
  int (*kind)(const void* fxObject) = nullptr;
  void (*raster)(const void* fxObject, uint32_t* dst, const uint32_t* src, int width, int height) = nullptr;
};
void DibSetFxHooks(const DibFxHooks& hooks);

struct DibDevice {
  DibRenderer renderer;
  std::unique_ptr<ImageSlotTable> images;
  uint32_t* workImage = nullptr;  // 4096 x 4096, the cross-fade's mixing image
  SDL_Window* window = nullptr;
  int clientWidth = 0, clientHeight = 0;
  int virtualWidth = 0, virtualHeight = 0;
  int windowed = 1;
  std::atomic<int> presentError{0};
  uint32_t modeWord = 0;
  int aspectMode = 1;
  int32_t aspectRect[4] = {0, 0, 0, 0};
  int32_t monitorRect[4] = {0, 0, 0, 0};
  uint32_t* fxA = nullptr;  // the fx buffer pair, virtual size
  uint32_t* fxB = nullptr;
  Presenter presenter;
};

const RenderDeviceOps& DibDeviceOps();

// The renderer's blit of its current source onto its target.
void DibBlit(DibRenderer& r, const DibBlitParams& p);

// The device's cross-fade of two sprites (dib_cross_fade.cpp).
void DibDrawCrossFade(void* device, const SpriteDrawParams& incoming, const SpriteDrawParams& outgoing,
                      float progress);


}  // namespace kuv
