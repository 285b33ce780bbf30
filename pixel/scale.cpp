/*
 * Resizes images by walking the destination and working out, in fixed point, which source position
 * each output pixel shows. The four public scalers first get an extent and a step per axis from
 * ScaleAxis and return false before writing if either axis is refused. The loops then index the
 * base pixel without a bounds test, because the extent already keeps positions inside the source.
 * A position is the output index times the step in 64 bits: its whole part picks the pixel, and
 * the bilinear scalers weigh neighbours by its fraction while the nearest ones drop it.
 */
#include "pixel/scale.h"

#include <cmath>

#include "pixel/pixel_math.h"

namespace pixel {

namespace {

// Output extent and fixed-point step of one axis of a scaler: the extent is
// min(trunc(size * scale), limit), taken before the conversion so that a
// huge product gives the limit; the step is trunc(|unit / scale|) (or without
// the magnitude for the 8-bit bilinear scaler). Refuses a scale of 0 or not
// finite. Columns whose sample would lie past the source's end (possible
// only through float rounding of the extent) are left out.
bool ScaleAxis(int32_t srcSize, int32_t dstSize, float scale, float unit, int shift, bool absolute, int32_t* extent,
               int64_t* step) {
  if (srcSize <= 0 || dstSize <= 0 || scale == 0.0f || !std::isfinite(scale)) return false;
  const float size = static_cast<float>(srcSize) * scale;
  // Also turns away negative scales, whose size is negative, and results below one pixel: 3 x 0.25
  // = 0.75 gives no output.
  if (!(size >= 1.0f)) return false;
  int32_t n = size >= static_cast<float>(dstSize) ? dstSize : static_cast<int32_t>(size);
  // Truncating this makes steps slightly short: a scale of 3 with unit 128 gives 42, not 42.67, so
  // output 3 sits at 126/128 and still shows source pixel 0.
  float q = unit / scale;
  if (absolute) q = std::fabs(q);
  // |q| <= unit x srcSize here, far inside 64 bits.
  const int64_t st = static_cast<int64_t>(q);
  if (st < 0) return false;
  // A scale above unit truncates to a step of 0: the first pixel is then repeated over the whole
  // extent, and the division below must be skipped.
  if (st > 0) {
    // Counts the positions k with k x st inside the source: 3 pixels at shift 7 with step 64 give
    // 383 / 64 + 1 = 6, the last at 320, which is in pixel 2.
    const int64_t limit = ((int64_t{srcSize} << shift) - 1) / st + 1;
    if (n > limit) n = static_cast<int32_t>(limit);
  }
  *extent = n;
  *step = st;
  return true;
}

// Nearest-neighbour scaling is the same for 32-bit and 8-bit pixels.
template <typename Pixel>
bool ScaleNearestPixels(Pixel* dst, int32_t dstWidth, int32_t dstHeight, const Pixel* src, int32_t srcWidth,
                        int32_t srcHeight, float scaleX, float scaleY) {
  int32_t ow, oh;
  int64_t stepX, stepY;
  if (!ScaleAxis(srcWidth, dstWidth, scaleX, 128.0f, 7, true, &ow, &stepX) ||
      !ScaleAxis(srcHeight, dstHeight, scaleY, 128.0f, 7, true, &oh, &stepY))
    return false;
  for (int32_t y = 0; y < oh; ++y) {
    const Pixel* s = src + Offset(0, (y * stepY) >> 7, srcWidth);
    Pixel* d = dst + Offset(0, y, dstWidth);
    // No half-pixel centring: at scale 0.5 the step is 256, so outputs 0, 1, 2 read source columns
    // 0, 2, 4.
    for (int32_t x = 0; x < ow; ++x) d[x] = s[(x * stepX) >> 7];
  }
  return true;
}

}  // namespace

bool ScaleBilinear(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, const uint32_t* src, int32_t srcWidth,
                   int32_t srcHeight, float scaleX, float scaleY, BilinearRounding rounding) {
  int32_t ow, oh;
  int64_t stepX, stepY;
  if (!ScaleAxis(srcWidth, dstWidth, scaleX, 128.0f, 7, true, &ow, &stepX) ||
      !ScaleAxis(srcHeight, dstHeight, scaleY, 128.0f, 7, true, &oh, &stepY))
    return false;
  const bool staged = rounding == BilinearRounding::Staged;
  for (int32_t y = 0; y < oh; ++y) {
    const int64_t v = y * stepY;
    const int64_t iy = v >> 7;
    const uint32_t fy = static_cast<uint32_t>(v & 127);
    const bool lastRow = iy == srcHeight - 1;
    const uint32_t* r0 = src + Offset(0, iy, srcWidth);
    // The last row has no row below it, so r1 stays on r0 rather than pointing past the image.
    const uint32_t* r1 = lastRow ? r0 : r0 + srcWidth;
    uint32_t* d = dst + Offset(0, y, dstWidth);
    for (int32_t x = 0; x < ow; ++x) {
      const int64_t u = x * stepX;
      const int64_t ix = u >> 7;
      const uint32_t fx = static_cast<uint32_t>(u & 127);
      const bool lastCol = ix == srcWidth - 1;
      const uint32_t p00 = r0[ix];
      const uint32_t p10 = lastCol ? p00 : r0[ix + 1];
      const uint32_t p01 = lastRow ? p00 : r1[ix];
      // The diagonal falls back to p00 at either edge, so in the last column the lower pair is p01
      // and p00, not p01 twice.
      const uint32_t p11 = (lastCol || lastRow) ? p00 : r1[ix + 1];
      uint32_t out = 0;
      // Alpha is interpolated like the colour bytes and does not weigh them.
      for (int sh = 0; sh < 32; sh += 8) {
        const uint32_t c00 = (p00 >> sh) & 255u, c10 = (p10 >> sh) & 255u;
        const uint32_t c01 = (p01 >> sh) & 255u, c11 = (p11 >> sh) & 255u;
        uint32_t c;
        if (staged) {
          // Three truncations per channel lose up to a step or two: four neighbours of 255 with fx
          // = 0 and fy = 64 give 127 + 127 = 254, where the exact path gives 255.
          const uint32_t top = (((c00 * (128 - fx) + c10 * fx) >> 7) * (128 - fy)) >> 7;
          const uint32_t bottom = (((c01 * (128 - fx) + c11 * fx) >> 7) * fy) >> 7;
          c = top + bottom > 255u ? 255u : top + bottom;
        } else {
          // The four weights sum to 128 x 128 = 16384, so the result stays within a byte and the
          // largest sum, 255 x 16384, fits 32 bits.
          c = ((c00 * (128 - fx) + c10 * fx) * (128 - fy) + (c01 * (128 - fx) + c11 * fx) * fy) >> 14;
        }
        out |= c << sh;
      }
      d[x] = out;
    }
  }
  return true;
}

bool ScaleNearest(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, const uint32_t* src, int32_t srcWidth,
                  int32_t srcHeight, float scaleX, float scaleY) {
  return ScaleNearestPixels(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, scaleX, scaleY);
}

bool ScaleBilinear8(uint8_t* dst, int32_t dstWidth, int32_t dstHeight, const uint8_t* src, int32_t srcWidth,
                    int32_t srcHeight, float scaleX, float scaleY) {
  // The step takes no magnitude, so only positive scales make sense.
  if (!(scaleX > 0.0f) || !(scaleY > 0.0f)) return false;
  int32_t ow, oh;
  int64_t stepX, stepY;
  if (!ScaleAxis(srcWidth, dstWidth, scaleX, 256.0f, 8, false, &ow, &stepX) ||
      !ScaleAxis(srcHeight, dstHeight, scaleY, 256.0f, 8, false, &oh, &stepY))
    return false;
  for (int32_t y = 0; y < oh; ++y) {
    const int64_t v = y * stepY;
    const int64_t iy = v >> 8;
    const uint32_t fy = static_cast<uint32_t>(v & 255);
    const bool lastRow = iy == srcHeight - 1;
    const uint8_t* r0 = src + Offset(0, iy, srcWidth);
    // On the last row this is the end of the plane; lastRow keeps it from being read.
    const uint8_t* r1 = r0 + srcWidth;
    uint8_t* d = dst + Offset(0, y, dstWidth);
    for (int32_t x = 0; x < ow; ++x) {
      const int64_t u = x * stepX;
      const int64_t ix = u >> 8;
      const uint32_t fx = static_cast<uint32_t>(u & 255);
      const bool lastCol = ix == srcWidth - 1;
      const uint32_t p00 = r0[ix];
      const uint32_t p10 = lastCol ? 0u : r0[ix + 1];
      const uint32_t p01 = lastRow ? 0u : r1[ix];
      const uint32_t p11 = (lastCol || lastRow) ? 0u : r1[ix + 1];
      // Weights sum to 65536. With 0 outside the plane the far edges fade: 200 in the last column
      // at fx = 128, fy = 0 gives 100.
      d[x] =
          static_cast<uint8_t>(((256 - fy) * (p00 * (256 - fx) + p10 * fx) + fy * (p01 * (256 - fx) + p11 * fx)) >> 16);
    }
  }
  return true;
}

// Positions here step in 1/128 pixel, not the 1/256 of ScaleBilinear8.
bool ScaleNearest8(uint8_t* dst, int32_t dstWidth, int32_t dstHeight, const uint8_t* src, int32_t srcWidth,
                   int32_t srcHeight, float scaleX, float scaleY) {
  return ScaleNearestPixels(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, scaleX, scaleY);
}

}  // namespace pixel
