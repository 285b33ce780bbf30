// Per-pixel blend step of each mode: Out from S, the weight a and D.
#pragma once

#include <cstdint>

#include "program/compositor/compositor.h"
#include "program/compositor/pixel_math.h"
#include "program/compositor/shade.h"

namespace comp {

// The destination base picks the branch: dark bases multiply, light ones screen. For x = 128, base
// 64 gives 16576 >> 8 = 64 and base 192 gives 255 - 63 = 192. In both branches t is at most 64770,
// so the result fits a byte without a mask.
inline int OverlayChannel(int x, int base) {
  if (base < 128) {
    int t = 2 * x * base;
    return (t + (t >> 8) + 128) >> 8;
  }
  int t = 2 * (255 - x) * (255 - base);
  return 255 - ((t + (t >> 8) + 128) >> 8);
}

// Blend value X.c of the channel-wise modes that add the destination's share.
template <int Mode>
inline int BlendValue(int s, int d) {
  if constexpr (Mode == BLEND_MODE_SCREEN) {
    return 255 - mul255(255 - d, 255 - s);
  } else if constexpr (Mode == BLEND_MODE_LIGHTEN) {
    return s > d ? s : d;
  } else if constexpr (Mode == BLEND_MODE_DARKEN) {
    return s < d ? s : d;
  } else if constexpr (Mode == BLEND_MODE_COLOR_DODGE) {
    int dv = 255 - s;
    // Full source gives 255 even over a destination of 0, and this avoids dividing by zero.
    // Otherwise s = 128, d = 64 gives 16384 / 127 = 129.
    if (dv <= 0) return 255;
    int q = (d * 256) / dv;
    return q < 255 ? q : 255;
  } else if constexpr (Mode == BLEND_MODE_OVERLAY) {
    return OverlayChannel(s, d);
  } else if constexpr (Mode == BLEND_MODE_COLOR_BURN) {
    // Source 0 gives 0 even over 255, and is kept out of the division. For s = 128, d = 192 the
    // result is 255 - 16128 / 128 = 129; small s goes negative and clamps to 0.
    if (s <= 0) return 0;
    return clamp255(255 - ((255 - d) * 256) / s);
  } else if constexpr (Mode == BLEND_MODE_LINEAR_BURN) {
    return clamp255(s + d - 255);
  } else if constexpr (Mode == BLEND_MODE_MULTIPLY) {
    return mul255(d, s);
  } else {
    // The condition depends on Mode, so it fires only when an unlisted mode is instantiated.
    static_assert(Mode < 0, "no blend value for this mode");
    return 0;
  }
}

// The written pixel for weight a (1-255), colour S and destination D.
template <int Mode>
__attribute__((always_inline)) inline uint32_t BlendPixel(Rgb s, int a, uint32_t dst) {
  const int n = 255 - a;
  if constexpr (Mode == BLEND_MODE_COPY) {
    return MakePixel(s.r, s.g, s.b, a);
  } else {
    const int dr = PixR(dst), dg = PixG(dst), db = PixB(dst), da = PixA(dst);
    // ADD and SUBTRACT ignore n and treat alpha like colour, so subtracting at weight 255 leaves
    // alpha 0.
    if constexpr (Mode == BLEND_MODE_ADD) {
      return MakePixel(clamp255(dr + s.r), clamp255(dg + s.g), clamp255(db + s.b), clamp255(da + a));
    } else if constexpr (Mode == BLEND_MODE_SUBTRACT) {
      return MakePixel(clamp255(dr - s.r), clamp255(dg - s.g), clamp255(db - s.b), clamp255(da - a));
    } else {
      int xr, xg, xb;
      if constexpr (Mode == BLEND_MODE_ALPHA) {
        xr = s.r;
        xg = s.g;
        xb = s.b;
      } else if constexpr (Mode == BLEND_MODE_DARKER_COLOR || Mode == BLEND_MODE_LIGHTER_COLOR) {
        const int ls = Luma(s.r, s.g, s.b), ld = Luma(dr, dg, db);
        // Equal lumas keep the destination colour in both modes.
        const bool takeSource = Mode == BLEND_MODE_DARKER_COLOR ? ls < ld : ls > ld;
        if (takeSource) {
          xr = s.r;
          xg = s.g;
          xb = s.b;
        } else {
          xr = dr;
          xg = dg;
          xb = db;
        }
      } else {
        xr = BlendValue<Mode>(s.r, dr);
        xg = BlendValue<Mode>(s.g, dg);
        xb = BlendValue<Mode>(s.b, db);
      }
      // X is not scaled by a here, so the sum can pass 255: X = 220, d = 100, a = 128 gives 220 +
      // 50, clamped. Alpha 255 stays 128 + 127 = 255.
      return MakePixel(clamp255(xr + mul255(dr, n)), clamp255(xg + mul255(dg, n)), clamp255(xb + mul255(db, n)),
                       clamp255(a + mul255(da, n)));
    }
  }
}

}  // namespace comp
