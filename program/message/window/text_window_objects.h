// The window's graphic objects by the ids its record keeps (pool index + 1,
// 0 = none).
#pragma once
#include <cstdint>

#include "program/graphics/object/graphic_object.h"

inline uint32_t AdvTextObjectId(const GraphicObject* o) { return o ? uint32_t(o->index) + 1 : 0; }
inline GraphicObject* AdvTextObjectOf(uint32_t id) {
  return id ? AdvGraphicGetObject(int32_t(id - 1)) : nullptr;
}
inline KuvHandle AdvTextSpriteOf(uint32_t id) {
  GraphicObject* o = AdvTextObjectOf(id);
  return o ? o->hSprite : 0;
}
