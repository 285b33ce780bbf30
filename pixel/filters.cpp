/*
 * Whole-image operations on 32-bit pixels with alpha in the top byte: tone mapping, inversion, two
 * blurs, and alpha made from a threshold. They do not call one another, and a width or height of
 * zero or less leaves the pixels untouched. GrayToneMap and ThresholdAlpha walk the image as one
 * packed run, while the others find their rows through Offset and the pitch. Only BlurSeparable16
 * keeps memory between calls, separately for each thread.
 */
#include "pixel/filters.h"

#include <cstddef>
#include <new>
#include <vector>

#include "pixel/pixel_math.h"
#include "pixel/tables.h"

namespace pixel {

namespace {

// The blur's two scratch planes, one set per thread, grown on demand.
struct BlurScratch {
  // One source row, premultiplied.
  std::vector<uint32_t> row;
  // The result of the horizontal pass, packed at width pixels a row whatever the image's pitch.
  std::vector<uint32_t> work;
};

BlurScratch& ThreadBlurScratch() {
  thread_local BlurScratch scratch;
  return scratch;
}

// Sums of one pixel's taps along a line of n pixels with the given element
// step, centred on index i.
inline void SumTaps(const uint32_t* line, ptrdiff_t step, int32_t n, int32_t i, const uint8_t* w, uint32_t sum[4],
                    uint32_t* weight) {
  sum[0] = sum[1] = sum[2] = sum[3] = 0;
  uint32_t total = 0;
  for (int k = 0; k < 16; ++k) {
    // The taps cover i - 8 to i + 7. Those off the line add neither colour nor weight, so dividing
    // by the returned weight keeps edges from darkening: at i = 0 only k = 8 to 15 count.
    const int32_t j = i - 8 + k;
    if (j < 0 || j >= n || w[k] == 0) continue;
    const uint32_t p = line[static_cast<ptrdiff_t>(j) * step];
    total += w[k];
    sum[0] += w[k] * (p & 255u);
    sum[1] += w[k] * ((p >> 8) & 255u);
    sum[2] += w[k] * ((p >> 16) & 255u);
    sum[3] += w[k] * (p >> 24);
  }
  *weight = total;
}

}  // namespace

void GrayToneMap(uint32_t* pixels, int32_t width, int32_t height, const uint8_t* table) {
  if (width <= 0 || height <= 0) return;
  const int64_t n = int64_t{width} * height;
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t p = pixels[i];
    // The weights add up to 10, so g stays within 0..255 and a table needs 256 entries of four
    // bytes. Red 100, green 50 and blue 20 give 620 / 10 = 62, which reads bytes 248 to 250.
    const int g = (3 * PixR(p) + 6 * PixG(p) + PixB(p)) / 10;
    if (table)
      pixels[i] = MakePixel(table[4 * g], table[4 * g + 1], table[4 * g + 2], PixA(p));
    else
      pixels[i] = MakePixel(g, g, g, PixA(p));
  }
}

void InvertColor(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  if (width <= 0 || height <= 0) return;
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* row = pixels + Offset(0, y, pitch);
    // The XOR turns each colour byte c into 255 - c, so a second call restores the image. Pixels
    // with alpha 0 are left as they are.
    for (int32_t x = 0; x < width; ++x)
      if (row[x] >> 24) row[x] ^= 0x00FFFFFFu;
  }
}

// Blurs along rows, then along columns, with the kernel chosen by level 0..7. The source is fully
// read before dst is first written, so both may be the same image. On false dst is unchanged.
bool BlurSeparable16(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t pitch,
                     int32_t /*spare*/, int32_t level) {
  if (width <= 0 || height <= 0 || level < 0 || level > 7) return false;
  const uint8_t* w = BlurKernelTable[level];
  BlurScratch& scratch = ThreadBlurScratch();
  const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
  try {
    // The planes only grow, so a smaller image uses just their front part.
    if (scratch.row.size() < static_cast<size_t>(width)) scratch.row.resize(static_cast<size_t>(width));
    if (scratch.work.size() < plane) scratch.work.resize(plane);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint32_t* row = scratch.row.data();
  uint32_t* work = scratch.work.data();

  // Horizontal pass into the work plane, which stays premultiplied.
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* s = src + Offset(0, y, pitch);
    // Premultiplied so that the hidden colour of transparent pixels does not bleed into their
    // neighbours.
    for (int32_t x = 0; x < width; ++x) row[x] = PremultiplyPixel(s[x]);
    uint32_t* out = work + static_cast<ptrdiff_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t sum[4], total;
      SumTaps(row, 1, width, x, w, sum, &total);
      if (sum[3] == 0 || total == 0) {
        out[x] = 0;
        continue;
      }
      out[x] = ((sum[3] / total) << 24) | ((sum[2] / total) << 16) | ((sum[1] / total) << 8) | (sum[0] / total);
    }
  }
  // Vertical pass back to straight alpha.
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t y = 0; y < height; ++y) {
      uint32_t sum[4], total;
      // Walks down one column: the step is width because the work plane has no pitch.
      SumTaps(work + x, width, height, y, w, sum, &total);
      uint32_t out = 0;
      if (sum[3] != 0 && total != 0) {
        const uint32_t a = (sum[3] / total) & 255u;
        // The average can round down to 0 although the sum is not 0, as with 5 / 10; no colour can
        // be recovered then, and the pixel becomes 0.
        if (a != 0)
          out = (a << 24) | (UnpremultiplyByte((sum[2] / total) & 255u, a) << 16) |
                (UnpremultiplyByte((sum[1] / total) & 255u, a) << 8) | UnpremultiplyByte((sum[0] / total) & 255u, a);
      }
      dst[Offset(x, y, pitch)] = out;
    }
  }
  return true;
}

void BlurCross5(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t pitch) {
  if (width <= 0 || height <= 0) return;
  for (int32_t y = 1; y < height - 1; ++y) {
    for (int32_t x = 1; x < width - 1; ++x) {
      // Read through src each time: in place, left and upper
      // neighbours are already blurred.
      const uint32_t c = src[Offset(x, y, pitch)];
      const uint32_t l = src[Offset(x - 1, y, pitch)];
      const uint32_t r = src[Offset(x + 1, y, pitch)];
      const uint32_t u = src[Offset(x, int64_t{y} - 1, pitch)];
      const uint32_t d = src[Offset(x, int64_t{y} + 1, pitch)];
      uint32_t out = c & 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8) {
        // The centre counts four times and each neighbour once, eight in all. A centre of 80 with
        // neighbours 40, 0, 0 and 0 gives 360 / 8 = 45. Alpha is taken from the centre unblurred.
        const uint32_t v = (4 * ((c >> sh) & 255u) + ((l >> sh) & 255u) + ((r >> sh) & 255u) + ((u >> sh) & 255u) +
                            ((d >> sh) & 255u)) /
                           8;
        out |= v << sh;
      }
      dst[Offset(x, y, pitch)] = out;
    }
  }
  // Border copies from the pixels next to them, each step reading what the
  // one before wrote. A one-pixel-wide or -high image has no neighbour to
  // copy from, so the steps that would need one are left out.
  auto at = [&](int64_t x, int64_t y) -> uint32_t& { return dst[Offset(x, y, pitch)]; };
  if (height >= 2)
    for (int32_t x = 0; x <= width - 2; ++x) at(x, 0) = at(x, 1);
  if (width >= 2)
    for (int32_t y = 0; y <= height - 2; ++y) at(width - 1, y) = at(width - 2, y);
  if (height >= 2)
    for (int32_t x = width - 1; x >= 1; --x) at(x, height - 1) = at(x, height - 2);
  if (width >= 2)
    for (int32_t y = height - 1; y >= 1; --y) at(0, y) = at(1, y);
}

void ThresholdAlpha(uint32_t* dst, const uint32_t* src, int32_t width, int32_t rows, uint8_t threshold) {
  if (!dst || !src || width <= 0 || rows <= 0) return;
  const int t = threshold;
  const int t2 = t + 31 < 255 ? t + 31 : 255;
  const int64_t n = int64_t{width} * rows;
  for (int64_t i = 0; i < n; ++i) {
    const int v = static_cast<int>(src[i] & 255u);
    // Dark values become opaque and bright ones clear, with a ramp of up to 31 steps between. For
    // a threshold of 100, 99 gives 255, 100 gives 248, 130 gives 8 and 131 gives 0. Only the low
    // byte of src is read, and the colour in dst is kept.
    const uint32_t a = v < t ? 255u : (v < t2 ? static_cast<uint32_t>((t2 - v) * 8) : 0u);
    dst[i] = (dst[i] & 0x00FFFFFFu) | (a << 24);
  }
}

}  // namespace pixel
