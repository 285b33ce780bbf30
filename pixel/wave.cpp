/*
 * Shifts pixels along a sine: WaveStepsOf turns the float settings into integers, then WaveDistort
 * looks up one offset per row and one per column and copies the source pixel found there. Source
 * pixels are read while the destination is written, so the two buffers must not overlap.
 */
#include "pixel/wave.h"

#include "pixel/pixel_math.h"
#include "pixel/tables.h"

namespace pixel {

bool WaveStepsOf(int32_t srcWidth, int32_t srcHeight, float phase, float rowWave, float columnWave, WaveSteps* out) {
  // Stops at the first value that does not fit, so on false some fields of out may already be set.
  return TruncToInt32(phase * 511.0f, &out->phase) &&
         TruncToInt32(static_cast<float>(srcHeight) * rowWave * 0.1f, &out->rowAmplitude) &&
         TruncToInt32(static_cast<float>(srcWidth) * columnWave * 0.1f, &out->columnAmplitude);
}

void WaveDistort(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, const uint32_t* src, int32_t srcWidth,
                 int32_t srcHeight, float phase, float rowWave, float columnWave) {
  const int32_t W = dstWidth < srcWidth ? dstWidth : srcWidth;
  const int32_t H = dstHeight < srcHeight ? dstHeight : srcHeight;
  if (W <= 0 || H <= 0) return;
  WaveSteps s;
  if (!WaveStepsOf(srcWidth, srcHeight, phase, rowWave, columnWave, &s)) return;
  const auto& sine = SineTableFixed();
  auto wave = [&](int32_t i, int32_t amp) -> int64_t {
    // Unsigned wrap makes negative phases work: phase -1 at index 0 reads entry 511.
    const uint32_t idx = (static_cast<uint32_t>(s.phase) + static_cast<uint32_t>(i)) & 511u;
    // 64-bit product: the same value as the 32-bit one wherever that
    // does not overflow, and defined where it would.
    return (int64_t{sine[idx]} * amp) >> 16;
  };
  for (int32_t y = 0; y < H; ++y) {
    const int64_t dx = wave(y, s.rowAmplitude);
    uint32_t* d = dst + Offset(0, y, dstWidth);
    for (int32_t x = 0; x < W; ++x) {
      const int64_t sx = x + dx;
      const int64_t sy = y + wave(x, s.columnAmplitude);
      // W and H bound the source too, so a larger source is not read beyond the overlap.
      if (sx >= 0 && sx < W && sy >= 0 && sy < H) d[x] = src[Offset(sx, sy, srcWidth)];
    }
  }
}

}  // namespace pixel
