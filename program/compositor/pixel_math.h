// The pixel library's byte arithmetic under the compositor's own names.
#pragma once

#include "pixel/pixel_math.h"

namespace comp {

using pixel::clamp255;
using pixel::Luma;
using pixel::MakePixel;
using pixel::mul255;
using pixel::Offset;
using pixel::PixA;
using pixel::PixB;
using pixel::PixG;
using pixel::PixR;
using pixel::PremultiplyPixel;
using pixel::TruncToInt32;
using pixel::UnpremultiplyByte;

}  // namespace comp
