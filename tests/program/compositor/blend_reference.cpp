/*
 * Works out one blended pixel at a time in plain int arithmetic, giving tests a value to compare
 * with. Blend chooses by mode: some modes have their formula in place, others take each colour
 * from Channel, and those that composite end in one lambda that adds the destination scaled by 255
 * - a. No state is kept between calls.
 */
#include "tests/program/compositor/blend_reference.h"

namespace ref {

int Mul255(int x, int y) {
  const int t = x * y;
  return ((t + (t >> 8) + 128) >> 8) & 255;
}

int Clamp255(int x) { return x < 0 ? 0 : x > 255 ? 255 : x; }

namespace {

int Luma(Px p) { return (77 * p.r + 150 * p.g + 29 * p.b) >> 8; }

int Channel(int mode, int s, int d) {
  switch (mode) {
    case 5:
      return 255 - Mul255(255 - d, 255 - s);
    case 6:
      return s > d ? s : d;
    case 7:
      return s < d ? s : d;
    case 8:
      // s == 255 is split off because the divisor would be 0; s = 128, d = 64 gives 16384 / 127 =
      // 129.
      return s == 255 ? 255 : ((d * 256) / (255 - s) > 255 ? 255 : (d * 256) / (255 - s));
    case 9:
      if (d < 128) return Mul255(2 * s, d);
      return 255 - (((2 * (255 - s) * (255 - d)) + ((2 * (255 - s) * (255 - d)) >> 8) + 128) >> 8);
    case 10:
      return s == 0 ? 0 : Clamp255(255 - ((255 - d) * 256) / s);
    case 11:
      return Clamp255(s + d - 255);
  }
  return -1;
}

}  // namespace

Px Blend(int mode, Px s, int a, Px d) {
  const int n = 255 - a;
  auto over = [&](int xr, int xg, int xb) {
    // The colour passed in is added unscaled, so 200 over 200 at a = 128 makes 200 + 100 and needs
    // the clamp.
    return Px{Clamp255(xr + Mul255(d.r, n)), Clamp255(xg + Mul255(d.g, n)), Clamp255(xb + Mul255(d.b, n)),
              Clamp255(a + Mul255(d.a, n))};
  };
  switch (mode) {
    case 0:
      return {s.r, s.g, s.b, a};
    case 1:
      return over(s.r, s.g, s.b);
    case 2:
      return {Clamp255(d.r + s.r), Clamp255(d.g + s.g), Clamp255(d.b + s.b), Clamp255(d.a + a)};
    case 3:
      return {Clamp255(d.r - s.r), Clamp255(d.g - s.g), Clamp255(d.b - s.b), Clamp255(d.a - a)};
    case 4:
      return over(Mul255(d.r, s.r), Mul255(d.g, s.g), Mul255(d.b, s.b));
    case 12:
      return Luma(s) < Luma(d) ? over(s.r, s.g, s.b) : over(d.r, d.g, d.b);
    case 13:
      return Luma(s) > Luma(d) ? over(s.r, s.g, s.b) : over(d.r, d.g, d.b);
    default:
      return over(Channel(mode, s.r, d.r), Channel(mode, s.g, d.g), Channel(mode, s.b, d.b));
  }
}

}  // namespace ref
