#include "program/compositor/image_ops.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace comp {

std::atomic<int> CpuHasMmx{0};

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

inline ptrdiff_t Offset(int64_t x, int64_t y, int64_t pitch) {
    return static_cast<ptrdiff_t>(y * pitch + x);
}

// Truncation toward zero into int32, refusing NaN and out-of-range values.
bool TruncToInt32(float f, int32_t* out) {
    if (!(std::fabs(f) < 2147483648.0f)) return false;
    *out = static_cast<int32_t>(f);
    return true;
}

// Output extent and fixed-point step of one axis of a scaler: the extent is
// min(trunc(size * scale), limit), the step trunc(|unit / scale|) (or without
// the magnitude for the 8-bit bilinear scaler). Refuses scale 0 and values
// whose conversion would be undefined. Columns whose sample would lie past
// the source's end (possible only through float rounding of the extent) are
// left out.
bool ScaleAxis(int32_t srcSize, int32_t dstSize, float scale, float unit, int shift, bool absolute,
               int32_t* extent, int64_t* step) {
    if (srcSize <= 0 || dstSize <= 0 || scale == 0.0f) return false;
    int32_t n, st;
    float q = unit / scale;
    if (absolute) q = std::fabs(q);
    if (!TruncToInt32(static_cast<float>(srcSize) * scale, &n) || !TruncToInt32(q, &st)) return false;
    if (n > dstSize) n = dstSize;
    if (n <= 0 || st < 0) return false;
    if (st > 0) {
        const int64_t limit = ((int64_t{srcSize} << shift) - 1) / st + 1;
        if (n > limit) n = static_cast<int32_t>(limit);
    }
    *extent = n;
    *step = st;
    return true;
}

}  // namespace

const std::array<float, 512>& SineTable() {
    static const std::array<float, 512> table = [] {
        std::array<float, 512> t{};
        for (int k = 0; k < 512; ++k) {
            // Round to six decimals, then read that decimal as a float.
            char buf[32];
            const double s = std::sin(kTwoPi * k / 512.0);
            auto res = std::to_chars(buf, buf + sizeof buf, s, std::chars_format::fixed, 6);
            float f = 0.0f;
            std::from_chars(buf, res.ptr, f);
            t[static_cast<size_t>(k)] = f;
        }
        return t;
    }();
    return table;
}

const std::array<int32_t, 512>& SineTableFixed() {
    static const std::array<int32_t, 512> table = [] {
        std::array<int32_t, 512> t{};
        for (int k = 0; k < 512; ++k)
            t[static_cast<size_t>(k)] = static_cast<int32_t>(std::trunc(std::sin(kTwoPi * k / 512.0) * 65536.0));
        return t;
    }();
    return table;
}

void WaveDistort(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, const uint32_t* src,
                 int32_t srcWidth, int32_t srcHeight, float phase, float rowWave, float columnWave) {
    const int32_t W = dstWidth < srcWidth ? dstWidth : srcWidth;
    const int32_t H = dstHeight < srcHeight ? dstHeight : srcHeight;
    if (W <= 0 || H <= 0) return;
    int32_t p, ah, av;
    if (!TruncToInt32(phase * 511.0f, &p) ||
        !TruncToInt32(static_cast<float>(srcHeight) * rowWave * 0.1f, &ah) ||
        !TruncToInt32(static_cast<float>(srcWidth) * columnWave * 0.1f, &av))
        return;
    const auto& sine = SineTableFixed();
    auto wave = [&](int32_t i, int32_t amp) -> int64_t {
        const uint32_t idx = (static_cast<uint32_t>(p) + static_cast<uint32_t>(i)) & 511u;
        // 64-bit product: the same value as the 32-bit one wherever that
        // does not overflow, and defined where it would.
        return (int64_t{sine[idx]} * amp) >> 16;
    };
    for (int32_t y = 0; y < H; ++y) {
        const int64_t dx = wave(y, ah);
        uint32_t* d = dst + Offset(0, y, dstWidth);
        for (int32_t x = 0; x < W; ++x) {
            const int64_t sx = x + dx;
            const int64_t sy = y + wave(x, av);
            if (sx >= 0 && sx < W && sy >= 0 && sy < H) d[x] = src[Offset(sx, sy, srcWidth)];
        }
    }
}

void RotateImage(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, const uint32_t* src,
                 int32_t srcWidth, int32_t srcHeight, int32_t angle) {
    if (dstWidth <= 0 || dstHeight <= 0) return;
    const auto& sine = SineTable();
    const uint32_t ua = static_cast<uint32_t>(angle);
    const int64_t C = static_cast<int64_t>(sine[(128u - ua) & 511u] * 256.0f);
    const int64_t S = static_cast<int64_t>(sine[(0u - ua) & 511u] * 256.0f);
    const int64_t W = dstWidth, H = dstHeight;
    for (int64_t y = 0; y < H; ++y) {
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

void ScaleBilinear(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, const uint32_t* src,
                   int32_t srcWidth, int32_t srcHeight, float scaleX, float scaleY) {
    int32_t ow, oh;
    int64_t stepX, stepY;
    if (!ScaleAxis(srcWidth, dstWidth, scaleX, 128.0f, 7, true, &ow, &stepX) ||
        !ScaleAxis(srcHeight, dstHeight, scaleY, 128.0f, 7, true, &oh, &stepY))
        return;
    const bool staged = CpuHasMmx.load(std::memory_order_relaxed) != 0;
    for (int32_t y = 0; y < oh; ++y) {
        const int64_t v = y * stepY;
        const int64_t iy = v >> 7;
        const uint32_t fy = static_cast<uint32_t>(v & 127);
        const bool lastRow = iy == srcHeight - 1;
        const uint32_t* r0 = src + Offset(0, iy, srcWidth);
        const uint32_t* r1 = lastRow ? r0 : r0 + srcWidth;
        uint32_t* d = dst + Offset(0, y, dstWidth);
        for (int32_t x = 0; x < ow; ++x) {
            const int64_t u = x * stepX;
            const int64_t ix = u >> 7;
            const uint32_t fx = static_cast<uint32_t>(u & 127);
            const bool lastCol = ix == srcWidth - 1;
            const uint32_t p00 = r0[ix];
            const uint32_t p10 = lastCol ? p00 : r0[ix + 1];
            const uint32_t p01 = lastRow ? p00 : r1[ix];
            const uint32_t p11 = (lastCol || lastRow) ? p00 : r1[ix + 1];
            uint32_t out = 0;
            for (int sh = 0; sh < 32; sh += 8) {
                const uint32_t c00 = (p00 >> sh) & 255u, c10 = (p10 >> sh) & 255u;
                const uint32_t c01 = (p01 >> sh) & 255u, c11 = (p11 >> sh) & 255u;
                uint32_t c;
                if (staged) {
                    const uint32_t top = (((c00 * (128 - fx) + c10 * fx) >> 7) * (128 - fy)) >> 7;
                    const uint32_t bottom = (((c01 * (128 - fx) + c11 * fx) >> 7) * fy) >> 7;
                    c = top + bottom > 255u ? 255u : top + bottom;
                } else {
                    c = ((c00 * (128 - fx) + c10 * fx) * (128 - fy) + (c01 * (128 - fx) + c11 * fx) * fy) >> 14;
                }
                out |= c << sh;
            }
            d[x] = out;
        }
    }
}

// Nearest-neighbour scaling is the same for 32-bit and 8-bit pixels.
template <typename Pixel>
void ScaleNearestPixels(Pixel* dst, int32_t dstWidth, int32_t dstHeight, const Pixel* src, int32_t srcWidth,
                        int32_t srcHeight, float scaleX, float scaleY) {
    int32_t ow, oh;
    int64_t stepX, stepY;
    if (!ScaleAxis(srcWidth, dstWidth, scaleX, 128.0f, 7, true, &ow, &stepX) ||
        !ScaleAxis(srcHeight, dstHeight, scaleY, 128.0f, 7, true, &oh, &stepY))
        return;
    for (int32_t y = 0; y < oh; ++y) {
        const Pixel* s = src + Offset(0, (y * stepY) >> 7, srcWidth);
        Pixel* d = dst + Offset(0, y, dstWidth);
        for (int32_t x = 0; x < ow; ++x) d[x] = s[(x * stepX) >> 7];
    }
}

void ScaleNearest(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, const uint32_t* src,
                  int32_t srcWidth, int32_t srcHeight, float scaleX, float scaleY) {
    ScaleNearestPixels(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, scaleX, scaleY);
}

void ScaleBilinear8(uint8_t* dst, int32_t dstWidth, int32_t dstHeight, const uint8_t* src,
                    int32_t srcWidth, int32_t srcHeight, float scaleX, float scaleY) {
    // The step takes no magnitude, so only positive scales make sense.
    if (!(scaleX > 0.0f) || !(scaleY > 0.0f)) return;
    int32_t ow, oh;
    int64_t stepX, stepY;
    if (!ScaleAxis(srcWidth, dstWidth, scaleX, 256.0f, 8, false, &ow, &stepX) ||
        !ScaleAxis(srcHeight, dstHeight, scaleY, 256.0f, 8, false, &oh, &stepY))
        return;
    for (int32_t y = 0; y < oh; ++y) {
        const int64_t v = y * stepY;
        const int64_t iy = v >> 8;
        const uint32_t fy = static_cast<uint32_t>(v & 255);
        const bool lastRow = iy == srcHeight - 1;
        const uint8_t* r0 = src + Offset(0, iy, srcWidth);
        const uint8_t* r1 = r0 + srcWidth;
        uint8_t* d = dst + Offset(0, y, dstWidth);
        for (int32_t x = 0; x < ow; ++x) {
            const int64_t u = x * stepX;
            const int64_t ix = u >> 8;
            const uint32_t fx = static_cast<uint32_t>(u & 255);
            const bool lastCol = ix == srcWidth - 1;
            const uint32_t p00 = r0[ix];
            const uint32_t p10 = lastCol ? 0u : r0[ix + 1];
            const uint32_t p01 = lastRow ? 0u : r1[ix];
            const uint32_t p11 = (lastCol || lastRow) ? 0u : r1[ix + 1];
            d[x] = static_cast<uint8_t>(((256 - fy) * (p00 * (256 - fx) + p10 * fx) +
                                         fy * (p01 * (256 - fx) + p11 * fx)) >> 16);
        }
    }
}

void ScaleNearest8(uint8_t* dst, int32_t dstWidth, int32_t dstHeight, const uint8_t* src,
                   int32_t srcWidth, int32_t srcHeight, float scaleX, float scaleY) {
    ScaleNearestPixels(dst, dstWidth, dstHeight, src, srcWidth, srcHeight, scaleX, scaleY);
}

void FillPixelRect(uint32_t* pixels, const PixelRect& r, uint32_t colour, int32_t pitch) {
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

void CopyPixelRect(uint32_t* dst, int32_t dstX, int32_t dstY, int32_t dstWidth, int32_t dstHeight,
                   int32_t dstPitch, int32_t /*spare*/, const uint32_t* src, int32_t srcX, int32_t srcY,
                   int32_t srcWidth, int32_t srcHeight, int32_t srcPitch) {
    const int32_t cw = srcWidth < dstWidth ? srcWidth : dstWidth;
    const int32_t ch = srcHeight < dstHeight ? srcHeight : dstHeight;
    if (cw <= 0 || ch <= 0) return;
    for (int32_t j = 0; j < ch; ++j)
        std::memmove(dst + Offset(dstX, int64_t{dstY} + j, dstPitch),
                     src + Offset(srcX, int64_t{srcY} + j, srcPitch),
                     static_cast<size_t>(cw) * sizeof(uint32_t));
}

void CopyPixels(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    std::memmove(dst, src, static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t));
}

void CopyRows(uint32_t* dst, int32_t dstPitch, int32_t /*spare*/, int32_t width, int32_t rows,
              const uint32_t* src, int32_t srcPitch) {
    if (width <= 0 || rows <= 0) return;
    for (int32_t j = 0; j < rows; ++j) {
        uint32_t* d = dst + Offset(0, j, dstPitch);
        const uint32_t* s = src + Offset(0, j, srcPitch);
        for (int32_t i = 0; i < width; ++i) d[i] = s[i];
    }
}

int32_t ToFixed16(float value) {
    const float f = value * 65536.0f;
    if (std::isnan(f)) return 0;
    if (f >= 2147483648.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}

}  // namespace comp
