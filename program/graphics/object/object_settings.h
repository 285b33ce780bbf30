// What a new layer image takes over: the drawing order of its layer, and the
// rotation, scale and colour that its sprite came with (or that its
// graphic.dat record sets).
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"
#include "program/graphics/data/graphic_data_format.h"

struct GraphicObject;

// A layer's sprite priority: base - layer + 4999.
int32_t AdvLayerPriority(const GameContext* ctx, int32_t layer);

// Rotation (ints truncated, floats as they are), scale and colour from the
// object's sprite; the record's scale (flag 0x100000, percent) and colour
// (flag 0x80000) replace the sprite's. record may be null.
void AdvGraphicTakeSprite(GraphicObject* object, const GraphicInfo* record);

// Base position, int and float.
void AdvGraphicBasePos(GraphicObject* object, int32_t x, int32_t y, int32_t z, float fx, float fy, float fz);
inline void AdvGraphicBasePos(GraphicObject* object, int32_t x, int32_t y, int32_t z) {
  AdvGraphicBasePos(object, x, y, z, float(x), float(y), float(z));
}

// Colour bytes of an ARGB word.
void AdvGraphicColourSet(GraphicObject* object, uint32_t argb);
uint32_t AdvGraphicBaseColour(const GraphicObject* object);  // packed ARGB of the base bytes
