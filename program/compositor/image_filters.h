// Raw-buffer image routines: per-pixel filters and blurs. Pixels are 32-bit
// 0xAARRGGBB (bytes B, G, R, A); sizes and pitches count pixels.
#pragma once

#include <cstdint>

#include "pixel/filters.h"
#include "pixel/tables.h"

namespace comp {

// The kernel table, gray-level map, inversion and both blurs are the pixel
// library's, which the platform shares.
using pixel::BlurCross5;
using pixel::BlurKernelTable;
using pixel::BlurSeparable16;
using pixel::GrayToneMap;
using pixel::InvertColor;

// Copies `rows` runs of `stride` mask bytes into the alpha bytes of the
// pixels starting at (x, y); both buffers have rows `stride` apart.
void AlphaFromMask(uint32_t* dst, int32_t x, int32_t y, int32_t stride, int32_t rows, const uint8_t* mask,
                   int32_t maskX, int32_t maskY);

// Alpha of each destination pixel from the blue byte of the source pixel:
// 255 below the threshold, a 31-step ramp down, then 0.
void ThresholdAlpha(uint32_t* dst, const uint32_t* src, int32_t width, int32_t rows, uint8_t threshold);

void Premultiply(uint32_t* pixels, int32_t width, int32_t height);
void Unpremultiply(uint32_t* pixels, int32_t width, int32_t height);

// One straight-alpha pixel from sums of `count` premultiplied pixels.
void StoreAveragePixel(uint32_t* out, uint32_t sumB, uint32_t sumG, uint32_t sumR, uint32_t sumA, uint32_t count);

// Six-tap average: weights w0..w6 (w4 unused) for the taps above left,
// above, left, centre, (unused), below left, below. dst may equal src.
void WeightedAverage2x3(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t pitch, int32_t spare,
                        const float weights[7]);

}  // namespace comp
