// The processor-feature test. Each deliverable keeps its own feature flags
// and sets them from these words.
#pragma once
#include <cstdint>

namespace pixel {

// Bit of CpuFeatureFlags that reports MMX.
inline constexpr uint32_t kCpuFeatureMmx = 0x00800000u;

// 1 when the CPUID instruction exists, else 0.
int CpuHasCpuid();
// EDX of CPUID leaf 1; 0 without CPUID.
uint32_t CpuFeatureFlags();

}  // namespace pixel
