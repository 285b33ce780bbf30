// The draw request of a whole surface at (x, y): scale 1, no rotation, the
// resolution 512, for tests that call a device's sprite draw directly.
#pragma once
#include "kuv/include/kuv.h"

inline SpriteDrawParams SpriteParams(SpriteSurface* s, float x, float y, int mode = 1, uint32_t colour = 0xFFFFFFFF) {
  SpriteDrawParams p{};
  p.surface = s;
  p.x = x;
  p.y = y;
  p.scaleX = p.scaleY = 1.0f;
  p.srcRight = s->width;
  p.srcBottom = s->height;
  p.colour = colour;
  p.renderMode = mode;
  p.rotateResolution = 512.0f;
  return p;
}
