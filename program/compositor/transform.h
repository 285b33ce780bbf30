// Transformed transfer: once-per-call set-up and the source samplers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "program/compositor/compositor.h"
#include "program/compositor/pixel_math.h"

namespace comp {

// Destination box and 16.16 source walk of a turned/scaled/mirrored call.
struct TransformBox {
  int32_t boxLeft, boxTop;
  int32_t startU, startV;
  int32_t dudx, dvdx, dudy, dvdy;
  int32_t boxWidth, boxHeight;
};

// Computes the box and steps for source rectangle size w x h (after the
// 0-means-rest rule). Returns false when the geometry is not finite or does
// not fit the 32-bit fixed-point walk; such a call draws nothing.
bool ComputeTransform(const BlendParams& params, int64_t w, int64_t h, int32_t dstX, int32_t dstY, TransformBox* out);

inline int MirrorIndex(int x, int n) {
  int d = x >= 0 ? x : ~x;  // ~x == -x - 1 without overflow
  int q = d / n, r = d % n;
  return (q & 1) ? n - 1 - r : r;
}

inline const uint32_t* PixelAt(const PixelImage& img, int x, int y) {
  return img.pixels + static_cast<ptrdiff_t>(y) * img.pitch + x;
}

// Weighted sum of four pixels, each channel (w00*c00 + ... ) >> 8.
inline uint32_t Bilerp4(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, int fx, int fy) {
  const int w00 = ((256 - fx) * (256 - fy)) >> 8;
  const int w10 = (fx * (256 - fy)) >> 8;
  const int w01 = ((256 - fx) * fy) >> 8;
  const int w11 = 256 - w00 - w10 - w01;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int c = (w00 * static_cast<int>((p00 >> shift) & 255u) + w10 * static_cast<int>((p10 >> shift) & 255u) +
                   w01 * static_cast<int>((p01 >> shift) & 255u) + w11 * static_cast<int>((p11 >> shift) & 255u)) >>
                  8;
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}

// Only for 0 <= ix < W - 2 and 0 <= iy < H - 2.
inline uint32_t SampleBilinear(const PixelImage& src, int32_t u, int32_t v) {
  const int ix = u >> 16, iy = v >> 16;
  const int fx = (u >> 8) & 255, fy = (v >> 8) & 255;
  const uint32_t* r0 = PixelAt(src, ix, iy);
  const uint32_t* r1 = r0 + src.pitch;
  return Bilerp4(r0[0], r0[1], r1[0], r1[1], fx, fy);
}

// For -1 <= ix < W and -1 <= iy < H: edge pixels repeat outwards.
inline uint32_t SampleBilinearEdge(const PixelImage& src, int32_t u, int32_t v) {
  const int ix = u >> 16, iy = v >> 16;
  int fx = ((u & 0xFFFF) + 128) >> 8;
  int fy = ((v & 0xFFFF) + 128) >> 8;
  if (fx > 255) fx = 255;
  if (fy > 255) fy = 255;
  const int x0 = MirrorIndex(ix, src.width), x1 = MirrorIndex(ix + 1, src.width);
  const int y0 = MirrorIndex(iy, src.height), y1 = MirrorIndex(iy + 1, src.height);
  return Bilerp4(*PixelAt(src, x0, y0), *PixelAt(src, x1, y0), *PixelAt(src, x0, y1), *PixelAt(src, x1, y1), fx, fy);
}

// Bilinear sample at (u, v); false where no pixel is sampled.
inline bool SampleBilinearAt(const PixelImage& src, int32_t u, int32_t v, uint32_t* p) {
  const int ix = u >> 16, iy = v >> 16;
  if (ix >= 0 && ix < src.width - 2 && iy >= 0 && iy < src.height - 2) {
    *p = SampleBilinear(src, u, v);
    return true;
  }
  if (ix >= -1 && ix < src.width && iy >= -1 && iy < src.height) {
    *p = SampleBilinearEdge(src, u, v);
    return true;
  }
  return false;
}

inline bool SampleNearest(const PixelImage& src, int32_t u, int32_t v, uint32_t* p) {
  const int ix = u >> 16, iy = v >> 16;
  if (ix < 0 || ix >= src.width || iy < 0 || iy >= src.height) return false;
  *p = *PixelAt(src, ix, iy);
  return true;
}

}  // namespace comp
