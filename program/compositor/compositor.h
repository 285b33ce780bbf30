// Software pixel compositor: one blend-and-transfer entry with 14 blend modes.
#pragma once

#include <cstdint>

namespace comp {

// A caller-owned view of 32-bit pixels 0xAARRGGBB (bytes B, G, R, A in
// memory). Pixel (x, y) is element y * pitch + x.
struct PixelImage {
  uint32_t* pixels;
  int32_t width;
  int32_t height;
  int32_t pitch;
};

enum BlendMode : int32_t {
  BLEND_MODE_COPY = 0,
  BLEND_MODE_ALPHA = 1,
  BLEND_MODE_ADD = 2,
  BLEND_MODE_SUBTRACT = 3,
  BLEND_MODE_MULTIPLY = 4,
  BLEND_MODE_SCREEN = 5,
  BLEND_MODE_LIGHTEN = 6,
  BLEND_MODE_DARKEN = 7,
  BLEND_MODE_COLOR_DODGE = 8,
  BLEND_MODE_OVERLAY = 9,
  BLEND_MODE_COLOR_BURN = 10,
  BLEND_MODE_LINEAR_BURN = 11,
  BLEND_MODE_DARKER_COLOR = 12,
  BLEND_MODE_LIGHTER_COLOR = 13,
};
inline constexpr int kBlendModeCount = 14;

struct BlendParams {
  int32_t srcX;
  int32_t srcY;
  int32_t srcWidth;   // 0: up to the source's right edge
  int32_t srcHeight;  // 0: up to the source's bottom edge
  float angle;        // radians, clockwise on a downward-growing destination
  float scaleX;
  float scaleY;
  float pivotX;  // source pixels from the source rectangle's top-left
  float pivotY;
  uint32_t tint;  // 0x00RRGGBB, top byte ignored
  uint8_t opacity;
  int32_t mode;  // BlendMode; anything else draws nothing
  uint8_t useSourceAlpha;
  uint8_t bilinear;
  uint8_t flipX;
  uint8_t flipY;
  uint8_t grayscale;
  uint8_t fill;
  int32_t hueShift;    // degrees
  int32_t saturation;  // 255ths
  int32_t value;       // 255ths
};

void BlendParamsInit(BlendParams* params);

// Blends the source rectangle of `source` into `destination` at (dstX, dstY).
// Source and destination may view the same pixels. Invalid input draws
// nothing; nothing is reported.
void BlendTransfer(const PixelImage& destination, const PixelImage& source, int32_t dstX, int32_t dstY,
                   const BlendParams& params);

}  // namespace comp
