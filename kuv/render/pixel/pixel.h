// Pixel routines over rectangles, shared by the decoders, filters,
// transitions, fonts and both render devices. 32-bit pixels are bytes
// B, G, R, A in memory (0xAARRGGBB as a word); pitches count pixels for the
// 32-bit routines and bytes for the 8-bit ones. Each returns 1, or 0 when it
// refuses its arguments (and then writes nothing).
#pragma once
#include <cstdint>

#include "pixel/tables.h"

namespace kuv {

struct PixelRect {
  int32_t left, top, right, bottom;
};

// Grey conversion in place: g = (3R + 6G + B) / 10. Without a table the pixel
// becomes (A, g, g, g); with a table of 256 entries it becomes A with
// R = byte 0 (low byte) of entry[g], G = byte 1, B = byte 2.
int PixelGreyRow(uint32_t* pixels, int width, int height, const uint32_t* table);

// R, G, B of every pixel whose alpha is not 0 inverted; alpha kept.
int PixelInvertRect(uint32_t* pixels, int width, int height, int pitch);

// The 8 blur kernels: row k sums to 2^(k+1); tap j weighs offset j - 8.
// The table is the pixel library's, which both deliverables link.
inline const auto& kBlurKernels = pixel::BlurKernelTable;

// Separable blur with kernel row 0-7, on alpha-premultiplied colours;
// source and destination share the pitch and may be the same buffer. The
// work plane is per thread; 0 when it cannot be had.
int PixelBlur16(uint32_t* dst, const uint32_t* src, int width, int height, int pitch, int kernelRow);

// 5-point smoothing in place, then the border copied from the inside.
// Refuses images narrower or lower than 3.
int PixelSmooth5(uint32_t* pixels, int width, int height, int pitch);

// Scaling from a source (rows srcWidth apart) into a destination (rows
// dstWidth apart); the output is min(dst size, (int)(src size x scale)).
// Positions step in 1/128 pixel. Scales of 0 or not finite draw nothing.
int PixelScaleBilinear(uint32_t* dst, int dstWidth, int dstHeight, const uint32_t* src, int srcWidth,
                       int srcHeight, float xScale, float yScale);
int PixelScaleNearest(uint32_t* dst, int dstWidth, int dstHeight, const uint32_t* src, int srcWidth,
                      int srcHeight, float xScale, float yScale);
// 8-bit bilinear scaling in 1/256 pixel steps (glyph bitmaps); neighbours
// outside the source count as 0.
int PixelScaleBilinear8(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcWidth,
                        int srcHeight, float xScale, float yScale);

// Columns left..right-1 of rows top..bottom-1 become value; the rectangle is
// clipped to a buffer of rows rows of pitch pixels.
int PixelFillRect(const PixelRect& rect, uint32_t* pixels, uint32_t value, int pitch, int rows);

// Copies the block at (srcX, srcY) of srcWidth x srcHeight into the
// destination's top-left corner: min of the widths per row, min of the
// heights in rows, and never beyond the source row (srcPitch).
int PixelCopyRect(uint32_t* dst, int dstWidth, int dstHeight, int dstPitch, const uint32_t* src, int srcX,
                  int srcY, int srcWidth, int srcHeight, int srcPitch);

int PixelCopyWords(uint32_t* dst, const uint32_t* src, int width, int height);

// rows x bytesPerRow bytes; source rows start at srcOffset, srcPitch apart.
int ByteRectCopy(uint8_t* dst, int dstPitch, int bytesPerRow, int rows, const uint8_t* src, int srcOffset,
                 int srcPitch);

// The first source row becomes the last destination row.
int FlipRows8(uint8_t* dst, const uint8_t* src, int bytesPerRow, int rows);
// Bottom-up rows of packed B, G, R (width x 3 bytes, no padding) into
// top-down 32-bit pixels with alpha 255 at dst (width x height words).
int FlipRows24To32(uint32_t* dst, const uint8_t* src, int width, int height);
// Bottom-up 32-bit rows into top-down order.
int FlipRows32(uint32_t* dst, const uint32_t* src, int width, int height);

// Formats (at most 2047 characters) and shows a message box; returns the
// button pressed. The window is the owner and is not used by the host layer.
int MessageBoxFormat(void* window, const char* caption, uint32_t style, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace kuv
