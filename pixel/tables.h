// Kernel and sine tables shared by the image routines of both deliverables.
#pragma once

#include <array>
#include <cstdint>

namespace pixel {

// The 8 blur kernels: row k sums to 2^(k+1); tap j weighs the pixel at
// offset j - 8, so the two heaviest taps sit at offsets -1 and 0.
extern const uint8_t BlurKernelTable[8][16];

// sin(2*pi*k/512) as stored with six decimals; index modulo 512.
const std::array<float, 512>& SineTable();
// sin(2*pi*k/512) * 65536 truncated toward zero (16.16).
const std::array<int32_t, 512>& SineTableFixed();

}  // namespace pixel
