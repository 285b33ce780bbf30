// The software device's cross-fade of two sprites: their rows mixed by the
// fade's progress into the 4096 x 4096 work image, which is then blitted
// in alpha mode where the incoming sprite stands.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "kuv/render/dib/dib_device.h"
#include "pixel/pixel_math.h"

namespace kuv {

namespace {

const ImageRecord* RecordOf(const SpriteSurface* surface) {
  auto* slot = surface ? static_cast<ImageSlot*>(surface->slot) : nullptr;
  return slot && slot->record && !slot->record->pixels.empty() ? slot->record.get() : nullptr;
}

inline uint32_t Chan(uint32_t p, int k) { return (p >> (8 * k)) & 0xFFu; }

// One mixed pixel of w (incoming) and a (outgoing) at c = progress x 255;
// ia and oa are the two sprites' alphas.
inline uint32_t Mix(uint32_t w, uint32_t a, uint32_t c, uint32_t ia, uint32_t oa) {
  const uint32_t wA = w >> 24, aA = a >> 24;
  if (wA == 0 && aA == 0) return 0;
  if (aA == 0) return ((wA * c) >> 8) << 24 | (w & 0x00FFFFFFu);
  if (wA == 0) return ((aA * (255 - c)) >> 8) << 24 | (a & 0x00FFFFFFu);
  uint32_t out = ((oa * aA) / 256 + (ia * wA) / 256) << 24;
  for (int k = 0; k < 3; ++k) out |= ((Chan(a, k) * (255 - c) + Chan(w, k) * c) >> 8) << (8 * k);
  return out;
}

}  // namespace

void DibDrawCrossFade(void* device, const SpriteDrawParams& in, const SpriteDrawParams& out, float progress) {
  auto* d = static_cast<DibDevice*>(device);
  const RenderDeviceOps& ops = DibDeviceOps();
  const ImageRecord* wi = RecordOf(in.surface);
  const ImageRecord* wo = RecordOf(out.surface);
  // Rows can be mixed only for images of one height (and with the work
  // image); otherwise the two are drawn one after the other.
  if (!wi || !wo || wi->height != wo->height || !d->workImage) {
    ops.drawSprite(device, out);
    ops.drawSprite(device, in);
    return;
  }
  const int inWidth = std::max(0, in.srcRight - in.srcLeft), outWidth = wo->width;
  // The wider span sets the row; the narrower one is centred in it. Rows
  // and columns beyond the work image are left out.
  const int t = std::min(std::max(inWidth, outWidth), kDibMaxSide);
  const int h = std::min(wi->height, kDibMaxSide);
  if (t <= 0 || h <= 0) return;
  const int inStart = (std::max(inWidth, outWidth) - inWidth) >> 1;
  const int outStart = (std::max(inWidth, outWidth) - outWidth) >> 1;
  // Each span reads its image from the top-left corner, never past a row.
  const int inSpan = std::min(inWidth, wi->width), outSpan = outWidth;
  const uint32_t c = static_cast<uint32_t>(static_cast<int>(progress * 255.0f)) & 0xFFu;
  const uint32_t ia = in.colour >> 24, oa = out.colour >> 24;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = d->workImage + static_cast<size_t>(y) * kDibMaxSide;
    const uint32_t* wRow = wi->pixels.data() + static_cast<size_t>(y) * wi->width;
    const uint32_t* aRow = wo->pixels.data() + static_cast<size_t>(y) * wo->width;
    for (int x = 0; x < t; ++x) {
      const int xi = x - inStart, xo = x - outStart;
      const uint32_t w = xi >= 0 && xi < inSpan ? wRow[xi] : 0;
      const uint32_t a = xo >= 0 && xo < outSpan ? aRow[xo] : 0;
      row[x] = Mix(w, a, c, ia, oa);
    }
  }
  DibRenderer& r = d->renderer;
  r.source = {d->workImage, t, h, kDibMaxSide};
  DibBlitParams b;
  const int64_t x = int64_t{pixel::SaturateToInt32(in.x)} - (outWidth > inWidth ? (outWidth - inWidth) >> 1 : 0);
  b.x = static_cast<int32_t>(std::max<int64_t>(x, INT32_MIN));
  b.y = pixel::SaturateToInt32(in.y);
  b.scaleX = in.scaleX;
  b.scaleY = in.scaleY;
  b.rotation = pixel::SaturateToInt32(in.rotationZ);
  b.colour = in.colour | 0xFF000000u;
  b.right = t;
  b.bottom = h;
  r.blendMode = kBlendAlpha;
  DibBlit(r, b);
}

}  // namespace kuv
