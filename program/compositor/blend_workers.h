// The 14 x 12 pixel-loop workers behind BlendTransfer.
#pragma once

#include <cstdint>

#include "program/compositor/compositor.h"
#include "program/compositor/shade.h"
#include "program/compositor/transform.h"

namespace comp {

// Clipped rectangle of the axis-aligned path; every coordinate is inside
// its image and cw, ch >= 1.
struct AxisRect {
  int32_t dx, dy, sx, sy, cw, ch;
};

struct WorkArgs {
  ShadeArgs shade;
  int opacity;       // 1-255
  bool rowMove;      // COPY variant 3 with neutral settings
  AxisRect rect;     // variants 0-3
  TransformBox box;  // variants 4-11
};

using BlendWorker = void (*)(const PixelImage& dst, const PixelImage& src, const WorkArgs& args);

// Variant 0-11 as chosen from path, tint, source alpha and sampling.
BlendWorker GetBlendWorker(int mode, int variant);

}  // namespace comp
