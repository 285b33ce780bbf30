/*
 * Buffer passes that replace alpha, convert between straight and premultiplied colour, and average
 * neighbouring pixels. Callers own the buffers, and no state is kept between calls. Wherever
 * colour is divided by alpha, a zero alpha yields an all-zero pixel. The loops written out here
 * return at once on a non-positive size, while ThresholdAlpha passes its arguments straight to the
 * pixel library.
 */
#include "program/compositor/image_filters.h"

#include <cstddef>

#include "pixel/filters.h"
#include "program/compositor/pixel_math.h"

namespace comp {

void AlphaFromMask(uint32_t* dst, int32_t x, int32_t y, int32_t stride, int32_t rows, const uint8_t* mask,
                   int32_t maskX, int32_t maskY) {
  // stride is the run length as well as the row step: with x = 2 and stride = 10 a run covers
  // elements 2 to 11 counted from its row's start.
  if (stride <= 0 || rows <= 0) return;
  for (int32_t r = 0; r < rows; ++r) {
    uint32_t* d = dst + Offset(x, int64_t{y} + r, stride);
    const uint8_t* m = mask + Offset(maskX, int64_t{maskY} + r, stride);
    for (int32_t i = 0; i < stride; ++i) d[i] = (d[i] & 0x00FFFFFFu) | (static_cast<uint32_t>(m[i]) << 24);
  }
}

void ThresholdAlpha(uint32_t* dst, const uint32_t* src, int32_t width, int32_t rows, uint8_t threshold) {
  pixel::ThresholdAlpha(dst, src, width, rows, threshold);
}

void Premultiply(uint32_t* pixels, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  // The product is formed in 64 bits because 65536 x 65536 would overflow int32_t.
  const int64_t n = int64_t{width} * height;
  for (int64_t i = 0; i < n; ++i) pixels[i] = PremultiplyPixel(pixels[i]);
}

void Unpremultiply(uint32_t* pixels, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  const int64_t n = int64_t{width} * height;
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t p = pixels[i];
    const uint32_t a = p >> 24;
    if (a == 0) {
      pixels[i] = 0;
      continue;
    }
    pixels[i] = (a << 24) | (UnpremultiplyByte((p >> 16) & 255u, a) << 16) |
                (UnpremultiplyByte((p >> 8) & 255u, a) << 8) | UnpremultiplyByte(p & 255u, a);
  }
}

void StoreAveragePixel(uint32_t* out, uint32_t sumB, uint32_t sumG, uint32_t sumR, uint32_t sumA, uint32_t count) {
  if (sumA == 0 || count == 0) {
    *out = 0;
    return;
  }
  const uint32_t a = (sumA / count) & 255u;
  // A non-zero sum can still average to zero: sumA = 3 over count = 4 truncates to 0, which must
  // not become a divisor below.
  if (a == 0) {
    *out = 0;
    return;
  }
  const uint32_t b = UnpremultiplyByte((sumB / count) & 255u, a);
  const uint32_t g = UnpremultiplyByte((sumG / count) & 255u, a);
  const uint32_t r = UnpremultiplyByte((sumR / count) & 255u, a);
  *out = (a << 24) | (r << 16) | (g << 8) | b;
}

void WeightedAverage2x3(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t pitch,
                        int32_t /*spare*/, const float weights[7]) {
  if (width <= 0 || height <= 0) return;
  struct Tap {
    int dx, dy, w;
  };
  static constexpr Tap kTaps[6] = {{-1, -1, 0}, {0, -1, 1}, {-1, 0, 2}, {0, 0, 3}, {-1, 1, 5}, {0, 1, 6}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      float s[4] = {0, 0, 0, 0};
      float t = 0;
      bool used = false;
      for (const Tap& tap : kTaps) {
        // A tap outside the image drops out together with its weight, so t sums only the weights
        // used and borders are not darkened. At (0, 0) just the centre and the tap below can
        // count.
        const int64_t tx = int64_t{x} + tap.dx, ty = int64_t{y} + tap.dy;
        // The last source column never serves as a tap.
        if (ty < 0 || ty >= height || tx < 0 || tx > width - 2) continue;
        const uint32_t p = src[Offset(tx, ty, pitch)];
        const float w = weights[tap.w];
        used = true;
        t += w;
        for (int c = 0; c < 4; ++c) s[c] += w * static_cast<float>((p >> (8 * c)) & 255u);
      }
      uint32_t out = 0;
      if (used && t != 0.0f) {
        for (int c = 0; c < 4; ++c) {
          // Weights of mixed sign can push the quotient outside a
          // byte, or make it NaN; such values saturate (NaN gives 0).
          const float q = s[c] / t;
          uint32_t b = 0;
          // The range tests come before the cast because converting a float that does not fit
          // uint32_t is undefined.
          if (q >= 255.0f)
            b = 255;
          else if (q > 0.0f)
            b = static_cast<uint32_t>(q);
          out |= b << (8 * c);
        }
      }
      dst[Offset(x, y, pitch)] = out;
    }
  }
}

}  // namespace comp
