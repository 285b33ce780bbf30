// Vector rows of the blend modes other than COPY and ALPHA, written once
// over a set of lane operations V (V::kLanes pixels a step) and built for
// SSE2 and AVX2 in their own files, where V_ATTR names the instruction set.
// Each gives BlendRowPlain's bytes (blend_row.h, the reference): the same
// formulas on 16-bit lanes, where no product or sum of them leaves 16 bits;
// the two dividing modes divide in single precision, which is exact here
// (see DivideValue).
#pragma once

#include <cstdint>

#include "program/compositor/blend_row.h"
#include "program/compositor/blend_simd.h"
#include "program/compositor/compositor.h"

namespace comp::modesimd {

template <class V>
struct Kernels {
  using R = typename V::Reg;
  static constexpr int L = V::kLanes;

  // mul255 on 16-bit lanes holding bytes: t + (t >> 8) + 128 stays below
  // 65536 whenever t does.
  V_ATTR static R Mul255(R x, R y) {
    R t = V::Mul16(x, y);
    t = V::Add16(t, V::Srl16_8(t));
    t = V::Add16(t, V::Set16(128));
    return V::Srl16_8(t);
  }

  // The blend value of COLOR_DODGE or COLOR_BURN for whole pixels, one
  // colour channel at a time in 32-bit lanes (alpha byte 0). The quotient
  // q = min(floor(A / B), 255) is taken in single precision and truncated,
  // which is exact: a non-integer A / B (A <= 65280, B <= 255) lies at least
  // 1 / A >= 2^-16 (relative) from the next integer, far more than the one
  // rounding step of 2^-24, and an integer one is exact. A zero divisor
  // (255 - S for dodge, S for burn) gives infinity or NaN, which the minimum
  // with 255 turns into 255 (minps yields its second operand for a NaN), the
  // answer the formula gives.
  template <int Mode>
  V_ATTR static R DivideValue(R s, R d) {
    // The three quotients are independent, so that their divisions overlap.
    return V::Or(V::Or(DivideChannel<Mode>(s, d), V::Sll32_8(DivideChannel<Mode>(V::Srl32_8(s), V::Srl32_8(d)))),
                 V::Sll32_16(DivideChannel<Mode>(V::Srl32_16(s), V::Srl32_16(d))));
  }
  // The channel in the low byte of each lane.
  template <int Mode>
  V_ATTR static R DivideChannel(R s, R d) {
    const R m = V::Set32(255);
    const R sc = V::And(s, m), dc = V::And(d, m);
    const R b = Mode == BLEND_MODE_COLOR_DODGE ? V::Sub32(m, sc) : sc;
    const R a = V::Sll32_8(Mode == BLEND_MODE_COLOR_DODGE ? dc : V::Sub32(m, dc));
    const R q = V::CvtI(V::MinF(V::DivF(V::CvtF(a), V::CvtF(b)), V::SetF(255.0f)));
    return Mode == BLEND_MODE_COLOR_BURN ? V::Sub32(m, q) : q;
  }

  // The blend value X of one half (two or four pixels as 16-bit lanes).
  template <int Mode>
  V_ATTR static R Value16(R s, R d) {
    const R c255 = V::Set16(255);
    if constexpr (Mode == BLEND_MODE_MULTIPLY) {
      return Mul255(d, s);
    } else if constexpr (Mode == BLEND_MODE_SCREEN) {
      return V::Sub16(c255, Mul255(V::Sub16(c255, d), V::Sub16(c255, s)));
    } else {
      static_assert(Mode == BLEND_MODE_OVERLAY);
      // Lanes of the branch not taken may wrap; they are not kept.
      const R low = Mul255(V::Add16(s, s), d);
      const R high = V::Sub16(c255, Mul255(V::Add16(V::Sub16(c255, s), V::Sub16(c255, s)), V::Sub16(c255, d)));
      return V::Select(V::Gt16(V::Set16(128), d), low, high);
    }
  }

  // Whole-pixel luma (77 r + 150 g + 29 b) >> 8 in 32-bit lanes.
  V_ATTR static R Luma(R p) {
    const R br = V::And(p, V::Set32(0x00FF00FFu)), ga = V::Srl16_8(p);
    return V::Srl32_8(V::Add32(V::Madd16(br, V::Set32(77u << 16 | 29u)), V::Madd16(ga, V::Set32(150u))));
  }

  template <int Mode, bool Tint, bool SrcAlpha>
  V_ATTR static void Row(uint32_t* dst, const uint32_t* src, int32_t n, const RowArgs& ra) {
    const R zero = V::Zero(), rgbMask = V::Set32(0x00FFFFFFu);
    const R op = V::Set32(static_cast<uint32_t>(ra.opacity)), c255 = V::Set32(255);
    const R tint16 = V::Set64((255ull << 48) | (static_cast<uint64_t>(ra.tR) << 32) |
                              (static_cast<uint64_t>(ra.tG) << 16) | static_cast<uint64_t>(ra.tB));
    const ShadeArgs shade{ra.tR, ra.tG, ra.tB, ShadeKind::Plain, 0, 255, 255};
    // A plain head brings the destination to a vector boundary, so that no
    // store splits a cache line.
    int32_t i = static_cast<int32_t>(((4u * L - (reinterpret_cast<uintptr_t>(dst) & (4u * L - 1))) & (4u * L - 1)) / 4u);
    if (i > n) i = n;
    if (i > 0) BlendRowPlain<Mode, Tint, SrcAlpha>(dst, src, i, ra.opacity, shade);
    // The source pixel is its own weighted colour when its alpha is the weight.
    // (Read once: the stores below may alias the arguments' words.)
    const bool fullOpacity = ra.opacity == 255;
    const bool asIs = SrcAlpha && !Tint && fullOpacity;
    if constexpr (Mode == BLEND_MODE_ADD || Mode == BLEND_MODE_SUBTRACT) {
      if (asIs) {
        // A pixel of weight 0 adds or takes nothing, so its bytes are
        // cleared. Two steps a round, each read after the last one's store.
        auto step = [&](int32_t k) V_ATTR {
          const R p = V::Load(src + k);
          const R sp = V::AndNot(V::Eq32(V::Srl32_24(p), zero), p);
          const R d = V::Load(dst + k);
          V::Store(dst + k, Mode == BLEND_MODE_ADD ? V::AddSatU8(d, sp) : V::SubSatU8(d, sp));
        };
        for (; i + 2 * L <= n; i += 2 * L) {
          step(i);
          step(i + L);
        }
      }
    }
    for (; i + L <= n; i += L) {
      const R p = V::Load(src + i);
      R a = op;
      if constexpr (SrcAlpha) {
        a = V::Srl32_24(p);
        if (!fullOpacity) a = Mul255(a, op);
        if (V::AllZero(a)) continue;
      }
      R s = p;
      if constexpr (Tint) s = V::Pack16(Mul255(V::Lo8(p, zero), tint16), Mul255(V::Hi8(p, zero), tint16));
      if (!asIs) s = V::Or(V::And(s, rgbMask), V::Sll32_24(a));  // the shaded colour with the weight as alpha
      const R d = V::Load(dst + i);
      if constexpr ((Mode == BLEND_MODE_ADD || Mode == BLEND_MODE_SUBTRACT) && SrcAlpha) {
        // A pixel of weight 0 adds or takes nothing: its bytes are cleared.
        const R keep = V::Eq32(a, zero);
        s = V::AndNot(keep, s);
        V::Store(dst + i, Mode == BLEND_MODE_ADD ? V::AddSatU8(d, s) : V::SubSatU8(d, s));
        continue;
      }
      R out;
      if constexpr (Mode == BLEND_MODE_ADD) {
        out = V::AddSatU8(d, s);
      } else if constexpr (Mode == BLEND_MODE_SUBTRACT) {
        out = V::SubSatU8(d, s);
      } else {
        R x;
        if constexpr (Mode == BLEND_MODE_LIGHTEN) {
          x = V::MaxU8(s, d);
        } else if constexpr (Mode == BLEND_MODE_DARKEN) {
          x = V::MinU8(s, d);
        } else if constexpr (Mode == BLEND_MODE_LINEAR_BURN) {
          x = V::SubSatU8(s, V::Xor(d, V::Set32(0xFFFFFFFFu)));
        } else if constexpr (Mode == BLEND_MODE_DARKER_COLOR) {
          x = V::Select(V::Gt32(Luma(d), Luma(s)), s, d);
        } else if constexpr (Mode == BLEND_MODE_LIGHTER_COLOR) {
          x = V::Select(V::Gt32(Luma(s), Luma(d)), s, d);
        } else if constexpr (Mode == BLEND_MODE_COLOR_DODGE || Mode == BLEND_MODE_COLOR_BURN) {
          x = DivideValue<Mode>(s, d);
        } else {
          x = V::Pack16(Value16<Mode>(V::Lo8(s, zero), V::Lo8(d, zero)), Value16<Mode>(V::Hi8(s, zero), V::Hi8(d, zero)));
        }
        x = V::Or(V::And(x, rgbMask), V::Sll32_24(a));
        // Plus the destination's share mul255(D, 255 - a), alpha included.
        const R nw = V::Sub32(c255, a);
        const R nn = V::Or(nw, V::Sll32_16(nw));
        const R lo = Mul255(V::Lo8(d, zero), V::Lo32(nn, nn));
        const R hi = Mul255(V::Hi8(d, zero), V::Hi32(nn, nn));
        out = V::AddSatU8(x, V::Pack16(lo, hi));
      }
      if constexpr (SrcAlpha) out = V::Select(V::Eq32(a, zero), d, out);
      V::Store(dst + i, out);
    }
    if (i < n) BlendRowPlain<Mode, Tint, SrcAlpha>(dst + i, src + i, n - i, ra.opacity, shade);
  }

  template <int Mode>
  static constexpr ModeRowKernels::Set kSet = {
      {{Row<Mode, false, false>, Row<Mode, false, true>}, {Row<Mode, true, false>, Row<Mode, true, true>}}};

  static const ModeRowKernels* Table() {
    static const ModeRowKernels k = {
        {{}, {}, kSet<BLEND_MODE_ADD>, kSet<BLEND_MODE_SUBTRACT>, kSet<BLEND_MODE_MULTIPLY>, kSet<BLEND_MODE_SCREEN>,
         kSet<BLEND_MODE_LIGHTEN>, kSet<BLEND_MODE_DARKEN>, kSet<BLEND_MODE_COLOR_DODGE>, kSet<BLEND_MODE_OVERLAY>,
         kSet<BLEND_MODE_COLOR_BURN>, kSet<BLEND_MODE_LINEAR_BURN>, kSet<BLEND_MODE_DARKER_COLOR>,
         kSet<BLEND_MODE_LIGHTER_COLOR>},
        4 * L,
    };
    return &k;
  }
};

}  // namespace comp::modesimd
