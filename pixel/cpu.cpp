#include "pixel/cpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace pixel {

int CpuHasCpuid() {
#if defined(__x86_64__)
  return 1;  // every 64-bit x86 processor has it
#elif defined(__i386__)
  // __get_cpuid_max performs the EFLAGS bit 21 toggle test on 32-bit builds.
  return __get_cpuid_max(0, nullptr) != 0 ? 1 : 0;
#else
  return 0;
#endif
}

uint32_t CpuFeatureFlags() {
#if defined(__i386__) || defined(__x86_64__)
  if (!CpuHasCpuid()) return 0;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  return d;
#else
  return 0;
#endif
}

}  // namespace pixel
