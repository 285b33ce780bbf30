/*
 * Contains the loops that write the destination, instantiated for each mode and variant so that
 * tint and source alpha are settled at compile time. Axis-aligned draws arrive already clipped and
 * go row by row to memmove, a vector kernel or the plain loop. Transformed draws clip their box
 * here, then step a source position across it, sampling, shading and blending pixel by pixel.
 * GetBlendWorker finds the instance by the numbers BlendTransfer computes, so both must keep the
 * same numbering.
 */
#include "program/compositor/blend_workers.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "program/compositor/blend_modes.h"
#include "program/compositor/blend_row.h"
#include "program/compositor/blend_simd.h"

namespace comp {

namespace {

inline uint32_t* RowPtr(const PixelImage& img, int64_t x, int64_t y) {
  // The pitch counts pixels, not bytes, since it is added to a uint32_t pointer. The row is
  // widened before the multiplication so that the offset is not limited to 32 bits on 64-bit
  // builds.
  return img.pixels + static_cast<ptrdiff_t>(y) * img.pitch + static_cast<ptrdiff_t>(x);
}

template <int Mode, bool Tint, bool SrcAlpha>
void AxisWorker(const PixelImage& dst, const PixelImage& src, const WorkArgs& w) {
  const AxisRect& r = w.rect;
  if constexpr (Mode == BLEND_MODE_COPY && !Tint && !SrcAlpha) {
    // With full opacity and no colour treatment the rows are moved whole; memmove allows the two
    // to overlap within one image. The source alpha bytes are carried along, where a row kernel
    // would write the weight 255.
    if (w.rowMove) {
      for (int32_t j = 0; j < r.ch; ++j)
        std::memmove(RowPtr(dst, r.dx, int64_t{r.dy} + j), RowPtr(src, r.sx, int64_t{r.sy} + j),
                     static_cast<size_t>(r.cw) * sizeof(uint32_t));
      return;
    }
  }
  // Stays null for any shade kind but Plain, because RowArgs carries just opacity and tint and the
  // kernels could not apply the rest.
  RowKernel kernel = nullptr;
  int32_t hazard = 0;
  if constexpr (Mode == BLEND_MODE_COPY || Mode == BLEND_MODE_ALPHA) {
    if (w.shade.kind == ShadeKind::Plain) {
      if (const RowKernels* k = ActiveRowKernels()) {
        kernel = (Mode == BLEND_MODE_COPY ? k->copy : k->alpha)[Tint][SrcAlpha];
        hazard = k->hazardBytes;
      }
    }
  } else {
    if (w.shade.kind == ShadeKind::Plain) {
      if (const ModeRowKernels* k = ActiveModeKernels()) {
        kernel = k->rows[Mode].k[Tint][SrcAlpha];
        hazard = k->hazardBytes;
      }
    }
  }
  const RowArgs ra{w.opacity, w.shade.tR, w.shade.tG, w.shade.tB};
  for (int32_t j = 0; j < r.ch; ++j) {
    uint32_t* d = RowPtr(dst, r.dx, int64_t{r.dy} + j);
    const uint32_t* s = RowPtr(src, r.sx, int64_t{r.sy} + j);
    // A destination row just ahead of its source row would be read by a
    // vector step before the plain loop had written it.
    const intptr_t delta = reinterpret_cast<intptr_t>(d) - reinterpret_cast<intptr_t>(s);
    // A destination one pixel ahead of its source gives delta = 4, below the SSE2 hazard of 16,
    // and takes the plain loop, where each pixel read may be one just written. Equal or lower
    // addresses suit the kernel, which loads a step before storing it. The test is per row because
    // the images may differ in pitch.
    if (kernel && !(delta > 0 && delta < hazard))
      kernel(d, s, r.cw, ra);
    else
      BlendRowPlain<Mode, Tint, SrcAlpha>(d, s, r.cw, w.opacity, w.shade);
  }
}

template <int Mode, bool Tint, bool SrcAlpha, bool Bilinear>
void TransformWorker(const PixelImage& dst, const PixelImage& src, const WorkArgs& w) {
  const TransformBox& b = w.box;
  const int64_t xFirst = b.boxLeft > 0 ? b.boxLeft : 0;
  const int64_t yFirst = b.boxTop > 0 ? b.boxTop : 0;
  // Added in 64 bits, so a box near the int32 limit cannot wrap before it is cut to the image.
  int64_t xEnd = int64_t{b.boxLeft} + b.boxWidth;
  int64_t yEnd = int64_t{b.boxTop} + b.boxHeight;
  if (xEnd > dst.width) xEnd = dst.width;
  if (yEnd > dst.height) yEnd = dst.height;
  if (yFirst >= yEnd || xFirst >= xEnd) return;
  // The walk is 32-bit arithmetic that wraps; unsigned keeps it defined.
  const uint32_t dudx = static_cast<uint32_t>(b.dudx), dvdx = static_cast<uint32_t>(b.dvdx);
  const uint32_t dudy = static_cast<uint32_t>(b.dudy), dvdy = static_cast<uint32_t>(b.dvdy);
  // Columns cut off at the left still count in the walk. With boxLeft = -5 drawing starts at x = 0
  // and u at startU + 5 * dudx, so clipping does not shift the picture.
  const uint32_t col0 = static_cast<uint32_t>(xFirst - b.boxLeft);
  for (int64_t y = yFirst; y < yEnd; ++y) {
    const uint32_t row = static_cast<uint32_t>(y - b.boxTop);
    uint32_t u = static_cast<uint32_t>(b.startU) + col0 * dudx + row * dudy;
    uint32_t v = static_cast<uint32_t>(b.startV) + col0 * dvdx + row * dvdy;
    uint32_t* d = RowPtr(dst, 0, y);
    for (int64_t x = xFirst; x < xEnd; ++x, u += dudx, v += dvdx) {
      uint32_t p;
      const bool got = Bilinear ? SampleBilinearAt(src, static_cast<int32_t>(u), static_cast<int32_t>(v), &p)
                                : SampleNearest(src, static_cast<int32_t>(u), static_cast<int32_t>(v), &p);
      // Without a sample the destination pixel keeps its value and p is not read.
      if (!got) continue;
      const int a = SrcAlpha ? mul255(PixA(p), w.opacity) : w.opacity;
      if (a == 0) continue;
      const Rgb s = ShadeSource<Tint>(p, w.shade);
      d[x] = BlendPixel<Mode>(s, a, d[x]);
    }
  }
}

// Variants 0-3 are axis-aligned: (tint, source alpha), (tint, -), (-, source
// alpha), (-, -). Variants 4-11 are transformed, counting up with tint clear
// adding 4, source alpha clear 2 and nearest sampling 1.
template <int Mode>
constexpr BlendWorker kModeWorkers[12] = {
    AxisWorker<Mode, true, true>,
    AxisWorker<Mode, true, false>,
    AxisWorker<Mode, false, true>,
    AxisWorker<Mode, false, false>,
    TransformWorker<Mode, true, true, true>,
    TransformWorker<Mode, true, true, false>,
    TransformWorker<Mode, true, false, true>,
    TransformWorker<Mode, true, false, false>,
    TransformWorker<Mode, false, true, true>,
    TransformWorker<Mode, false, true, false>,
    TransformWorker<Mode, false, false, true>,
    TransformWorker<Mode, false, false, false>,
};

// Expands to one row per index from 0 up to kBlendModeCount - 1, so row order follows the mode
// numbers. The local struct is there because a function cannot return an array.
template <size_t... M>
constexpr auto MakeTable(std::index_sequence<M...>) {
  struct Table {
    const BlendWorker* rows[sizeof...(M)];
  };
  return Table{{kModeWorkers<static_cast<int>(M)>...}};
}

// Built at compile time, so the table is ready before any other static initialiser could ask for a
// worker.
constexpr auto kWorkers = MakeTable(std::make_index_sequence<kBlendModeCount>{});

}  // namespace

// Does no range check: mode must be below kBlendModeCount and variant from 0 to 11. BlendTransfer
// tests the mode first, and its sums stay within 0 to 11.
BlendWorker GetBlendWorker(int mode, int variant) { return kWorkers.rows[mode][variant]; }

}  // namespace comp
