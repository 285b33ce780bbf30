/*
 * Fills the base values of a graphic object, its s part, and leaves the offset channels alone.
 * Rotation, scale and colour are read back from the sprite, but a record's scale or colour wins
 * when its flag is set.
 */
#include "program/graphics/object/object_settings.h"

#include "program/graphics/object/graphic_object.h"
#include "program/kuvapi/kuv_api.h"

namespace {

int32_t Trunc(float v) {
  // Written as a negated range test so that NaN, which fails both comparisons, also gives 0;
  // converting such values would be undefined.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
  return int32_t(v);
}

}  // namespace

int32_t AdvLayerPriority(const GameContext* ctx, int32_t layer) {
  // Widened to 64 bits so the subtraction cannot overflow. Higher layers get lower numbers: base 0
  // and layer 10 give 4989.
  return int32_t(int64_t(ctx->state.priorityBase) - layer + 4999);
}

void AdvGraphicTakeSprite(GraphicObject* o, const GraphicInfo* record) {
  SpriteInfo info{};
  Kuv().KuvSpriteGetInfo(o->hSprite, &info);
  const float rot[3] = {info.rotationX, info.rotationY, info.rotationZ};
  for (int k = 0; k < 3; ++k) {
    o->s.rot[k] = Trunc(rot[k]);
    o->s.frot[k] = rot[k];
  }
  if (record && (record->flags & kInfoScale)) {
    o->s.scale[0] = o->s.scale[1] = float(record->scale) / 100.0f;
  } else {
    o->s.scale[0] = info.scaleX;
    o->s.scale[1] = info.scaleY;
  }
  AdvGraphicColourSet(o, record && (record->flags & kInfoColour) ? record->colour : info.colour);
}

void AdvGraphicBasePos(GraphicObject* o, int32_t x, int32_t y, int32_t z, float fx, float fy, float fz) {
  o->s.pos[0] = x;
  o->s.pos[1] = y;
  o->s.pos[2] = z;
  o->s.fpos[0] = fx;
  o->s.fpos[1] = fy;
  o->s.fpos[2] = fz;
}

void AdvGraphicColourSet(GraphicObject* o, uint32_t argb) {
  for (int byte = 0; byte < 4; ++byte) o->s.colour[byte] = uint8_t(argb >> (8 * byte));
}

uint32_t AdvGraphicBaseColour(const GraphicObject* o) {
  uint32_t argb = 0;
  for (int byte = 0; byte < 4; ++byte) argb |= uint32_t(o->s.colour[byte]) << (8 * byte);
  return argb;
}
