// The vector rows of the software device, written once over a set of lane
// operations V (V::kLanes pixels a step) and built twice: for SSE2 and, in a
// file compiled for AVX2, for AVX2. Nothing here calls an inline function
// outside V, so no shared inline code is ever emitted with AVX2
// instructions; tails shorter than a step take the plain rows.
//
// Channels are worked in 16-bit lanes (four to a pixel, B G R A), where
// every product and sum of the plain rows stays below 65536.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kuv/render/dib/dib_rows.h"

namespace kuv::dibsimd {

template <class V>
struct Rows {
  using R = typename V::Reg;
  static constexpr int L = V::kLanes;

  // The plain rows, for tails.
  static const DibRows& Plain() { return DibPlainRows(); }

  V_ATTR static void Alpha(uint32_t* d, const uint32_t* s, int n, uint32_t c) {
    const R zero = V::Zero(), alphaMask = V::Set32(0xFF000000u);
    const R cA = V::Set16(c >> 24), c256 = V::Set16(256);
    const R cRgb = V::Set64((static_cast<uint64_t>((c >> 16) & 0xFFu) << 32) |
                            (static_cast<uint64_t>((c >> 8) & 0xFFu) << 16) | (c & 0xFFu));
    int i = 0;
    for (; i + L <= n; i += L) {
      const R sp = V::Load(s + i);
      const R sa = V::And(sp, alphaMask);
      if (V::AllZero(sa)) continue;
      const R dp = V::Load(d + i);
      R half[2];
      for (int h = 0; h < 2; ++h) {
        const R s16 = h ? V::Hi8(sp, zero) : V::Lo8(sp, zero);
        const R d16 = h ? V::Hi8(dp, zero) : V::Lo8(dp, zero);
        const R m = V::Srl8(V::Mul16(V::AlphaLanes(s16), cA));
        const R t = V::Srl8(V::Mul16(s16, cRgb));
        half[h] = V::Srl8(V::Add16(V::Mul16(d16, V::Sub16(c256, m)), V::Mul16(t, m)));
      }
      const R out = V::Or(V::Pack16(half[0], half[1]), alphaMask);
      V::Store(d + i, V::Select(V::Eq32(sa, zero), dp, out));
    }
    if (i < n) Plain().alpha(d + i, s + i, n - i, c);
  }

  // The term (cA * ((sA * s) >> 8)) >> 8 of each channel, in 16-bit lanes.
  V_ATTR static R Term(R s16, R cA) { return V::Srl8(V::Mul16(V::Srl8(V::Mul16(s16, V::AlphaLanes(s16))), cA)); }

  V_ATTR static void Add(uint32_t* d, const uint32_t* s, int n, uint32_t c) {
    const R zero = V::Zero(), alphaMask = V::Set32(0xFF000000u), cA = V::Set16(c >> 24);
    int i = 0;
    for (; i + L <= n; i += L) {
      const R sp = V::Load(s + i);
      // A transparent source pixel adds 0, as the plain row leaves it.
      if (V::AllZero(V::And(sp, alphaMask))) continue;
      const R terms = V::Pack16(Term(V::Lo8(sp, zero), cA), Term(V::Hi8(sp, zero), cA));
      V::Store(d + i, V::AddSat8(V::Load(d + i), terms));
    }
    if (i < n) Plain().add(d + i, s + i, n - i, c);
  }

  V_ATTR static void Multiply(uint32_t* d, const uint32_t* s, int n, uint32_t c) {
    const R zero = V::Zero(), alphaMask = V::Set32(0xFF000000u), cA = V::Set16(c >> 24);
    int i = 0;
    for (; i + L <= n; i += L) {
      const R sp = V::Load(s + i);
      const R sa = V::And(sp, alphaMask);
      if (V::AllZero(sa)) continue;
      const R dp = V::Load(d + i);
      const R lo = V::Srl8(V::Mul16(V::Lo8(dp, zero), Term(V::Lo8(sp, zero), cA)));
      const R hi = V::Srl8(V::Mul16(V::Hi8(dp, zero), Term(V::Hi8(sp, zero), cA)));
      V::Store(d + i, V::Select(V::Eq32(sa, zero), dp, V::Pack16(lo, hi)));
    }
    if (i < n) Plain().multiply(d + i, s + i, n - i, c);
  }

  V_ATTR static void Fill(uint32_t* d, size_t n, uint32_t value) {
    const R v = V::Set32(value);
    size_t i = 0;
    for (; i + 4 * L <= n; i += 4 * L) {
      V::Store(d + i, v);
      V::Store(d + i + L, v);
      V::Store(d + i + 2 * L, v);
      V::Store(d + i + 3 * L, v);
    }
    for (; i < n; ++i) d[i] = value;
  }

  V_ATTR static void OpaqueCopy(uint32_t* d, const uint32_t* s, int n) {
    const R alphaMask = V::Set32(0xFF000000u);
    int i = 0;
    for (; i + 2 * L <= n; i += 2 * L) {
      const R a = V::Load(s + i), b = V::Load(s + i + L);
      V::Store(d + i, V::Or(a, alphaMask));
      V::Store(d + i + L, V::Or(b, alphaMask));
    }
    for (; i < n; ++i) d[i] = s[i] | 0xFF000000u;
  }

  V_ATTR static void Nearest(uint32_t* d, const uint32_t* s0, const int32_t* col, int n) {
    const R alphaMask = V::Set32(0xFF000000u);
    int i = 0;
    for (; i + L <= n; i += L) V::Store(d + i, V::Or(V::Gather(s0, V::Load(col + i)), alphaMask));
    if (i < n) Plain().nearest(d + i, s0, col + i, n - i);
  }

  // (a * (256 - f) + b * f) >> 8 in every lane.
  V_ATTR static R Lerp16(R a, R b, R f, R c256) {
    return V::Srl8(V::Add16(V::Mul16(a, V::Sub16(c256, f)), V::Mul16(b, f)));
  }

  V_ATTR static void Bilinear(uint32_t* d, const uint32_t* s0, const uint32_t* s1, const int32_t* col,
                              const uint32_t* frac, uint32_t fy, int32_t last, int n) {
    const R zero = V::Zero(), alphaMask = V::Set32(0xFF000000u), c256 = V::Set16(256), one = V::Set32(1);
    const R lastV = V::Set32(static_cast<uint32_t>(last)), fyV = V::Set16(fy);
    int i = 0;
    for (; i + L <= n; i += L) {
      const R c0 = V::Load(col + i);
      const R c1 = V::Min32(V::Add32(c0, one), lastV);
      const R a = V::Gather(s0, c0), b = V::Gather(s0, c1), e = V::Gather(s1, c0), g = V::Gather(s1, c1);
      const R f = V::Load(frac + i);
      const R ff = V::Or(f, V::Sll16(f));  // f in both halves of each pixel's word
      R half[2];
      for (int h = 0; h < 2; ++h) {
        const R fl = h ? V::Hi32(ff, ff) : V::Lo32(ff, ff);
        const R top = Lerp16(h ? V::Hi8(a, zero) : V::Lo8(a, zero), h ? V::Hi8(b, zero) : V::Lo8(b, zero), fl, c256);
        const R bottom =
            Lerp16(h ? V::Hi8(e, zero) : V::Lo8(e, zero), h ? V::Hi8(g, zero) : V::Lo8(g, zero), fl, c256);
        half[h] = Lerp16(top, bottom, fyV, c256);
      }
      V::Store(d + i, V::Or(V::Pack16(half[0], half[1]), alphaMask));
    }
    if (i < n) Plain().bilinear(d + i, s0, s1, col + i, frac + i, fy, last, n - i);
  }

  static const DibRows* Table() {
    static const DibRows rows = {Alpha, Add, Multiply, Fill, OpaqueCopy, Nearest, Bilinear};
    return &rows;
  }
};

}  // namespace kuv::dibsimd
