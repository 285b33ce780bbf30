/*
 * Holds the software renderer's inner loops, each working on one run of 32-bit pixels: blends, a
 * fill and rows that copy or resample. The plain versions are written here, while the SSE2 and
 * AVX2 sets come in as tables of the same shape. The first request for the active set picks the
 * best one the processor supports, and later calls go through that table until DibSetIsa swaps it.
 * The loops check no bounds, so callers must clip first.
 */
#include "kuv/render/dib/dib_rows.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kuv {

const DibRows* DibSse2Rows();  // dib_rows_x86.cpp; null where not built
const DibRows* DibAvx2Rows();

namespace {

inline uint32_t Chan(uint32_t p, int k) { return (p >> (8 * k)) & 0xFFu; }

// s = source, d = target, c = colour.
void RowAlpha(uint32_t* d, const uint32_t* s, int n, uint32_t c) {
  const uint32_t cA = c >> 24, cR = Chan(c, 2), cG = Chan(c, 1), cB = Chan(c, 0);
  for (int i = 0; i < n; ++i) {
    const uint32_t sp = s[i];
    const uint32_t sA = sp >> 24;
    // A fully transparent source pixel leaves the target as it was, alpha included; any other
    // makes it opaque below.
    if (!sA) continue;
    // The weights m and inv add up to 256, so no channel can pass 255 and no clamp is needed. With
    // both alphas 255, m is 65025 >> 8 = 254, so 2/256 of the target still remains.
    const uint32_t m = (cA * sA) >> 8, inv = 256 - m, dp = d[i];
    const uint32_t b = (Chan(dp, 0) * inv + ((cB * Chan(sp, 0)) >> 8) * m) >> 8;
    const uint32_t g = (Chan(dp, 1) * inv + ((cG * Chan(sp, 1)) >> 8) * m) >> 8;
    const uint32_t r = (Chan(dp, 2) * inv + ((cR * Chan(sp, 2)) >> 8) * m) >> 8;
    d[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

void RowAdd(uint32_t* d, const uint32_t* s, int n, uint32_t c) {
  const uint32_t cA = c >> 24;
  for (int i = 0; i < n; ++i) {
    const uint32_t sp = s[i], sA = sp >> 24;
    if (!sA) continue;
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
      // Only the alpha of c counts here. Source 200 at alpha 128 gives 100, then 99 with cA 255;
      // on a target of 180 that makes 279, hence the clamp.
      const uint32_t v = Chan(d[i], k) + ((cA * ((sA * Chan(sp, k)) >> 8)) >> 8);
      out |= std::min<uint32_t>(255, v) << (8 * k);
    }
    d[i] = out;
  }
}

void RowMultiply(uint32_t* d, const uint32_t* s, int n, uint32_t c) {
  const uint32_t cA = c >> 24;
  for (int i = 0; i < n; ++i) {
    const uint32_t sp = s[i], sA = sp >> 24;
    if (!sA) continue;
    uint32_t out = 0;
    // Alpha is multiplied like the colours. Opaque white at cA 255 becomes 254, then 253, and
    // takes a target of 255 to 252.
    for (int k = 0; k < 4; ++k) out |= ((Chan(d[i], k) * ((cA * ((sA * Chan(sp, k)) >> 8)) >> 8)) >> 8) << (8 * k);
    d[i] = out;
  }
}

void Fill(uint32_t* d, size_t n, uint32_t value) { std::fill(d, d + n, value); }

void OpaqueCopy(uint32_t* d, const uint32_t* s, int n) {
  for (int i = 0; i < n; ++i) d[i] = s[i] | 0xFF000000u;
}

void Nearest(uint32_t* d, const uint32_t* s0, const int32_t* col, int n) {
  for (int i = 0; i < n; ++i) d[i] = s0[col[i]] | 0xFF000000u;
}

// Each channel (a * (256 - f) + b * f) >> 8, f in 0..255.
uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  // Two channels share one word: each sum is at most 255 * 256 = 65280, which fits 16 bits, so
  // nothing carries into the neighbour.
  uint32_t rb = ((a & 0x00FF00FFu) * (256 - f) + (b & 0x00FF00FFu) * f) >> 8;
  uint32_t ag = (((a >> 8) & 0x00FF00FFu) * (256 - f) + ((b >> 8) & 0x00FF00FFu) * f) >> 8;
  return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
}

void Bilinear(uint32_t* d, const uint32_t* s0, const uint32_t* s1, const int32_t* col, const uint32_t* frac,
              uint32_t fy, int32_t last, int n) {
  for (int i = 0; i < n; ++i) {
    // The last column is its own right neighbour, which keeps the read inside the row.
    const int c0 = col[i], c1 = std::min(c0 + 1, last);
    const uint32_t top = Lerp(s0[c0], s0[c1], frac[i]), bottom = Lerp(s1[c0], s1[c1], frac[i]);
    d[i] = Lerp(top, bottom, fy) | 0xFF000000u;
  }
}

const DibRows kPlain = {RowAlpha, RowAdd, RowMultiply, Fill, OpaqueCopy, Nearest, Bilinear};

bool Supported(DibIsa isa) {
  switch (isa) {
    case DibIsa::Plain:
      return true;
#if defined(__x86_64__) || defined(__i386__)
    case DibIsa::Sse2:
      __builtin_cpu_init();
      return DibSse2Rows() && __builtin_cpu_supports("sse2");
    case DibIsa::Avx2:
      __builtin_cpu_init();
      return DibAvx2Rows() && __builtin_cpu_supports("avx2");
#endif
    default:
      return false;
  }
}

DibIsa Best() {
  if (Supported(DibIsa::Avx2)) return DibIsa::Avx2;
  if (Supported(DibIsa::Sse2)) return DibIsa::Sse2;
  return DibIsa::Plain;
}

// The set in use and its rows, chosen once and changed only by DibSetIsa.
struct Active {
  std::atomic<int> isa;
  std::atomic<const DibRows*> rows;
  Active() {
    const DibIsa best = Best();
    isa.store(static_cast<int>(best));
    rows.store(Table(best));
  }
  // Does not test for support, so callers ask Supported first.
  static const DibRows* Table(DibIsa isa) {
    switch (isa) {
      case DibIsa::Avx2:
        return DibAvx2Rows();
      case DibIsa::Sse2:
        return DibSse2Rows();
      default:
        return &kPlain;
    }
  }
};

Active& TheActive() {
  static Active active;
  return active;
}

}  // namespace

const DibRows& DibPlainRows() { return kPlain; }

const DibRows* DibRowsOf(DibIsa isa) { return Supported(isa) ? Active::Table(isa) : nullptr; }

DibIsa DibActiveIsa() { return static_cast<DibIsa>(TheActive().isa.load(std::memory_order_relaxed)); }

const DibRows& DibActiveRows() { return *TheActive().rows.load(std::memory_order_relaxed); }

// An unsupported set falls back to plain, not to the next best. Returns the previous set, so a
// caller can put it back.
DibIsa DibSetIsa(DibIsa isa) {
  if (!Supported(isa)) isa = DibIsa::Plain;
  Active& a = TheActive();
  a.rows.store(Active::Table(isa), std::memory_order_relaxed);
  return static_cast<DibIsa>(a.isa.exchange(static_cast<int>(isa), std::memory_order_relaxed));
}

}  // namespace kuv
