/*
 * Rotates, scales, fills and copies raw pixel buffers owned by the caller. Rotation walks the
 * destination and looks up a source pixel for each position, while scaling is handed to the pixel
 * library with a rounding choice taken from CpuHasMmx, the one piece of shared state. Fills and
 * copies do not clip, so callers must pass rectangles that lie inside their buffers.
 */
#include "program/compositor/image_ops.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "program/compositor/pixel_math.h"

namespace comp {

std::atomic<int> CpuHasMmx{0};

void RotateImage(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, const uint32_t* src, int32_t srcWidth,
                 int32_t srcHeight, int32_t angle) {
  if (dstWidth <= 0 || dstHeight <= 0) return;
  const auto& sine = SineTable();
  const uint32_t ua = static_cast<uint32_t>(angle);
  // C and S are the cosine and negated sine in 1/256 units, 128 steps being a quarter turn.
  // Unsigned arithmetic and the mask accept any angle: 600 gives index 40, the same as 88.
  const int64_t C = static_cast<int64_t>(sine[(128u - ua) & 511u] * 256.0f);
  const int64_t S = static_cast<int64_t>(sine[(0u - ua) & 511u] * 256.0f);
  const int64_t W = dstWidth, H = dstHeight;
  for (int64_t y = 0; y < H; ++y) {
    // The row terms are fixed here and x1, x2 advance by addition. With S = 0, C = 256 and both
    // widths 4, x1 >> 8 runs -2, -1, 0, 1, and adding half the source width gives columns 0 to 3.
    const int64_t y1 = ((-C * H) >> 1) + C * y;
    const int64_t y2 = ((-S * H) >> 1) + S * y;
    int64_t x1 = (-C * W) >> 1;
    int64_t x2 = (-S * W) >> 1;
    uint32_t* d = dst + Offset(0, y, W);
    for (int64_t x = 0; x < W; ++x, x1 += C, x2 += S) {
      const int64_t sx = ((x1 - y2) >> 8) + (srcWidth >> 1);
      const int64_t sy = ((x2 + y1) >> 8) + (srcHeight >> 1);
      d[x] = (sx >= 0 && sx < srcWidth && sy >= 0 && sy < srcHeight) ? src[Offset(sx, sy, srcWidth)] : 0u;
    }
  }
}

void ScaleBilinear(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, const uint32_t* src, int32_t srcWidth,
                   int32_t srcHeight, float scaleX, float scaleY) {
  const bool staged = CpuHasMmx.load(std::memory_order_relaxed) != 0;
  pixel::ScaleBilinear(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, scaleX, scaleY,
                       staged ? pixel::BilinearRounding::Staged : pixel::BilinearRounding::Exact);
}

void FillPixelRect(uint32_t* pixels, const PixelRect& r, uint32_t colour, int32_t pitch) {
  // right and bottom are exclusive, so an empty or inverted rectangle writes nothing.
  for (int64_t y = r.top; y < r.bottom; ++y) {
    uint32_t* row = pixels + Offset(0, y, pitch);
    for (int64_t x = r.left; x < r.right; ++x) row[x] = colour;
  }
}

void FillPixels(uint32_t* pixels, int32_t width, int32_t height, uint32_t colour) {
  if (width <= 0 || height <= 0) return;
  const int64_t n = int64_t{width} * height;
  for (int64_t i = 0; i < n; ++i) pixels[i] = colour;
}

void CopyPixelRect(uint32_t* dst, int32_t dstX, int32_t dstY, int32_t dstWidth, int32_t dstHeight, int32_t dstPitch,
                   int32_t /*spare*/, const uint32_t* src, int32_t srcX, int32_t srcY, int32_t srcWidth,
                   int32_t srcHeight, int32_t srcPitch) {
  const int32_t cw = srcWidth < dstWidth ? srcWidth : dstWidth;
  const int32_t ch = srcHeight < dstHeight ? srcHeight : dstHeight;
  if (cw <= 0 || ch <= 0) return;
  for (int32_t j = 0; j < ch; ++j)
    std::memmove(dst + Offset(dstX, int64_t{dstY} + j, dstPitch), src + Offset(srcX, int64_t{srcY} + j, srcPitch),
                 static_cast<size_t>(cw) * sizeof(uint32_t));
}

void CopyPixels(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  // The image is treated as one block without row gaps, so this fits only buffers whose pitch
  // equals width.
  std::memmove(dst, src, static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t));
}

void CopyRows(uint32_t* dst, int32_t dstPitch, int32_t /*spare*/, int32_t width, int32_t rows, const uint32_t* src,
              int32_t srcPitch) {
  if (width <= 0 || rows <= 0) return;
  for (int32_t j = 0; j < rows; ++j) {
    uint32_t* d = dst + Offset(0, j, dstPitch);
    const uint32_t* s = src + Offset(0, j, srcPitch);
    // The forward order shows when the buffers overlap: with d one pixel ahead of s, s[0] spreads
    // along the whole row. A memmove would give another result.
    for (int32_t i = 0; i < width; ++i) d[i] = s[i];
  }
}

int32_t ToFixed16(float value) {
  const float f = value * 65536.0f;
  // NaN fails both comparisons below and would reach the cast, which is undefined for it. As an
  // ordinary case, 1.5 gives 98304.
  if (std::isnan(f)) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

}  // namespace comp
