// Per-pixel filters and blurs over raw 32-bit buffers (0xAARRGGBB, bytes
// B, G, R, A); sizes and pitches count pixels. A routine given no pixels
// does nothing.
#pragma once

#include <cstdint>

namespace pixel {

// g = (3R + 6G + B) / 10 per pixel. With a table of 256 four-byte entries
// the colour becomes R = byte 0 of entry g, G = byte 1, B = byte 2; without
// one R, G and B become g. Alpha is kept. Rows have no gap between them.
void GrayToneMap(uint32_t* pixels, int32_t width, int32_t height, const uint8_t* table);

// Inverts R, G, B of every pixel whose alpha is not 0.
void InvertColor(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);

// Two-pass 16-tap blur of BlurKernelTable row `level` (0-7) on premultiplied
// colour, back to straight alpha; the source is read in the first pass only,
// so dst may equal src. Source and destination share the pitch; the spare
// argument is not read. The work
// plane is per thread. False (nothing written) for a bad level or size, or
// when the work plane cannot be had.
bool BlurSeparable16(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t pitch, int32_t spare,
                     int32_t level);

// Colour of each interior pixel = (4 centre + left + right + up + down) / 8,
// alpha of the centre; then the border copied from inside (top row, right
// column, bottom row, left column, each reading what the step before wrote).
// With dst == src the left and upper neighbours are already blurred.
void BlurCross5(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t pitch);

// Alpha of each destination pixel from the blue byte m of the source pixel
// against the threshold t: 255 for m < t, (t2 - m) x 8 for m < t2 =
// min(t + 31, 255), else 0; colours are kept. width x rows pixels each,
// rows without gaps.
void ThresholdAlpha(uint32_t* dst, const uint32_t* src, int32_t width, int32_t rows, uint8_t threshold);

}  // namespace pixel
