// Reference blend written directly from the mode formulas, independent of
// the library's code, for checking every (S, D, a) combination.
#pragma once

#include <cstdint>

namespace ref {

struct Px {
  int r, g, b, a;
};

int Mul255(int x, int y);
int Clamp255(int x);
// Out for blend mode `mode` with source colour s (its a ignored), weight
// a in 1..255 and destination d.
Px Blend(int mode, Px s, int a, Px d);

inline uint32_t Pack(Px p) {
  return (uint32_t(p.a) << 24) | (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | uint32_t(p.b);
}
inline Px Unpack(uint32_t v) { return {int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255), int(v >> 24)}; }

}  // namespace ref
