/*
 * Checks sizes and pitches for rectangle work on memory the caller owns, then either hands the
 * work to the pixel library or copies and fills rows itself. Grey, invert, blur, smoothing and
 * scaling go to the library, and its bool answers become 1 or 0. No state is kept between calls,
 * and the buffers must really be as large as the given sizes and pitches say.
 */
#include "kuv/render/pixel/pixel.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/msgbox.h"
#include "pixel/filters.h"
#include "pixel/pixel_math.h"
#include "pixel/scale.h"

namespace kuv {

namespace {

// Both factors are widened before the multiplication, so a large offset does not overflow int.
// Negative arguments would wrap to huge offsets, so callers rule them out first. At(2, 3, 10) is
// 32, in elements of the pointer it is added to.
inline size_t At(int x, int y, int pitch) {
  return static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x);
}

bool BadRect(int width, int height, int pitch) { return width <= 0 || height <= 0 || pitch < width; }

}  // namespace

int PixelGreyRow(uint32_t* pixels, int width, int height, const uint32_t* table) {
  if (width <= 0 || height <= 0) return 0;
  // Entry g's low byte lies first in memory: the byte table of the library.
  static_assert(std::endian::native == std::endian::little);
  pixel::GrayToneMap(pixels, width, height, reinterpret_cast<const uint8_t*>(table));
  return 1;
}

int PixelInvertRect(uint32_t* pixels, int width, int height, int pitch) {
  if (BadRect(width, height, pitch)) return 0;
  pixel::InvertColor(pixels, width, height, pitch);
  return 1;
}

int PixelBlur16(uint32_t* dst, const uint32_t* src, int width, int height, int pitch, int kernelRow) {
  if (BadRect(width, height, pitch)) return 0;
  return pixel::BlurSeparable16(dst, src, width, height, pitch, 0, kernelRow) ? 1 : 0;
}

int PixelSmooth5(uint32_t* pixels, int width, int height, int pitch) {
  // The border is copied from the inside, so at least one inner pixel must exist: 3 x 3 is the
  // smallest image with one.
  if (BadRect(width, height, pitch) || width < 3 || height < 3) return 0;
  pixel::BlurCross5(pixels, pixels, width, height, pitch);
  return 1;
}

// Each weighting truncated on its own (the packed path's staged rounding)
// whatever ProcessorHasMmx holds, so that every processor gives the same
// pixels: a result can lie one or two below the exact blend.
int PixelScaleBilinear(uint32_t* dst, int dstWidth, int dstHeight, const uint32_t* src, int srcWidth,
                       int srcHeight, float xScale, float yScale) {
  return pixel::ScaleBilinear(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, xScale, yScale,
                              pixel::BilinearRounding::Staged)
             ? 1
             : 0;
}

int PixelScaleNearest(uint32_t* dst, int dstWidth, int dstHeight, const uint32_t* src, int srcWidth,
                      int srcHeight, float xScale, float yScale) {
  return pixel::ScaleNearest(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, xScale, yScale) ? 1 : 0;
}

int PixelScaleBilinear8(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcWidth,
                        int srcHeight, float xScale, float yScale) {
  return pixel::ScaleBilinear8(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, xScale, yScale) ? 1 : 0;
}

int PixelFillRect(const PixelRect& rect, uint32_t* pixels, uint32_t value, int pitch, int rows) {
  if (pitch <= 0 || rows <= 0) return 0;
  // Clipping to the pitch keeps a row from running into the next: left -5 and right 20 with pitch
  // 16 fill columns 0 to 15. An empty or inverted rectangle skips the loops and still returns 1.
  const int left = std::max(rect.left, 0), right = std::min(rect.right, pitch);
  const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, rows);
  for (int y = top; y < bottom; ++y) {
    uint32_t* row = pixels + At(0, y, pitch);
    for (int x = left; x < right; ++x) row[x] = value;
  }
  return 1;
}

int PixelCopyRect(uint32_t* dst, int dstWidth, int dstHeight, int dstPitch, const uint32_t* src, int srcX,
                  int srcY, int srcWidth, int srcHeight, int srcPitch) {
  if (srcX < 0 || srcY < 0 || BadRect(dstWidth, dstHeight, dstPitch) || srcWidth <= 0 || srcHeight <= 0 ||
      srcPitch <= srcX)
    return 0;
  // srcPitch > srcX was checked above, so the last term is at least 1. With srcWidth 10, dstWidth
  // 8, srcPitch 12 and srcX 6 each row copies 6 pixels. The source height is not known here: the
  // caller must make sure that srcY + rows stays inside it.
  const int cols = std::min({srcWidth, dstWidth, srcPitch - srcX});
  const int rows = std::min(srcHeight, dstHeight);
  for (int y = 0; y < rows; ++y)
    std::memcpy(dst + At(0, y, dstPitch), src + At(srcX, srcY + y, srcPitch), static_cast<size_t>(cols) * 4);
  return 1;
}

int PixelCopyWords(uint32_t* dst, const uint32_t* src, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  // One block without pitches, so both images must have unpadded rows. memmove allows the buffers
  // to overlap.
  std::memmove(dst, src, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return 1;
}

int ByteRectCopy(uint8_t* dst, int dstPitch, int bytesPerRow, int rows, const uint8_t* src, int srcOffset,
                 int srcPitch) {
  if (bytesPerRow <= 0 || rows <= 0 || srcOffset < 0 || dstPitch < 0 || srcPitch < 0) return 0;
  for (int y = 0; y < rows; ++y)
    std::memcpy(dst + At(0, y, dstPitch), src + srcOffset + At(0, y, srcPitch), static_cast<size_t>(bytesPerRow));
  return 1;
}

int FlipRows8(uint8_t* dst, const uint8_t* src, int bytesPerRow, int rows) {
  if (bytesPerRow <= 0 || rows <= 0) return 0;
  // With 4 rows, row 0 goes to row 3 and row 1 to row 2. The buffers must not overlap, because
  // each row goes through memcpy.
  for (int y = 0; y < rows; ++y)
    std::memcpy(dst + At(0, rows - 1 - y, bytesPerRow), src + At(0, y, bytesPerRow), static_cast<size_t>(bytesPerRow));
  return 1;
}

int FlipRows24To32(uint32_t* dst, const uint8_t* src, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  for (int y = 0; y < height; ++y) {
    // The offset is counted in pixels, then turned into bytes: row 2 of width 5 starts at byte 30.
    const uint8_t* in = src + At(0, y, width) * 3;
    uint32_t* out = dst + At(0, height - 1 - y, width);
    for (int x = 0; x < width; ++x, in += 3) out[x] = pixel::MakePixel(in[2], in[1], in[0], 255);
  }
  return 1;
}

int FlipRows32(uint32_t* dst, const uint32_t* src, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  for (int y = 0; y < height; ++y)
    std::memcpy(dst + At(0, height - 1 - y, width), src + At(0, y, width), static_cast<size_t>(width) * 4);
  return 1;
}

int MessageBoxFormat(void* /*window*/, const char* caption, uint32_t style, const char* format, ...) {
  char text[2048] = "";
  if (format) {
    va_list ap;
    va_start(ap, format);
    // A negative result means that formatting failed and the buffer can't be relied on, so an
    // empty text is shown. Longer texts are cut to fit with their terminator.
    if (std::vsnprintf(text, sizeof text, format, ap) < 0) text[0] = '\0';
    va_end(ap);
  }
  return host::ShowMessageBox(text, caption ? caption : "", style);
}

}  // namespace kuv
