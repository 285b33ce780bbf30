// The software device's row routines: the blend rows of its render modes,
// the frame clear and the present's rows, each in plain code (the
// reference) and in SSE2 and AVX2, chosen once at run time from the
// processor's features. Every vector row gives the plain row's bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kuv {

// d = target row, s = source row, n pixels, c = the colour 0xAARRGGBB.
using DibBlendRow = void (*)(uint32_t* d, const uint32_t* s, int n, uint32_t c);

struct DibRows {
  DibBlendRow alpha;
  DibBlendRow add;
  DibBlendRow multiply;
  void (*fill)(uint32_t* d, size_t n, uint32_t value);
  // d[i] = s[i] with alpha 0xFF: the present at equal size.
  void (*opaqueCopy)(uint32_t* d, const uint32_t* s, int n);
  // d[i] = s0[col[i]] with alpha 0xFF: the nearest stretch.
  void (*nearest)(uint32_t* d, const uint32_t* s0, const int32_t* col, int n);
  // The bilinear stretch: columns col[i] and min(col[i] + 1, last) of rows s0
  // and s1, mixed by frac[i] (0-255) across and by fy (0-255) down.
  void (*bilinear)(uint32_t* d, const uint32_t* s0, const uint32_t* s1, const int32_t* col, const uint32_t* frac,
                   uint32_t fy, int32_t last, int n);
};

enum class DibIsa : int { Plain = 0, Sse2 = 1, Avx2 = 2 };

// The plain rows, the reference of the others.
const DibRows& DibPlainRows();
// The rows of one set; null for a set this build or processor lacks.
const DibRows* DibRowsOf(DibIsa isa);
// The set in use: the best the processor offers, unless a test or benchmark
// chose another. Setting an unsupported set selects Plain; the previous
// choice is returned.
const DibRows& DibActiveRows();
DibIsa DibActiveIsa();
DibIsa DibSetIsa(DibIsa isa);

}  // namespace kuv
