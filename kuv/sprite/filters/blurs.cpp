// Box, Gaussian and motion blurs and the tinted alpha copy.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kuv/include/kuv.h"
#include "kuv/render/pixel/pixel.h"
#include "kuv/sprite/filters/filter_job.h"
#include "kuv/sprite/filters/filters.h"

namespace kuv {
namespace {

// One box pass over the rows of a width x height image with radius r,
// written transposed (row y, column x to row x, column y).
bool BoxPass(uint32_t* out, const uint32_t* in, int32_t width, int32_t height, int32_t r) {
  // Sums of 2r + 1 bytes stay below 512r + 256.
  WorkBuffer<uint8_t> divide(512 * static_cast<uint64_t>(r) + 256);
  if (!divide) return false;
  const uint32_t taps = 2 * static_cast<uint32_t>(r) + 1;
  // A lookup replaces four divisions per pixel. With r = 1 there are 3 taps, the largest sum is
  // 765 and the table has 768 entries; with r = 0 each value maps to itself.
  for (uint64_t s = 0; s < 512 * static_cast<uint64_t>(r) + 256; ++s) divide[s] = static_cast<uint8_t>(s / taps);
  const int64_t last = width - 1;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* row = in + static_cast<int64_t>(y) * width;
    uint32_t sum[4] = {0, 0, 0, 0};
    auto add = [&sum](uint32_t p, uint32_t times) {
      for (int c = 0; c < 4; ++c) sum[c] += ((p >> (8 * c)) & 255u) * times;
    };
    auto sub = [&sum](uint32_t p) {
      for (int c = 0; c < 4; ++c) sum[c] -= (p >> (8 * c)) & 255u;
    };
    // The window around x = 0: r + 1 copies of the first pixel, then the
    // next r pixels, those past the end being the last pixel.
    add(row[0], static_cast<uint32_t>(r) + 1);
    const int64_t inside = std::min<int64_t>(r, last);
    for (int64_t k = 1; k <= inside; ++k) add(row[k], 1);
    // Keeps the window at 2r + 1 pixels in a short row. With width 3 and r = 5 it holds 6 copies
    // of the first pixel, pixels 1 and 2 once, and the last one 3 more times: 11 in all.
    if (r > last) add(row[last], static_cast<uint32_t>(r - last));
    for (int64_t x = 0; x < width; ++x) {
      out[x * height + y] = static_cast<uint32_t>(divide[sum[0]]) | (static_cast<uint32_t>(divide[sum[1]]) << 8) |
                            (static_cast<uint32_t>(divide[sum[2]]) << 16) |
                            (static_cast<uint32_t>(divide[sum[3]]) << 24);
      // The window for x + 1 gains pixel x + r + 1 and loses x - r. Clamping both repeats the edge
      // pixels just as the first window did, so the sums stay in step with it.
      add(row[std::min<int64_t>(x + r + 1, last)], 1);
      sub(row[std::max<int64_t>(x - r, 0)]);
    }
  }
  return true;
}

// 16.16 fixed point of a value that may be out of range or NaN.
int64_t Fixed(double v) {
  if (std::isnan(v)) return 0;
  const double f = v * 65536.0;
  if (f >= 9.0e18) return INT64_MAX / 4;
  if (f <= -9.0e18) return INT64_MIN / 4;
  return static_cast<int64_t>(f);
}

}  // namespace

// Each pass runs BoxPass twice: the first turn uses rx, the second has width and height swapped,
// uses ry and brings the image upright again. The result replaces pixels, and a failure in a later
// pass leaves the finished passes there.
bool BoxBlurImage(uint32_t* pixels, int32_t width, int32_t height, int32_t rx, int32_t ry, int32_t passes) {
  if (rx < 0 || ry < 0) return false;
  if (width <= 0 || height <= 0 || passes <= 0) return true;
  WorkBuffer<uint32_t> turned(static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
  if (!turned) return false;
  for (int32_t p = 0; p < passes; ++p)
    if (!BoxPass(turned.get(), pixels, width, height, rx) || !BoxPass(pixels, turned.get(), height, width, ry))
      return false;
  return true;
}

void MotionBlurImage(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t length, double angle,
                     int32_t samples) {
  const int64_t product = int64_t{length} * samples;
  // Points lie 1 / samples apart from -length up to just below +length: length 3 and samples 2
  // give 12 points, from -3 to 2.5. Doubling is capped where it would overflow.
  const int64_t n = product > INT64_MAX / 2 ? INT64_MAX : 2 * product;
  if (n <= 0) {
    // With nothing to spread the image is copied; this also keeps samples of 0 from the divisions
    // below.
    std::memcpy(dst, src, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    return;
  }
  const double cs = std::cos(angle), sn = std::sin(angle);
  const int64_t stepX = Fixed(cs / samples), stepY = Fixed(sn / samples);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      int64_t px = Fixed(x - length * cs), py = Fixed(y - length * sn);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int64_t k = 0; k < n; ++k, px += stepX, py += stepY) {
        const int64_t ix = px >> 16, iy = py >> 16;
        // Points outside are skipped yet still count in n, so edges turn more transparent. The
        // shift rounds down, which puts -0.5 at -1 and so outside.
        if (ix < 0 || ix >= width || iy < 0 || iy >= height) continue;
        const uint32_t p = src[iy * width + ix];
        const uint64_t a = p >> 24;
        // Colour is weighted by alpha so that transparent pixels lend none. Of 4 points, two
        // opaque red and two outside give alpha 510 / 4 = 127 and red still 255.
        sum[0] += (p & 255u) * a;
        sum[1] += ((p >> 8) & 255u) * a;
        sum[2] += ((p >> 16) & 255u) * a;
        sum[3] += a;
      }
      uint32_t out = 0;
      if (sum[3] != 0) {
        const uint64_t alpha = std::min<uint64_t>(255, sum[3] / static_cast<uint64_t>(n));
        out = static_cast<uint32_t>((alpha << 24) | ((sum[2] / sum[3]) << 16) | ((sum[1] / sum[3]) << 8) |
                                    (sum[0] / sum[3]));
      }
      dst[static_cast<int64_t>(y) * width + x] = out;
    }
  }
}

}  // namespace kuv

using kuv::FilterJob;
using kuv::LockedStore;

extern "C" int KuvBoxBlurFilter(KuvHandle destination, KuvHandle source, int radiusX, int radiusY, int passes) {
  kuv::RenderLockYield yield;
  FilterJob job(destination, source);
  if (!job.ok() || radiusX < 0 || radiusY < 0) return 0;
  // The blur works on the job's own copy between Leave and Enter; the destination is locked again
  // only in Write.
  yield.Leave();
  if (!kuv::BoxBlurImage(job.pixels(), job.width(), job.height(), radiusX, radiusY, passes)) return 0;
  yield.Enter();
  return job.Write(job.pixels()) ? 1 : 0;
}

extern "C" int KuvGaussianBlurFilter(KuvHandle destination, KuvHandle source, int level) {
  kuv::RenderLockYield yield;
  FilterJob job(destination, source);
  if (!job.ok() || level < 0 || level > 7) return 0;
  yield.Leave();
  if (!kuv::PixelBlur16(job.pixels(), job.pixels(), job.width(), job.height(), job.width(), level)) return 0;
  yield.Enter();
  return job.Write(job.pixels()) ? 1 : 0;
}

extern "C" int KuvMotionBlurFilter(KuvHandle destination, KuvHandle source, int length, double angle, int samples) {
  kuv::RenderLockYield yield;
  FilterJob job(destination, source);
  if (!job.ok()) return 0;
  kuv::WorkBuffer<uint32_t> out(job.count());
  if (!out) return 0;
  yield.Leave();
  kuv::MotionBlurImage(out.get(), job.pixels(), job.width(), job.height(), length, angle, samples);
  yield.Enter();
  return job.Write(out.get()) ? 1 : 0;
}

// The source's colour tints the copy and its alpha and the opacity (0-255)
// scale it; works on the common cell, rows at each store's pitch.
extern "C" int KuvAlphaCopyFilter(KuvHandle destination, KuvHandle source, int opacity) {
  kuv::Extent e;
  if (!kuv::FilterExtent(destination, source, &e)) return 0;
  const uint32_t colour = kuv::SpriteFromHandle(source)->colour;
  LockedStore dst(destination);
  LockedStore src(source, &dst);
  if (!dst.ok() || !src.ok()) {
    KuvDebugPrintf(0, "", "sp_alpha_copy lock error");
    return 1;
  }
  const int64_t cols = std::min({int64_t{e.width}, int64_t{dst.pitch}, int64_t{src.pitch}});
  const int64_t rows = std::min({int64_t{e.height}, int64_t{dst.rows}, int64_t{src.rows}});
  const uint32_t o = static_cast<uint32_t>(std::clamp(opacity, 0, 255));
  // With the opacity at most 255 the tinted alpha fits its byte.
  if (o * (colour >> 24) / 255u == 0) {
    // A tint that rounds down to 0, such as opacity 100 with colour alpha 2 (200 / 255), clears
    // the common area.
    for (int64_t y = 0; y < rows; ++y) std::fill_n(dst.Row(y), cols, 0u);
    return 1;
  }
  // The opacity is folded into the colour once: opacity 128 turns a channel of 255 into a factor
  // of 128.
  const uint32_t k[3] = {o * (colour & 255u) / 255u, o * ((colour >> 8) & 255u) / 255u,
                         o * ((colour >> 16) & 255u) / 255u};
  for (int64_t y = 0; y < rows; ++y) {
    uint32_t* d = dst.Row(y);
    const uint32_t* s = src.Row(y);
    for (int64_t x = 0; x < cols; ++x) {
      const uint32_t p = s[x], a = p >> 24;
      uint32_t out = 0;
      if (a == 255) {
        out = 0xFF000000u;
        // Adding 255 before the shift keeps full strength exact: (255 x 255 + 255) >> 8 is 255.
        for (int c = 0; c < 3; ++c) out |= ((((p >> (8 * c)) & 255u) * k[c] + 255u) >> 8) << (8 * c);
      } else if (a != 0) {
        // Colour is scaled by the pixel's alpha too, so the output is premultiplied: with full
        // factors, 255 at alpha 128 becomes 128. The alpha byte itself stays a.
        out = a << 24;
        for (int c = 0; c < 3; ++c)
          out |= (((((((p >> (8 * c)) & 255u) * k[c] + 255u) >> 8) * a) + 255u) >> 8) << (8 * c);
      }
      d[x] = out;
    }
  }
  return 1;
}
