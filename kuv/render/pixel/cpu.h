// Processor features. The render devices set ProcessorHasMmx when they are
// created; the pixel routines here are portable C++ and give the same pixels
// whatever it holds, so the flag only reports what the processor offers.
#pragma once
#include <atomic>
#include <cstdint>

#include "pixel/cpu.h"

namespace kuv {

// 0 at load; set to 1 by ProcessorDetect when the processor reports MMX,
// never cleared.
extern std::atomic<int> ProcessorHasMmx;

// The processor-feature test of the pixel library.
using pixel::CpuFeatureFlags;
using pixel::CpuHasCpuid;
// What each render device does at creation.
void ProcessorDetect();

}  // namespace kuv
