#include "kuv/render/pixel/pixel.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "host/msgbox.h"

namespace kuv {

namespace {

inline uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFFu; }
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
inline size_t At(int x, int y, int pitch) {
  return static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x);
}

bool BadRect(int width, int height, int pitch) { return width <= 0 || height <= 0 || pitch < width; }

// Output size along one axis: min(limit, (int)(size x scale)), computed so
// that a huge product cannot overflow the conversion.
int OutputSize(int limit, int size, float scale) {
  const float f = static_cast<float>(size) * scale;
  if (!(f > 0.0f)) return 0;
  if (f >= static_cast<float>(limit)) return limit;
  return static_cast<int>(f);
}

// A step in 1/unit pixel; only asked for when some output exists, which
// bounds unit / |scale| by unit x size.
int64_t Step(float unit, float scale) { return static_cast<int64_t>(std::fabs(unit / scale)); }

bool UsableScales(float x, float y) { return std::isfinite(x) && std::isfinite(y) && x != 0.0f && y != 0.0f; }

}  // namespace

int PixelGreyRow(uint32_t* pixels, int width, int height, const uint32_t* table) {
  if (width <= 0 || height <= 0) return 0;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = pixels[i];
    const uint32_t g = (3 * Ch(p, 16) + 6 * Ch(p, 8) + Ch(p, 0)) / 10;
    const uint32_t a = p & 0xFF000000u;
    if (table) {
      const uint32_t e = table[g];
      pixels[i] = a | Ch(e, 0) << 16 | Ch(e, 8) << 8 | Ch(e, 16);
    } else {
      pixels[i] = a | g << 16 | g << 8 | g;
    }
  }
  return 1;
}

int PixelInvertRect(uint32_t* pixels, int width, int height, int pitch) {
  if (BadRect(width, height, pitch)) return 0;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = pixels + At(0, y, pitch);
    for (int x = 0; x < width; ++x)
      if (row[x] & 0xFF000000u) row[x] ^= 0x00FFFFFFu;
  }
  return 1;
}

int PixelBlur16(uint32_t* dst, const uint32_t* src, int width, int height, int pitch, int kernelRow) {
  if (BadRect(width, height, pitch) || kernelRow < 0 || kernelRow > 7) return 0;
  const uint8_t* w = kBlurKernels[kernelRow];
  // Per-call work area: the premultiplied row and the horizontally blurred image.
  std::vector<uint32_t> work, row;
  try {
    work.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    row.resize(static_cast<size_t>(width));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  for (int y = 0; y < height; ++y) {
    const uint32_t* s = src + At(0, y, pitch);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = s[x], a = Ch(p, 24);
      row[x] = Pack(a, (Ch(p, 16) * a + 127) / 255, (Ch(p, 8) * a + 127) / 255, (Ch(p, 0) * a + 127) / 255);
    }
    uint32_t* out = work.data() + At(0, y, width);
    for (int x = 0; x < width; ++x) {
      uint32_t sa = 0, sr = 0, sg = 0, sb = 0, sw = 0;
      for (int j = 0; j < 16; ++j) {
        const int sx = x - 8 + j;
        if (sx < 0 || sx >= width || w[j] == 0) continue;
        const uint32_t p = row[sx], k = w[j];
        sa += k * Ch(p, 24), sr += k * Ch(p, 16), sg += k * Ch(p, 8), sb += k * Ch(p, 0);
        sw += k;
      }
      out[x] = (sa && sw) ? Pack(sa / sw, sr / sw, sg / sw, sb / sw) : 0;
    }
  }
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      uint32_t sa = 0, sr = 0, sg = 0, sb = 0, sw = 0;
      for (int j = 0; j < 16; ++j) {
        const int sy = y - 8 + j;
        if (sy < 0 || sy >= height || w[j] == 0) continue;
        const uint32_t p = work[At(x, sy, width)], k = w[j];
        sa += k * Ch(p, 24), sr += k * Ch(p, 16), sg += k * Ch(p, 8), sb += k * Ch(p, 0);
        sw += k;
      }
      const uint32_t a = sa / sw;  // sw > 0: every kernel weighs offset 0
      uint32_t r = 0, g = 0, b = 0;
      if (a) {
        r = ((sr / sw) * 255 + a / 2) / a;
        g = ((sg / sw) * 255 + a / 2) / a;
        b = ((sb / sw) * 255 + a / 2) / a;
      }
      dst[At(x, y, pitch)] = Pack(a, r, g, b);
    }
  }
  return 1;
}

int PixelSmooth5(uint32_t* pixels, int width, int height, int pitch) {
  if (BadRect(width, height, pitch) || width < 3 || height < 3) return 0;
  auto P = [&](int x, int y) -> uint32_t& { return pixels[At(x, y, pitch)]; };
  for (int y = 1; y < height - 1; ++y) {
    for (int x = 1; x < width - 1; ++x) {
      const uint32_t c = P(x, y), l = P(x - 1, y), r = P(x + 1, y), u = P(x, y - 1), d = P(x, y + 1);
      uint32_t out = c & 0xFF000000u;
      for (int sh = 0; sh < 24; sh += 8)
        out |= ((4 * Ch(c, sh) + Ch(l, sh) + Ch(r, sh) + Ch(u, sh) + Ch(d, sh)) / 8) << sh;
      P(x, y) = out;
    }
  }
  for (int x = 0; x <= width - 2; ++x) P(x, 0) = P(x, 1);
  for (int y = 0; y <= height - 2; ++y) P(width - 1, y) = P(width - 2, y);
  for (int x = width - 1; x >= 1; --x) P(x, height - 1) = P(x, height - 2);
  for (int y = height - 1; y >= 1; --y) P(0, y) = P(1, y);
  return 1;
}

// The rounding that shipped: each weighting truncated on its own, so a
// result can lie one or two below the exact blend.
int PixelScaleBilinear(uint32_t* dst, int dstWidth, int dstHeight, const uint32_t* src, int srcWidth,
                       int srcHeight, float xScale, float yScale) {
  if (!UsableScales(xScale, yScale) || dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
    return 0;
  const int outW = OutputSize(dstWidth, srcWidth, xScale), outH = OutputSize(dstHeight, srcHeight, yScale);
  if (outW <= 0 || outH <= 0) return 0;
  const int64_t sx = Step(128.0f, xScale), sy = Step(128.0f, yScale);
  for (int j = 0; j < outH; ++j) {
    const int64_t py = j * sy;
    const int Y = static_cast<int>(std::min<int64_t>(py >> 7, srcHeight - 1));
    const uint32_t fy = static_cast<uint32_t>(py & 127);
    const bool lastRow = Y + 1 >= srcHeight;
    uint32_t* out = dst + At(0, j, dstWidth);
    for (int i = 0; i < outW; ++i) {
      const int64_t px = i * sx;
      const int X = static_cast<int>(std::min<int64_t>(px >> 7, srcWidth - 1));
      const uint32_t fx = static_cast<uint32_t>(px & 127);
      const bool lastCol = X + 1 >= srcWidth;
      const uint32_t A = src[At(X, Y, srcWidth)];
      const uint32_t B = lastCol ? A : src[At(X + 1, Y, srcWidth)];
      const uint32_t C = lastRow ? A : src[At(X, Y + 1, srcWidth)];
      const uint32_t D = (lastCol || lastRow) ? A : src[At(X + 1, Y + 1, srcWidth)];
      uint32_t v = 0;
      for (int sh = 0; sh < 32; sh += 8) {
        const uint32_t top = ((128 - fy) * (((128 - fx) * Ch(A, sh) + fx * Ch(B, sh)) >> 7)) >> 7;
        const uint32_t bottom = (fy * (((128 - fx) * Ch(C, sh) + fx * Ch(D, sh)) >> 7)) >> 7;
        v |= (top + bottom) << sh;
      }
      out[i] = v;
    }
  }
  return 1;
}

int PixelScaleNearest(uint32_t* dst, int dstWidth, int dstHeight, const uint32_t* src, int srcWidth,
                      int srcHeight, float xScale, float yScale) {
  if (!UsableScales(xScale, yScale) || dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
    return 0;
  const int outW = OutputSize(dstWidth, srcWidth, xScale), outH = OutputSize(dstHeight, srcHeight, yScale);
  if (outW <= 0 || outH <= 0) return 0;
  const int64_t sx = Step(128.0f, xScale), sy = Step(128.0f, yScale);
  for (int j = 0; j < outH; ++j) {
    const int Y = static_cast<int>(std::min<int64_t>((j * sy) >> 7, srcHeight - 1));
    uint32_t* out = dst + At(0, j, dstWidth);
    const uint32_t* in = src + At(0, Y, srcWidth);
    for (int i = 0; i < outW; ++i) out[i] = in[std::min<int64_t>((i * sx) >> 7, srcWidth - 1)];
  }
  return 1;
}

int PixelScaleBilinear8(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcWidth,
                        int srcHeight, float xScale, float yScale) {
  if (!UsableScales(xScale, yScale) || dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
    return 0;
  const int outW = OutputSize(dstWidth, srcWidth, xScale), outH = OutputSize(dstHeight, srcHeight, yScale);
  if (outW <= 0 || outH <= 0) return 0;
  const int64_t sx = static_cast<int64_t>(256.0f / xScale), sy = static_cast<int64_t>(256.0f / yScale);
  auto at = [&](int64_t x, int64_t y) -> uint32_t {
    return x < srcWidth && y < srcHeight ? src[At(static_cast<int>(x), static_cast<int>(y), srcWidth)] : 0;
  };
  for (int j = 0; j < outH; ++j) {
    const int64_t py = j * sy, Y = py >> 8;
    const uint32_t fy = static_cast<uint32_t>(py & 255);
    uint8_t* out = dst + At(0, j, dstWidth);
    for (int i = 0; i < outW; ++i) {
      const int64_t px = i * sx, X = px >> 8;
      const uint32_t fx = static_cast<uint32_t>(px & 255);
      const uint32_t a = at(X, Y), b = at(X + 1, Y), c = at(X, Y + 1), d = at(X + 1, Y + 1);
      out[i] = static_cast<uint8_t>((fy * ((256 - fx) * c + fx * d) + (256 - fy) * ((256 - fx) * a + fx * b)) >> 16);
    }
  }
  return 1;
}

int PixelFillRect(const PixelRect& rect, uint32_t* pixels, uint32_t value, int pitch, int rows) {
  if (pitch <= 0 || rows <= 0) return 0;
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
  const int cols = std::min({srcWidth, dstWidth, srcPitch - srcX});
  const int rows = std::min(srcHeight, dstHeight);
  for (int y = 0; y < rows; ++y)
    std::memcpy(dst + At(0, y, dstPitch), src + At(srcX, srcY + y, srcPitch), static_cast<size_t>(cols) * 4);
  return 1;
}

int PixelCopyWords(uint32_t* dst, const uint32_t* src, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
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
  for (int y = 0; y < rows; ++y)
    std::memcpy(dst + At(0, rows - 1 - y, bytesPerRow), src + At(0, y, bytesPerRow), static_cast<size_t>(bytesPerRow));
  return 1;
}

int FlipRows24To32(uint32_t* dst, const uint8_t* src, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = src + At(0, y, width) * 3;
    uint32_t* out = dst + At(0, height - 1 - y, width);
    for (int x = 0; x < width; ++x, in += 3) out[x] = Pack(255, in[2], in[1], in[0]);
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
    if (std::vsnprintf(text, sizeof text, format, ap) < 0) text[0] = '\0';
    va_end(ap);
  }
  return host::ShowMessageBox(text, caption ? caption : "", style);
}

}  // namespace kuv
