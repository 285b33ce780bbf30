/*
 * Chooses the instruction set for blending and hands out the matching kernel tables. The choice
 * lives in one process-wide atomic word, filled by detection on first use and replaceable through
 * SetBlendIsa; a null table stands for the plain path.
 */
#include <atomic>

#include "program/compositor/blend_simd.h"

namespace comp {

namespace {

BlendIsa DetectIsa() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  // Widest set first; a null table falls through to the next one.
  if (__builtin_cpu_supports("avx2") && Avx2RowKernels()) return BlendIsa::Avx2;
  if (__builtin_cpu_supports("sse2") && Sse2RowKernels()) return BlendIsa::Sse2;
#endif
  return BlendIsa::Plain;
}

std::atomic<int>& IsaWord() {
  static std::atomic<int> word{static_cast<int>(DetectIsa())};
  return word;
}

}  // namespace

bool BlendIsaSupported(BlendIsa isa) {
  switch (isa) {
    case BlendIsa::Plain:
      return true;
#if defined(__x86_64__) || defined(__i386__)
    case BlendIsa::Sse2:
      __builtin_cpu_init();
      return Sse2RowKernels() && __builtin_cpu_supports("sse2");
    case BlendIsa::Avx2:
      __builtin_cpu_init();
      return Avx2RowKernels() && __builtin_cpu_supports("avx2");
#endif
    default:
      return false;
  }
}

// Relaxed order is enough, as the word publishes no other data.
BlendIsa ActiveBlendIsa() { return static_cast<BlendIsa>(IsaWord().load(std::memory_order_relaxed)); }

BlendIsa SetBlendIsa(BlendIsa isa) {
  // An unsupported request selects Plain instead of failing, and the return value is the previous
  // choice, not the new one.
  if (!BlendIsaSupported(isa)) isa = BlendIsa::Plain;
  return static_cast<BlendIsa>(IsaWord().exchange(static_cast<int>(isa), std::memory_order_relaxed));
}

const RowKernels* ActiveRowKernels() {
  switch (ActiveBlendIsa()) {
    case BlendIsa::Avx2:
      return Avx2RowKernels();
    case BlendIsa::Sse2:
      return Sse2RowKernels();
    default:
      return nullptr;
  }
}

// Reads the word separately from ActiveRowKernels, so a SetBlendIsa between the two calls can
// yield tables of different sets.
const ModeRowKernels* ActiveModeKernels() {
  switch (ActiveBlendIsa()) {
    case BlendIsa::Avx2:
      return Avx2ModeKernels();
    case BlendIsa::Sse2:
      return Sse2ModeKernels();
    default:
      return nullptr;
  }
}

}  // namespace comp
