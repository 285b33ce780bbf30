// Group 0x03, transforms of images already on a layer or held by another
// owner: position, scale, rotation, colour, source rect, centre, render
// mode, filters, aspect handling, sprite info and the priority base. They
// write the object's base or kept fields, which the next frame pushes.
#include <cstdint>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/object/object_settings.h"

namespace {

// Changes how existing images look, mostly by storing values in the object's settings and in some
// commands by calling the sprite directly. Commands that take a layer go through LayerObject or
// IdLayer, which separate a number out of range from an empty layer; those that take an id use
// GraphIdObject. Position and rotation exist as integers and floats, and both forms have to change
// together. Setting scale, rotation or alpha also clears the matching kept part, so that an old
// addition does not shift the new value. The priority base belongs to the context state, not to an
// image.
constexpr int kColourA = 3;  // byte of the alpha in B, G, R, A

// Adds with wraparound, since script values can be large enough to overflow a signed sum, which is
// undefined.
int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// A layer (0-127, checked) with an object: null when there is none or the
// layer is out of range (then *bad is set).
GraphicObject* LayerObject(GameContext* ctx, int32_t layer, bool* bad) {
  *bad = !GraphLayerOk(layer);
  return *bad ? nullptr : GraphLayerObject(ctx, layer);
}

int SpSetPos(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), step = AdvArgPop(ctx);
  bool bad = false;
  GraphicObject* o = LayerObject(ctx, layer, &bad);
  // bad has to be tested apart from o: out of range returns 0, while an empty layer is traced and
  // returns 1.
  if (bad) return 0;
  if (o) {
    int32_t x = 0, y = 0;
    float fx = 0, fy = 0;
    // The same step is worked out twice, as integers and as floats, so the float position is not
    // limited to whole numbers. The z position stays as it is.
    AdvLayerGridPos(o->hSprite, step, 2, &x, &y);
    AdvLayerGridPosF(o->hSprite, step, 2, &fx, &fy);
    o->s.pos[0] = x;
    o->s.pos[1] = y;
    o->s.fpos[0] = fx;
    o->s.fpos[1] = fy;
  }
  CommandTrace("sp_set_pos %d, %d", layer, step);
  return 1;
}

int SpSetPosEx(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx), z = AdvArgPop(ctx);
  bool bad = false;
  GraphicObject* o = LayerObject(ctx, layer, &bad);
  if (bad) return 0;
  if (o) AdvGraphicBasePos(o, x, y, z);
  CommandTrace("sp_set_pos_ex %d, %d, %d, %d", layer, x, y, z);
  return 1;
}

int SpSetPosMove(GameContext* ctx) {
  const int32_t id = AdvArgPop(ctx);
  const int32_t d[3] = {AdvArgPop(ctx), AdvArgPop(ctx), AdvArgPop(ctx)};
  if (GraphicObject* o = GraphIdObject(uint32_t(id))) {
    for (int k = 0; k < 3; ++k) {
      // Both forms move by the same amount: 100 with -30 becomes 70, and 100.5 becomes 70.5, so
      // the fraction survives.
      o->s.pos[k] = Add(o->s.pos[k], d[k]);
      o->s.fpos[k] += float(d[k]);
    }
  }
  CommandTrace("sp_set_pos_move  %d, %d, %d, %d", id, d[0], d[1], d[2]);
  return 1;
}

int SpSetOffset(GameContext* ctx) {
  const int32_t id = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  GraphicObject* o = GraphIdObject(uint32_t(id));
  if (!o) return 0;
  // Replaces the earlier offset instead of adding to it, and leaves the base position alone.
  // sp_get_offset reads these two integers back.
  o->s.keptPos[0] = x;
  o->s.keptPos[1] = y;
  o->s.keptFpos[0] = float(x);
  o->s.keptFpos[1] = float(y);
  return 1;
}

void ScaleSet(GraphicObject* o, int32_t xPercent, int32_t yPercent) {
  // Percent to factor: 150 becomes 1.5. Dividing as float keeps the fraction that an integer
  // division would drop.
  o->s.scale[0] = float(xPercent) / 100.0f;
  o->s.scale[1] = float(yPercent) / 100.0f;
  // Cleared for both axes, so the scale just set is not changed by an earlier kept part.
  o->s.keptScale[0] = o->s.keptScale[1] = 0;
}

int SpSetScale(GameContext* ctx) {
  const int32_t id = AdvArgPop(ctx), percent = AdvArgPop(ctx);
  if (GraphicObject* o = GraphIdObject(uint32_t(id))) ScaleSet(o, percent, percent);
  CommandTrace("sp_set_scale  %d, %d", id, percent);
  return 1;
}

int SpSetScaleXy(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  bool bad = false;
  GraphicObject* o = LayerObject(ctx, layer, &bad);
  if (bad) return 0;
  if (o) ScaleSet(o, x, y);
  CommandTrace("sp_set_scale_xy  %d, %d", layer, x);
  return 1;
}

int SpSetRotate(GameContext* ctx) {
  const int32_t id = AdvArgPop(ctx);
  const int32_t r[3] = {AdvArgPop(ctx), AdvArgPop(ctx), AdvArgPop(ctx)};
  if (GraphicObject* o = GraphIdObject(uint32_t(id))) {
    for (int k = 0; k < 3; ++k) {
      // With the kept parts at 0, sp_get_rotate, which adds base and kept, returns exactly the
      // value set here.
      o->s.rot[k] = r[k];
      o->s.frot[k] = float(r[k]);
      o->s.keptRot[k] = 0;
      o->s.keptFrot[k] = 0;
    }
  }
  CommandTrace("sp_set_rotate  %d, %d, %d, %d", id, r[0], r[1], r[2]);
  return 1;
}

int SpSetRotateResolution(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), units = AdvArgPop(ctx);
  bool bad = false;
  GraphicObject* o = LayerObject(ctx, layer, &bad);
  if (bad) return 0;
  // An empty layer is an error here and returns 0, unlike in sp_set_pos or sp_set_scale_xy.
  if (!o) {
    CommandTraceTo(0, "error: sp_set_rotate_resolution(%d, %d)", layer, units);
    return 0;
  }
  // Goes straight to the sprite; nothing is stored in the object's settings.
  Kuv().KuvSpriteSetRotateResolution(o->hSprite, units);
  return 1;
}

int SpSetAlpha(GameContext* ctx) {
  const int32_t id = AdvArgPop(ctx), alpha = AdvArgPop(ctx);
  if (GraphicObject* o = GraphIdObject(uint32_t(id))) {
    // The low 8 bits are stored without clamping: 255 stays 255, while 256 becomes 0.
    o->s.colour[kColourA] = uint8_t(alpha);
    // The other channels of the kept colour are left as they are.
    o->s.keptColour.a = 0;
  }
  // Ids from 4096 are traced in hex. The unsigned comparison puts negative ids there too, so -1
  // appears as 0xffffffff.
  if (uint32_t(id) >= 4096)
    CommandTrace("sp_set_alpha  0x%x, %d", id, alpha);
  else
    CommandTrace("sp_set_alpha  %d, %d", id, alpha);
  return 1;
}

int SpSetColor(GameContext* ctx) {
  const int32_t id = AdvArgPop(ctx);
  const uint32_t colour = uint32_t(AdvArgPop(ctx));
  if (GraphicObject* o = GraphIdObject(uint32_t(id))) {
    // The image keeps its alpha: 0x00FF8000 on a base alpha of 0x80 gives 0x80FF8000. The alpha
    // bits are combined by or, so a colour with a non-zero top byte adds its bits to them.
    AdvGraphicColourSet(o, colour | (AdvGraphicBaseColour(o) & 0xFF000000u));
    o->s.keptColour.a = 0;
  }
  CommandTrace("sp_set_color  %d, 0x%08X", id, colour);
  return 1;
}

int SpSetRect(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  // Braces guarantee that the pops run from left to right; as arguments of a function call their
  // order would be unspecified.
  const KuvRect rect{AdvArgPop(ctx), AdvArgPop(ctx), AdvArgPop(ctx), AdvArgPop(ctx)};
  bool bad = false;
  GraphicObject* o = LayerObject(ctx, layer, &bad);
  if (bad) return 0;
  if (o) {
    // The flag and the rect are set together, as in sp_set_rect_pos.
    o->s.rectOn = 1;
    o->s.rect = rect;
  }
  CommandTrace("sp_set_rect  %d, %d, %d, %d, %d", layer, rect.left, rect.top, rect.right, rect.bottom);
  return 1;
}

int SpSetRectPos(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  bool bad = false;
  GraphicObject* o = LayerObject(ctx, layer, &bad);
  if (bad) return 0;
  if (o) {
    KuvApi& kuv = Kuv();
    o->s.rectOn = 1;
    // The sprite has to move its rect first; reading it back then stores the complete new rect in
    // the settings. In the other order the settings would hold the old one.
    kuv.KuvSpriteRectSetPos(o->hSprite, x, y);
    kuv.KuvSpriteGetRect(o->hSprite, &o->s.rect);
  }
  CommandTrace("sp_set_rect_pos %d, %d, %d", layer, x, y);
  return 1;
}

// A layer of -1..127 by the id rule: -1 passes the range check but names no
// object. false: out of range (the command returns 0).
bool IdLayer(int32_t layer, GraphicObject** o) {
  *o = nullptr;
  if (layer != -1 && !GraphLayerOk(layer)) return false;
  *o = GraphIdObject(uint32_t(layer));
  return true;
}

int SpSetCenter(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  GraphicObject* o = nullptr;
  if (!IdLayer(layer, &o)) return 0;
  // Layer -1 and an empty layer both end here, without a trace and without an error.
  if (!o) return 1;
  Kuv().KuvSpriteSetCenterOffset(o->hSprite, x, y);
  CommandTrace("sp_set_center  %d, %d, %d", layer, x, y);
  return 1;
}

int SpSetRenderMode(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), mode = AdvArgPop(ctx);
  bool bad = false;
  GraphicObject* o = LayerObject(ctx, layer, &bad);
  if (bad) return 0;
  // The platform call gets the script's mode plus one, so 0 is passed as 1 and -1 as 0.
  if (o) Kuv().KuvSpriteSetRenderMode(o->hSprite, int(Add(mode, 1)));
  return 1;
}

void FilterLayer(GameContext* ctx, LayerRecord& r, int32_t value, uint32_t bit) {
  GraphicObject* o = AdvLayerObject(&r);
  if (!o) return;
  // While skipping, the sprite call is left out but the flags below still change, so the layer
  // record follows the script.
  if (!GraphSkipping(ctx)) Kuv().KuvSpriteSetOption(o->hSprite, value);
  // Index 0 resets the whole flag word, child links and shakes included.
  r.flags = value ? r.flags | bit : 0;
}

int SetFilter(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  int32_t index = AdvArgPop(ctx);
  if (layer != -1 && !GraphLayerOk(layer)) return 0;
  // Has to come before the table lookup and the shift, which both need a valid index. An unknown
  // filter thus acts as index 0, the reset.
  if (index < 0 || index >= kFilterCount) index = 0;
  const int32_t value = kFilterOptions[index];
  const uint32_t bit = 1u << index;
  if (layer == -1) {
    // Layer -1 means the whole layer table; FilterLayer passes over layers without an object and
    // leaves their flags alone.
    for (LayerRecord& r : ctx->layers) FilterLayer(ctx, r, value, bit);
  } else {
    FilterLayer(ctx, ctx->layers[layer], value, bit);
  }
  CommandTrace("set_filter  %d, %d", layer, index);
  return 1;
}

int SetAspectPositionType(GameContext* ctx) {
  const int32_t id = AdvArgPop(ctx), type = AdvArgPop(ctx);
  GraphicObject* o = GraphIdObject(uint32_t(id));
  if (!o) return 1;
  o->s.aspectType = type;
  // Traces the object's own index, not the id the script gave.
  CommandTrace("set_aspect_position_type %d, %d", o->index, type);
  return 1;
}

// Reads the sprite's whole info, lets change edit it and writes it back, so fields that change
// does not touch keep their values. The callers' lambdas capture by reference, which works because
// change runs before this returns.
template <typename Change>
int InfoRoundTrip(GameContext* ctx, int32_t layer, Change change) {
  (void)ctx;
  GraphicObject* o = nullptr;
  // Out of range, -1 and an empty layer all return 0 here, whereas sp_set_center returns 1 for the
  // last two.
  if (!IdLayer(layer, &o) || !o) return 0;
  KuvApi& kuv = Kuv();
  SpriteInfo info{};
  kuv.KuvSpriteGetInfo(o->hSprite, &info);
  change(info);
  kuv.KuvSpriteSetInfo(o->hSprite, &info);
  return 1;
}

int SpSetInfoA(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), mode = AdvArgPop(ctx);
  return InfoRoundTrip(ctx, layer, [&](SpriteInfo& i) { i.addressMode = mode; });
}

int SpSetInfoB(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  return InfoRoundTrip(ctx, layer, [&](SpriteInfo& i) {
    // Whole script numbers are converted without scaling: 2 becomes 2.0.
    i.skewX = float(x);
    i.skewY = float(y);
  });
}

int SpSetInfoC(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), value = AdvArgPop(ctx);
  return InfoRoundTrip(ctx, layer, [&](SpriteInfo& i) { i.perspective = uint32_t(value); });
}

int SetPriority(GameContext* ctx) {
  const int32_t steps = AdvArgPop(ctx);
  int32_t& base = ctx->state.priorityBase;
  CommandTrace("set_priority %d", steps);
  // Widened before multiplying, so a large step count cannot overflow.
  const int64_t move = int64_t(kInfoPriorityStep) * steps;
  if (5000 - int64_t(base) + move < 0) {
    CommandTrace(SJ("set_priorityで一番手前に設定されています").c_str());
    return 0;
  }
  const int64_t next = int64_t(base) + move;
  if (next > INT32_MAX) return 0;  // a base past the int range would wrap to the front
  // Stored after both checks, so a refused move leaves the base unchanged.
  base = int32_t(next);
  return 1;
}

int GetPriority(GameContext* ctx) {
  // The answer is the base itself, not a number of steps: moving by 2 raises it by twice
  // kInfoPriorityStep.
  AdvSetResult(ctx, ctx->state.priorityBase);
  return 1;
}

}  // namespace

// The handlers are local to their namespace, so this table is how other code reaches them; a new
// command needs its own entry here.
void RegisterGraphTransformCommands(CommandTable& table) {
  table.Set(CMD_sp_set_pos, SpSetPos);
  table.Set(CMD_sp_set_pos_ex, SpSetPosEx);
  table.Set(CMD_sp_set_pos_move, SpSetPosMove);
  table.Set(CMD_sp_set_offset, SpSetOffset);
  table.Set(CMD_sp_set_scale, SpSetScale);
  table.Set(CMD_sp_set_scale_xy, SpSetScaleXy);
  table.Set(CMD_sp_set_rotate, SpSetRotate);
  table.Set(CMD_sp_set_rotate_resolution, SpSetRotateResolution);
  table.Set(CMD_sp_set_alpha, SpSetAlpha);
  table.Set(CMD_sp_set_color, SpSetColor);
  table.Set(CMD_sp_set_rect, SpSetRect);
  table.Set(CMD_sp_set_rect_pos, SpSetRectPos);
  table.Set(CMD_sp_set_center, SpSetCenter);
  table.Set(CMD_sp_set_render_mode, SpSetRenderMode);
  table.Set(CMD_set_filter, SetFilter);
  table.Set(CMD_set_aspect_position_type, SetAspectPositionType);
  table.Set(CMD_sp_set_info_a, SpSetInfoA);
  table.Set(CMD_sp_set_info_b, SpSetInfoB);
  table.Set(CMD_sp_set_info_c, SpSetInfoC);
  table.Set(CMD_set_priority, SetPriority);
  table.Set(CMD_get_priority, GetPriority);
}
