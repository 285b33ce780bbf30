// Vector row kernels of the hot modes (COPY and ALPHA without colour
// treatment) and the choice among them at run time.
#pragma once

#include <cstdint>

#include "program/compositor/compositor.h"

namespace comp {

enum class BlendIsa : int { Plain = 0, Sse2 = 1, Avx2 = 2 };

struct RowArgs {
  int opacity;
  int tR, tG, tB;
};

using RowKernel = void (*)(uint32_t* dst, const uint32_t* src, int32_t n, const RowArgs& args);

struct RowKernels {
  // Indexed [tint active][useSourceAlpha].
  RowKernel copy[2][2];
  RowKernel alpha[2][2];
  // A kernel reads this many bytes of source ahead of what it has written;
  // a destination row starting 1..hazardBytes-1 bytes after its source row
  // must take the plain loop to keep the pixel-by-pixel result.
  int32_t hazardBytes;
};

// Row kernels of the other modes, by mode; COPY and ALPHA are null here.
struct ModeRowKernels {
  struct Set {
    RowKernel k[2][2];  // [tint active][useSourceAlpha]
  };
  Set rows[kBlendModeCount];
  int32_t hazardBytes;  // as in RowKernels
};

const RowKernels* Sse2RowKernels();  // null where not built
const RowKernels* Avx2RowKernels();  // null where not built

bool BlendIsaSupported(BlendIsa isa);
// The best supported set, chosen once from the processor's features.
BlendIsa ActiveBlendIsa();
// Overrides the choice (tests and benchmarks); unsupported sets fall back to
// Plain. Returns the previous choice.
BlendIsa SetBlendIsa(BlendIsa isa);
// Kernels of the active set, or null for the plain path.
const RowKernels* ActiveRowKernels();
const ModeRowKernels* Sse2ModeKernels();  // null where not built
const ModeRowKernels* Avx2ModeKernels();
const ModeRowKernels* ActiveModeKernels();

}  // namespace comp
