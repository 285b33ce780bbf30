// Source-pixel front end: the colour treatment applied before any blend.
#pragma once

#include <cstdint>

#include "program/compositor/pixel_math.h"

namespace comp {

struct Rgb {
  int r, g, b;
};

// Hue shift in degrees, saturation and value in 255ths, all in signed 32-bit
// arithmetic; sums that could overflow wrap instead.
inline Rgb AdjustHsv(int r, int g, int b, int32_t hueShift, int32_t saturation, int32_t value) {
  int mx = r > g ? r : g;
  if (b > mx) mx = b;
  int mn = r < g ? r : g;
  if (b < mn) mn = b;
  int d = mx - mn;
  int h = 0;
  if (d != 0) {
    if (mx == r)
      h = ((g - b) * 60) / d;
    else if (mx == g)
      h = ((b - r) * 60) / d + 120;
    else
      h = ((r - g) * 60) / d + 240;
    if (h < 0) h += 360;
  }
  int32_t hs = static_cast<int32_t>(static_cast<uint32_t>(h) + static_cast<uint32_t>(hueShift));
  int hh = hs % 360;
  int v = mul255(mx, value);
  int c = mul255(d, saturation);
  if (c > v) c = v;
  if (c == 0) return {v, v, v};
  int k = hh / 60;
  int f = hh - 60 * k;
  int x = (f * c) / 60;
  int m = v - c;
  int R, G, B;
  switch (k) {
    case 0:
      R = v;
      G = m + x;
      B = m;
      break;
    case 1:
      R = v - x;
      G = v;
      B = m;
      break;
    case 2:
      R = m;
      G = v;
      B = m + x;
      break;
    case 3:
      R = m;
      G = v - x;
      B = v;
      break;
    case 4:
      R = m + x;
      G = m;
      B = v;
      break;
    default:
      R = v;
      G = m;
      B = v - x;
      break;
  }
  return {clamp255(R), clamp255(G), clamp255(B)};
}

// Which colour treatment a call uses; fixed once per call.
enum class ShadeKind : uint8_t { Plain, Fill, Gray, Hsv };

struct ShadeArgs {
  int tR, tG, tB;
  ShadeKind kind;
  int32_t hueShift, saturation, value;
};

inline ShadeKind ChooseShadeKind(bool fill, bool grayscale, int32_t hueShift, int32_t saturation, int32_t value) {
  if (fill) return ShadeKind::Fill;
  if (grayscale) return ShadeKind::Gray;
  if (hueShift > 0 || saturation != 255 || value != 255) return ShadeKind::Hsv;
  return ShadeKind::Plain;
}

// S from the source pixel P, for a treatment fixed at compile time. Tint
// leaves out the multiplications when the tint is white, which changes
// nothing since mul255(x, 255) == x.
template <bool Tint, ShadeKind Kind>
__attribute__((always_inline)) inline Rgb ShadeSourceAs(uint32_t p, const ShadeArgs& s) {
  Rgb c;
  if constexpr (Kind == ShadeKind::Fill) {
    return {s.tR, s.tG, s.tB};
  } else if constexpr (Kind == ShadeKind::Gray) {
    const int l = Luma(PixR(p), PixG(p), PixB(p));
    c = {l, l, l};
  } else if constexpr (Kind == ShadeKind::Hsv) {
    c = AdjustHsv(PixR(p), PixG(p), PixB(p), s.hueShift, s.saturation, s.value);
  } else {
    c = {PixR(p), PixG(p), PixB(p)};
  }
  if constexpr (Tint) {
    c.r = mul255(c.r, s.tR);
    c.g = mul255(c.g, s.tG);
    c.b = mul255(c.b, s.tB);
  }
  return c;
}

template <bool Tint>
__attribute__((always_inline)) inline Rgb ShadeSource(uint32_t p, const ShadeArgs& s) {
  switch (s.kind) {
    case ShadeKind::Fill:
      return ShadeSourceAs<Tint, ShadeKind::Fill>(p, s);
    case ShadeKind::Gray:
      return ShadeSourceAs<Tint, ShadeKind::Gray>(p, s);
    case ShadeKind::Hsv:
      return ShadeSourceAs<Tint, ShadeKind::Hsv>(p, s);
    default:
      return ShadeSourceAs<Tint, ShadeKind::Plain>(p, s);
  }
}

}  // namespace comp
