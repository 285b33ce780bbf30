/*
 * Turns one blend request into a single worker call. Requests that cannot draw are dropped first;
 * the rest get either a rectangle clipped here to both images or a transform box, which the worker
 * clips itself. The colour settings are then packed into WorkArgs, and the mode and a variant
 * number select the worker. BlendParamsInit supplies neutral settings for callers to change.
 */
#include <cstdint>

#include "program/compositor/blend_workers.h"
#include "program/compositor/compositor.h"
#include "program/compositor/transform.h"

namespace comp {

void BlendParamsInit(BlendParams* p) {
  *p = BlendParams{};
  // One, white and 255 are the neutral values here, and BlendTransfer compares with exactly these
  // to find its cheaper paths.
  p->scaleX = 1.0f;
  p->scaleY = 1.0f;
  p->tint = 0x00FFFFFFu;
  p->opacity = 255;
  p->mode = BLEND_MODE_ALPHA;
  p->useSourceAlpha = 1;
  p->saturation = 255;
  p->value = 255;
}

namespace {

bool Drawable(const PixelImage& img) { return img.pixels != nullptr && img.width >= 1 && img.height >= 1; }

// Intersection of the destination rectangle with the destination image and
// of the matching source rectangle with the source image, in 64 bits so that
// positions near the int32 limits cannot wrap into the image.
bool ClipAxis(const PixelImage& dst, const PixelImage& src, int64_t dstX, int64_t dstY, int64_t srcX, int64_t srcY,
              int64_t w, int64_t h, AxisRect* out) {
  int64_t sx = srcX, sy = srcY, dx = dstX, dy = dstY, cw = w, ch = h;
  // Cutting the left edge moves the source start by the same amount: dstX = -3, srcX = 0 and w =
  // 10 become dx = 0, sx = 3 and cw = 7.
  if (dx < 0) {
    sx -= dx;
    cw += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    ch += dy;
    dy = 0;
  }
  if (dx + cw > dst.width) cw = dst.width - dx;
  if (dy + ch > dst.height) ch = dst.height - dy;
  // Moving dx right shortens cw equally, so the right edge already clipped to the destination
  // stays where it was.
  if (sx < 0) {
    dx -= sx;
    cw += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    ch += sy;
    sy = 0;
  }
  if (sx + cw > src.width) cw = src.width - sx;
  if (sy + ch > src.height) ch = src.height - sy;
  // Rectangles wholly outside end up here with a size of zero or less. Past this test the values
  // lie within the images and fit 32 bits.
  if (cw <= 0 || ch <= 0) return false;
  *out = {static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(sx),
          static_cast<int32_t>(sy), static_cast<int32_t>(cw), static_cast<int32_t>(ch)};
  return true;
}

}  // namespace

void BlendTransfer(const PixelImage& dst, const PixelImage& src, int32_t dstX, int32_t dstY, const BlendParams& p) {
  if (p.opacity == 0) return;
  if (!Drawable(dst) || !Drawable(src)) return;
  // A width of 0 means everything from srcX to the right edge of the source.
  const int64_t w = p.srcWidth != 0 ? p.srcWidth : int64_t{src.width} - p.srcX;
  const int64_t h = p.srcHeight != 0 ? p.srcHeight : int64_t{src.height} - p.srcY;
  const bool tint = (p.tint & 0x00FFFFFFu) != 0x00FFFFFFu;
  const bool axis = p.angle == 0.0f && p.scaleX == 1.0f && p.scaleY == 1.0f && !p.flipX && !p.flipY;

  WorkArgs args{};
  if (!axis && !ComputeTransform(p, w, h, dstX, dstY, &args.box)) return;
  // The unsigned cast turns a negative mode into a large number, so one comparison rejects both
  // ends before the table lookup.
  if (static_cast<uint32_t>(p.mode) >= static_cast<uint32_t>(kBlendModeCount)) return;
  if (axis && !ClipAxis(dst, src, dstX, dstY, p.srcX, p.srcY, w, h, &args.rect)) return;

  args.shade = {static_cast<int>((p.tint >> 16) & 255u),
                static_cast<int>((p.tint >> 8) & 255u),
                static_cast<int>(p.tint & 255u),
                ChooseShadeKind(p.fill != 0, p.grayscale != 0, p.hueShift, p.saturation, p.value),
                p.hueShift,
                p.saturation,
                p.value};
  args.opacity = p.opacity;
  // Tint is absent because AxisWorker reads this flag in its untinted copy instance alone.
  args.rowMove =
      p.opacity == 255 && !p.grayscale && !p.fill && p.hueShift == 0 && p.saturation == 255 && p.value == 255;

  // The sums must match the order of kModeWorkers. Untinted, without source alpha and nearest, a
  // transformed draw gets 4 + 4 + 2 + 1 = 11.
  int variant;
  if (axis)
    variant = (tint ? 0 : 2) + (p.useSourceAlpha ? 0 : 1);
  else
    variant = 4 + (tint ? 0 : 4) + (p.useSourceAlpha ? 0 : 2) + (p.bilinear ? 0 : 1);
  GetBlendWorker(p.mode, variant)(dst, src, args);
}

}  // namespace comp
