// The per-pixel rules of laying one picture over another.
#pragma once
#include <cstdint>

namespace kuv {

// Source over destination by the source alpha a, the destination's alpha
// kept: a = 0 leaves the pixel, a = 255 copies B, G, R, otherwise each is
// (s x a + d x (255 - a)) >> 8.
inline uint32_t MixOver(uint32_t d, uint32_t s) {
  const uint32_t a = s >> 24;
  // R and B side by side in 16-bit lanes: each lane's sum stays below 65536.
  const uint32_t n = 255u - a;
  const uint32_t rb = (((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * n) >> 8) & 0x00FF00FFu;
  const uint32_t g = (((s & 0x0000FF00u) * a + (d & 0x0000FF00u) * n) >> 8) & 0x0000FF00u;
  // Selects rather than branches: alpha varies from pixel to pixel.
  const uint32_t colour = a == 255 ? (s & 0x00FFFFFFu) : (rb | g);
  return a == 0 ? d : (d & 0xFF000000u) | colour;
}

// The loop is written so that the compiler can run it on vector registers
// (the same expression per pixel, so the same results).
[[gnu::optimize("tree-vectorize")]] inline void MixRowOver(uint32_t* dst, const uint32_t* src, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = MixOver(dst[i], src[i]);
}

// Source over destination with both alphas: t = source alpha,
// u = destination alpha x (255 - t) / 255, result alpha v = t + u and each
// of B, G, R = (s x t + d x u) / v; v = 0 gives 0.
inline uint32_t MixBoth(uint32_t d, uint32_t s) {
  const uint32_t t = s >> 24;
  const uint32_t u = (d >> 24) * (255u - t) / 255u;
  const uint32_t v = t + u;
  if (v == 0) return 0;
  uint32_t out = v << 24;
  for (int sh = 0; sh < 24; sh += 8) out |= ((((s >> sh) & 255u) * t + ((d >> sh) & 255u) * u) / v) << sh;
  return out;
}

}  // namespace kuv
