// The raster wave: rows shifted sideways and columns up and down by a
// 16.16 sine of the phase plus the row or column.
#pragma once
#include <cstdint>

namespace pixel {

// Over the overlap of both images, destination (x, y) takes the source
// pixel at (x + (gx * S[(p + y) & 511] >> 16), y + (gy * S[(p + x) & 511] >> 16))
// when that lies inside the overlap, else keeps its value; gx = (int)(source
// height x rowWave x 0.1), gy = (int)(source width x columnWave x 0.1),
// p = (int)(phase x 511), S the 16.16 sine table. Non-finite or out-of-range
// settings change nothing.
void WaveDistort(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, const uint32_t* src, int32_t srcWidth,
                 int32_t srcHeight, float phase, float rowWave, float columnWave);

// The integer settings WaveDistort works from; false where it would do nothing.
struct WaveSteps {
  int32_t phase = 0, rowAmplitude = 0, columnAmplitude = 0;
};
bool WaveStepsOf(int32_t srcWidth, int32_t srcHeight, float phase, float rowWave, float columnWave, WaveSteps* out);

}  // namespace pixel
