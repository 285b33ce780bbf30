// Group 0x03, questions about images (position, offset, scale, rotation,
// colour, rect, sizes, visibility), text sizes and text drawn into a layer.
#include <cstring>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/object/object_settings.h"

namespace {

// Answers script questions about images and text: a handler pops its arguments, finds the object
// by id or layer and gives the answer through AdvSetResult or by writing TempMemory. The getters
// built on Image answer -1 for an id without an object and still return 1, while sp_get_offset and
// sp_get_rect return 0. Scale, rotation and colour come from the object's own values; rect, size
// and visibility are read from the sprite. Arguments are popped before any early return, so a
// failed lookup leaves none behind on the stack. draw_text is the one command here that changes an
// image.
constexpr int kTextBytes = 4096;

// The object of an id, or null after result -1 and "not image : <name> %d".
const GraphicObject* Image(GameContext* ctx, int32_t id, const char* name) {
  const GraphicObject* o = GraphIdObject(uint32_t(id));
  if (!o) {
    AdvSetResult(ctx, -1);
    CommandTraceTo(0, "not image : %s %d", name, id);
  }
  return o;
}

int SpGetOffset(GameContext* ctx) {
  const int32_t id = AdvArgPop(ctx), n = AdvArgPop(ctx);
  int32_t* out = GraphTempMemory(ctx, n, 2);
  if (!out) return 0;
  // Cleared before the lookup, so an id without an object leaves 0, 0 in TempMemory instead of old
  // values.
  out[0] = out[1] = 0;
  const GraphicObject* o = GraphIdObject(uint32_t(id));
  if (!o) return 0;
  // keptPos is the pair that sp_set_offset stores; the base position is not added.
  out[0] = o->s.keptPos[0];
  out[1] = o->s.keptPos[1];
  return 1;
}

int SpGetPos(GameContext* ctx) {
  const int32_t id = AdvArgPop(ctx);
  // Braces fix the order of the pops from left to right: the indexes for x, y and z.
  const int32_t at[3] = {AdvArgPop(ctx), AdvArgPop(ctx), AdvArgPop(ctx)};
  // Every index must lie inside TempMemory (-1 skips its value).
  for (int32_t n : at)
    if (n != -1 && !GraphTempMemory(ctx, n, 1)) return 0;
  const GraphicObject* o = GraphIdObject(uint32_t(id));
  // Without an object the script's variables keep their old values.
  if (!o) return 1;
  int32_t value[3] = {0, 0, AdvGraphicPosZ(o)};
  AdvGraphicPosNoShake(o, &value[0], &value[1]);
  // Written in the order x, y, z, so with a repeated index the later value stays: indexes 5, 5, -1
  // leave y in 5.
  for (int k = 0; k < 3; ++k)
    if (at[k] != -1) ctx->vars.tempMemory[at[k]] = value[k];
  return 1;
}

int Scale(GameContext* ctx, int axis, const char* name) {
  const int32_t id = AdvArgPop(ctx);
  const GraphicObject* o = Image(ctx, id, name);
  if (!o) return 1;
  const float s = axis == 0 ? AdvGraphicScaleX(o) : AdvGraphicScaleY(o);
  // 0.005 rounds a scale of 1.4999... up to 150.
  const double percent = (double(s) + 0.005) * 100.0;
  // The range is tested before the cast, because converting a double outside int32 is undefined;
  // NaN fails both comparisons and gives 0. A scale of 1.5 becomes 150.5 and is cut to 150.
  AdvSetResult(ctx, percent > -2147483648.0 && percent < 2147483648.0 ? int32_t(percent) : 0);
  return 1;
}
int SpGetScale(GameContext* ctx) { return Scale(ctx, 0, "sp_get_scale"); }
int SpGetScaleX(GameContext* ctx) { return Scale(ctx, 0, "sp_get_scale_x"); }
int SpGetScaleY(GameContext* ctx) { return Scale(ctx, 1, "sp_get_scale_y"); }

int SpGetRotate(GameContext* ctx) {
  const int32_t id = AdvArgPop(ctx), axis = AdvArgPop(ctx);
  const GraphicObject* o = Image(ctx, id, "sp_get_rotate");
  if (!o) return 1;
  // Tested before axis is used as an index into rot, keptRot and kTraces. Any other axis is
  // answered with the id itself.
  if (axis < 0 || axis > 2) {
    AdvSetResult(ctx, id);
    return 1;
  }
  // The angle is base plus kept part, so 350 and 20 give 370 with no reduction to one turn. The
  // unsigned sum wraps where a signed one would be undefined.
  const int32_t value = int32_t(uint32_t(o->s.rot[axis]) + uint32_t(o->s.keptRot[axis]));
  AdvSetResult(ctx, value);
  static const char* const kTraces[3] = {"sp_get_rotate [x] %d, %d", "sp_get_rotate [y] %d, %d",
                                         "sp_get_rotate [z] %d, %d"};
  CommandTrace(kTraces[axis], id, value);
  return 1;
}

int SpGetColor(GameContext* ctx) {
  const int32_t id = AdvArgPop(ctx);
  const GraphicObject* o = Image(ctx, id, "sp_get_color");
  if (!o) return 1;
  // Without the alpha byte the answer is never negative, so it cannot be confused with the -1 of a
  // missing object.
  const uint32_t colour = AdvGraphicBaseColour(o) & 0xFFFFFFu;
  AdvSetResult(ctx, int32_t(colour));
  CommandTrace("[0x%08X]sp_get_color %d", colour, id);
  return 1;
}

int SpGetAlpha(GameContext* ctx) {
  const int32_t id = AdvArgPop(ctx);
  const GraphicObject* o = Image(ctx, id, "sp_get_alpha");
  if (!o) return 1;
  // Alpha is the top byte: 0x40FF0000 gives 64.
  const int32_t alpha = int32_t(AdvGraphicBaseColour(o) >> 24);
  AdvSetResult(ctx, alpha);
  CommandTrace("sp_get_alpha %d, %d", id, alpha);
  return 1;
}

int SpGetRect(GameContext* ctx) {
  const int32_t id = AdvArgPop(ctx), n = AdvArgPop(ctx);
  int32_t* out = GraphTempMemory(ctx, n, 4);
  const GraphicObject* o = GraphIdObject(uint32_t(id));
  // Either failure returns 0 before anything is stored, unlike sp_get_offset, which clears its
  // outputs first.
  if (!out || !o) return 0;
  KuvRect rect{};
  // Asks the sprite, not o->s.rect, which is where sp_set_rect puts its value.
  Kuv().KuvSpriteGetRect(o->hSprite, &rect);
  out[0] = rect.left;
  out[1] = rect.top;
  out[2] = rect.right;
  out[3] = rect.bottom;
  CommandTrace("sp_get_rect  %d, %d => %d, %d, %d, %d", id, n, rect.left, rect.top, rect.right, rect.bottom);
  return 1;
}

// Cell size of the object's sprite; -1 for an invalid id or no sprite.
int Size(GameContext* ctx, bool height) {
  const int32_t id = AdvArgPop(ctx);
  const GraphicObject* o = GraphIdObject(uint32_t(id));
  SpriteInfo info{};
  // The order matters: the object is tested before its handle is read, and the handle before the
  // sprite is asked.
  if (!o || !o->hSprite || !Kuv().KuvSpriteGetInfo(o->hSprite, &info)) {
    AdvSetResult(ctx, -1);
    return 1;
  }
  AdvSetResult(ctx, height ? info.cellHeight : info.cellWidth);
  return 1;
}
int SpGetWidth(GameContext* ctx) { return Size(ctx, false); }
int SpGetHeight(GameContext* ctx) { return Size(ctx, true); }

int SpGetShow(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  // Stays 0 for an empty layer or a failed info call, so both count as not visible.
  int32_t visible = 0;
  if (const GraphicObject* o = GraphLayerObject(ctx, layer)) {
    SpriteInfo info{};
    if (Kuv().KuvSpriteGetInfo(o->hSprite, &info)) visible = int32_t(info.visible);
  }
  AdvSetResult(ctx, visible);
  CommandTrace("sp_get_show %d => %d", layer, visible);
  return 1;
}

std::string Text(GameContext* ctx, uint32_t operand) { return CommandText(ctx, operand, kTextBytes); }

int SpTextGetSize(GameContext* ctx) {
  const std::string text = Text(ctx, uint32_t(AdvArgPop(ctx)));
  int size[2] = {0, 0};
  Kuv().KuvFontGetSize(text.c_str(), size);
  const uint32_t w = uint32_t(size[0]), h = uint32_t(size[1]);
  // Height goes in the upper 16 bits and width in the lower; the halves do not overlap, so the xor
  // joins them. A text of 320 by 24 gives 0x00180140. A width above 65535 loses its upper bits.
  const uint32_t result = (h << 16) ^ (w & 0xFFFFu);
  AdvSetResult(ctx, int32_t(result));
  CommandTrace("sp_text_get_size  %s, (w=%d [%08X], h=%d [%08X]) / ret=&H%08X", text.c_str(), int32_t(w), w, int32_t(h),
               h, result);
  return 1;
}

int DrawText(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  const std::string text = Text(ctx, uint32_t(AdvArgPop(ctx)));
  int32_t x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  // Used for the trace alone, but it has to be popped with the rest.
  const int32_t fifth = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  const GraphicObject* o = GraphLayerObject(ctx, layer);
  if (!o) return 1;
  KuvApi& kuv = Kuv();
  KuvRect rect{};
  // Saved here and put back after drawing, so the text does not leave the sprite with another
  // source rect.
  kuv.KuvSpriteGetRect(o->hSprite, &rect);
  SpriteInfo info{};
  kuv.KuvSpriteGetInfo(o->hSprite, &info);
  const int fontSize = kuv.KuvFontGetFontSize();
  // The hook gets x and y by address and can move the pen; a zero return selects the plain drawing
  // below.
  if (!AdvEngineHooks().text.draw(ctx, o->hSprite, text.c_str(), &x, &y, info.imageWidth, info.imageHeight, fontSize,
                                  0)) {
    // Without the message window's tag drawing: the plain text in the
    // platform font, the pen moved past it.
    int size[2] = {0, 0};
    kuv.KuvSpriteCreateTextEx(o->hSprite, text.c_str(), x, y, 0xFFFFFFFFu);
    kuv.KuvFontGetSize(text.c_str(), size);
    // Added in 64 bits, since a signed int sum could overflow. The trace below therefore shows the
    // pen after the text, not the start position.
    x = int32_t(int64_t(x) + size[0]);
  }
  kuv.KuvSpriteSetRect(o->hSprite, &rect);
  CommandTrace("draw_text  %d, %s, %d, %d, %d", layer, text.c_str(), x, y, fifth);
  return 1;
}

// Has no effect beyond taking its two arguments off the stack.
int SpNop2(GameContext* ctx) {
  AdvArgPop(ctx);
  AdvArgPop(ctx);
  return 1;
}

}  // namespace

void RegisterGraphQueryCommands(CommandTable& table) {
  table.Set(CMD_sp_get_offset, SpGetOffset);
  table.Set(CMD_sp_get_pos, SpGetPos);
  table.Set(CMD_sp_get_scale, SpGetScale);
  table.Set(CMD_sp_get_scale_x, SpGetScaleX);
  table.Set(CMD_sp_get_scale_y, SpGetScaleY);
  table.Set(CMD_sp_get_rotate, SpGetRotate);
  table.Set(CMD_sp_get_color, SpGetColor);
  table.Set(CMD_sp_get_alpha, SpGetAlpha);
  table.Set(CMD_sp_get_rect, SpGetRect);
  table.Set(CMD_sp_get_width, SpGetWidth);
  table.Set(CMD_sp_get_height, SpGetHeight);
  table.Set(CMD_sp_get_show, SpGetShow);
  table.Set(CMD_sp_text_get_size, SpTextGetSize);
  table.Set(CMD_draw_text, DrawText);
  table.Set(CMD_sp_nop2, SpNop2);
}
