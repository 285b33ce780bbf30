// The screen effect's node and the software device's raster.
#include <algorithm>

#include "kuv/core/system_core.h"
#include "kuv/render/dib/dib_device.h"
#include "kuv/render/fx/fx.h"
#include "kuv/render/gl/gl_fx.h"
#include "pixel/wave.h"

namespace kuv {

namespace {

int HookKind(const void* object) { return static_cast<const FxDrawObject*>(object)->kind; }

void HookRaster(const void* object, uint32_t* dst, const uint32_t* src, int width, int height) {
  const auto* out = static_cast<const FxRasterOutput*>(static_cast<const FxDrawObject*>(object)->output);
  FxRasterSoftware(dst, width, height, src, width, height, out->phase, out->amplitudeX, out->amplitudeY);
}

// The software screen raster: the target through the wave into buffer A,
// blitted back with the current blend mode (its transparent edges keep the
// target's own pixels; the plain copy that the device starts with would
// blank them, so it blends instead).
void DibScreenRaster(DibDevice* d, const FxDrawObject& draw) {
  DibRenderer& r = d->renderer;
  if (!d->fxA || draw.kind != kFxKindRaster) return;
  HookRaster(&draw, d->fxA, r.target, r.width, r.height);
  const DibSource saved = r.source;
  const int mode = r.blendMode;
  if (r.blendMode == kBlendCopy) r.blendMode = kBlendAlpha;
  r.source = {d->fxA, r.width, r.height, r.width};
  DibBlitParams whole;
  whole.right = r.width;
  whole.bottom = r.height;
  DibBlit(r, whole);
  r.source = saved;
  r.blendMode = mode;
}

}  // namespace

void FxRasterSoftware(uint32_t* dst, int dstWidth, int dstHeight, const uint32_t* src, int srcWidth, int srcHeight,
                      float phase, float amplitudeX, float amplitudeY) {
  if (!dst || !src || dstWidth <= 0 || dstHeight <= 0) return;
  std::fill(dst, dst + static_cast<size_t>(dstWidth) * dstHeight, 0u);
  pixel::WaveDistort(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, phase, amplitudeX, amplitudeY);
}

int FxScreenDraw(void* device, void* object) {
  auto* record = static_cast<FxRecord*>(object);
  SystemCore* core = Core();
  const FxDrawObject* draw = FxUpdate(record);
  if (core && core->d3dDevice && device == core->d3dDevice) {
    if (!draw) {
      if (core->transition.enabled.load() == 0) return 1;
      // The node goes: the block forgets it, and a new start may follow.
      FxScreenBlock& b = FxScreen();
      if (&b.record == record) {
        b.node = nullptr;
        b.list = 0;
      }
      return 0;
    }
    GlFxScreenDraw(static_cast<GlDevice*>(device), *draw);
    return 1;
  }
  if (draw && core && device == core->dibDevice) DibScreenRaster(static_cast<DibDevice*>(device), *draw);
  return 1;
}

void InstallFxHooks() {
  DibFxHooks hooks;
  hooks.kind = HookKind;
  hooks.raster = HookRaster;
  DibSetFxHooks(hooks);
  GlSetFxDraw(GlFxSpriteDraw);
}

}  // namespace kuv
