// Raw-buffer image routines: wave, rotation, scaling, fill and copy.
// Pixels are 32-bit 0xAARRGGBB; 8-bit planes are one byte per pixel.
#pragma once

#include <atomic>
#include <cstdint>

#include "pixel/scale.h"
#include "pixel/tables.h"
#include "pixel/wave.h"

namespace comp {

// The sine tables and the scalers are the pixel library's, which the
// platform shares.
using pixel::ScaleBilinear8;
using pixel::ScaleNearest;
using pixel::ScaleNearest8;
using pixel::SineTable;
using pixel::SineTableFixed;

// Processor-feature flag of this module's image routines: non-zero selects
// the fast paths. Each deliverable sets its own copy (the game never does).
// Only ScaleBilinear's fast path gives different pixels (staged rounding).
extern std::atomic<int> CpuHasMmx;

// The raster wave, shared with the platform's fx raster.
using pixel::WaveDistort;

// Nearest-pixel rotation about both images' centres; angle in 512ths of a turn.
void RotateImage(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, const uint32_t* src, int32_t srcWidth,
                 int32_t srcHeight, int32_t angle);

// Bilinear scaling, rounded in stages when CpuHasMmx is set, else exactly.
void ScaleBilinear(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, const uint32_t* src, int32_t srcWidth,
                   int32_t srcHeight, float scaleX, float scaleY);

struct PixelRect {
  int32_t left, top, right, bottom;
};

void FillPixelRect(uint32_t* pixels, const PixelRect& rect, uint32_t colour, int32_t pitch);
void FillPixels(uint32_t* pixels, int32_t width, int32_t height, uint32_t colour);

// Copies min(widths) x min(heights) pixels from (srcX, srcY) to (dstX, dstY).
void CopyPixelRect(uint32_t* dst, int32_t dstX, int32_t dstY, int32_t dstWidth, int32_t dstHeight, int32_t dstPitch,
                   int32_t spare, const uint32_t* src, int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                   int32_t srcPitch);
void CopyPixels(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height);
// Row by row, front to back one pixel at a time.
void CopyRows(uint32_t* dst, int32_t dstPitch, int32_t spare, int32_t width, int32_t rows, const uint32_t* src,
              int32_t srcPitch);

// value * 65536 truncated toward zero; saturates outside int32, NaN gives 0.
int32_t ToFixed16(float value);

}  // namespace comp
