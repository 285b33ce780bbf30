// Plain per-pixel loop over one row of the axis-aligned path. This is the
// reference the vector kernels must match byte for byte.
#pragma once

#include <cstdint>

#include "program/compositor/blend_modes.h"
#include "program/compositor/shade.h"

namespace comp {

template <int Mode, bool Tint, bool SrcAlpha, ShadeKind Kind>
inline void BlendRowAs(uint32_t* dst, const uint32_t* src, int32_t n, int opacity, const ShadeArgs& shade) {
  for (int32_t i = 0; i < n; ++i) {
    // Read the source just before its destination pixel is written: an
    // overlapping same-image row sees the values already written.
    const uint32_t p = src[i];
    const int a = SrcAlpha ? mul255(PixA(p), opacity) : opacity;
    if (a == 0) continue;
    const Rgb s = ShadeSourceAs<Tint, Kind>(p, shade);
    dst[i] = BlendPixel<Mode>(s, a, dst[i]);
  }
}

// The colour treatment is chosen once per row, not per pixel.
template <int Mode, bool Tint, bool SrcAlpha>
inline void BlendRowPlain(uint32_t* dst, const uint32_t* src, int32_t n, int opacity, const ShadeArgs& shade) {
  switch (shade.kind) {
    case ShadeKind::Fill:
      return BlendRowAs<Mode, Tint, SrcAlpha, ShadeKind::Fill>(dst, src, n, opacity, shade);
    case ShadeKind::Gray:
      return BlendRowAs<Mode, Tint, SrcAlpha, ShadeKind::Gray>(dst, src, n, opacity, shade);
    case ShadeKind::Hsv:
      return BlendRowAs<Mode, Tint, SrcAlpha, ShadeKind::Hsv>(dst, src, n, opacity, shade);
    default:
      return BlendRowAs<Mode, Tint, SrcAlpha, ShadeKind::Plain>(dst, src, n, opacity, shade);
  }
}

}  // namespace comp
