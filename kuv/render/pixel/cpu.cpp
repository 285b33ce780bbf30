/*
 * Latches the feature mask's MMX bit into a process-wide atomic flag.
 */
#include "kuv/render/pixel/cpu.h"

namespace kuv {

std::atomic<int> ProcessorHasMmx{0};

void ProcessorDetect() {
  if (CpuFeatureFlags() & pixel::kCpuFeatureMmx) ProcessorHasMmx.store(1);
}

}  // namespace kuv
