// Group 0x03, images on layers: set, create, text, paint, clear, queued show,
// hide and draw, locks, the back-buffer copy and the questions about them.
// The picture changes at the next run.
#include <algorithm>
#include <cstring>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/data/graphic_data.h"
#include "program/graphics/display/display_queue.h"
#include "program/graphics/display/display_request.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/object/object_settings.h"
#include "program/graphics/object/sprite_load.h"

namespace {

// sp_set_ex uses the sprite's own position only when both x and y hold this value; in one of them
// alone it is a plain coordinate of 65535.
constexpr int32_t kOwnPosition = 0xFFFF;
// The lock shares its bit with kLayerNoScreenShake, so changing one changes the other.
constexpr uint32_t kLayerLocked = kLayerNoScreenShake;

// A new image on a layer from an operand: cleared first, loaded through
// graphic.dat; null after a failed load (0 for the command) or for no image
// (1). The object is allocated but not yet attached.
GraphicObject* LoadImage(GameContext* ctx, uint32_t file, int32_t layer, bool childOps, GraphImage* image,
                         int* result) {
  // The clear comes before the test for kNoImage, so that operand simply empties the layer. A load
  // that fails further down does not bring the old image back.
  GraphLayerReplaceClear(ctx, layer, childOps);
  *result = 1;
  if (file == kNoImage) return nullptr;
  GraphImageResolve(ctx, file, AdvLayerPriority(ctx, layer), image);
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, layer);
  o->hSprite = AdvSpriteLoadLocked(image->name, GraphScreenWidth(), GraphScreenHeight(), image->priority);
  // No layer holds the object yet, so this path must release it itself.
  if (!o->hSprite) {
    AdvGraphicRelease(o);
    *result = 0;
    return nullptr;
  }
  return o;
}

// The end of sp_set and sp_set_ex: settings from the sprite and the record,
// the layer holds the object, its show queued.
void Place(GameContext* ctx, GraphicObject* o, int32_t layer, uint32_t file, const GraphImage& image,
           uint32_t request) {
  // The sprite and the record's settings go onto the object first, then the layer takes it. The
  // queue entry carries the layer number rather than the sprite, so the object has to be attached
  // before the push.
  AdvGraphicTakeSprite(o, &image.record);
  GraphFileNoSet(o, file, image.key);
  AdvGraphicSetInfo(o, &image.record, kInfoAll);
  AdvLayerAttach(&ctx->layers[layer], o);
  AdvGraphicApply(o);
  AdvDisplayRequestPush(ctx, request, uint32_t(layer), 0, 0);
}

int SpSet(GameContext* ctx) {
  const uint32_t file = uint32_t(AdvArgPop(ctx));
  // All arguments are popped before the first return, so a refused call takes as many as a good
  // one. Declarators run left to right, which fixes the pop order.
  const int32_t layer = AdvArgPop(ctx), xStep = AdvArgPop(ctx), yType = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  GraphImage image;
  int result = 1;
  GraphicObject* o = LoadImage(ctx, file, layer, false, &image, &result);
  // Null covers both a failed load and kNoImage; result already holds the 0 or 1 that tells them
  // apart.
  if (!o) return result;
  int32_t x = 0, y = 0;
  float fx = 0, fy = 0;
  AdvLayerGridPos(o->hSprite, xStep, yType, &x, &y);
  AdvLayerGridPosF(o->hSprite, xStep, yType, &fx, &fy);
  const GraphicInfo& rec = image.record;
  // The record's offset is added to the integer and the float position alike, so the two stay in
  // step: a grid x of 100 with rec.x = -20 gives 80 in both.
  AdvGraphicBasePos(o, x + rec.x, y + rec.y, 0, fx + float(rec.x), fy + float(rec.y), 0);
  Place(ctx, o, layer, file, image, kDisplayShowSet);
  CommandTrace("sp_set  %s, %d, %d", image.key, layer, xStep);
  return 1;
}

int SpSetEx(GameContext* ctx) {
  const uint32_t file = uint32_t(AdvArgPop(ctx));
  const int32_t layer = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx), z = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  GraphImage image;
  int result = 1;
  GraphicObject* o = LoadImage(ctx, file, layer, true, &image, &result);
  if (!o) return result;
  const GraphicInfo& rec = image.record;
  // In this case z is not used and the depth is 0. The sprite's own position still gets the
  // record's offset.
  if (x == kOwnPosition && y == kOwnPosition) {
    SpriteInfo info{};
    Kuv().KuvSpriteGetInfo(o->hSprite, &info);
    AdvGraphicBasePos(o, int32_t(info.x) + rec.x, int32_t(info.y) + rec.y, 0, info.x + float(rec.x),
                      info.y + float(rec.y), 0);
  } else {
    AdvGraphicBasePos(o, x + rec.x, y + rec.y, z, float(x) + float(rec.x), float(y) + float(rec.y), float(z));
  }
  Place(ctx, o, layer, file, image, kDisplayShowSetEx);
  CommandTrace("sp_set_ex  %s, %d, %d, %d, %d", image.key, layer, x, y, z);
  return 1;
}

// Unlike LoadImage, this takes the name straight from the operand without graphic.dat, so no
// record shifts the position or the priority, and the script gives the size. The trace format is
// chosen at run time and must accept layer, name, x, y, w and h in that order.
int Create(GameContext* ctx, bool childOps, const char* trace) {
  const int32_t layer = AdvArgPop(ctx);
  const uint32_t file = uint32_t(AdvArgPop(ctx));
  const int32_t x = AdvArgPop(ctx), y = AdvArgPop(ctx), w = AdvArgPop(ctx), h = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  GraphLayerReplaceClear(ctx, layer, childOps);
  if (file == kNoImage) return 1;
  char name[33] = {};
  AdvGetFileName(ctx, name, file, 1);
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, layer);
  o->hSprite = AdvSpriteLoadLocked(name, w, h, AdvLayerPriority(ctx, layer));
  if (!o->hSprite) {
    AdvGraphicRelease(o);
    return 0;
  }
  GraphFileNoSet(o, file, name);
  AdvGraphicBasePos(o, x, y, 0);
  AdvLayerAttach(&ctx->layers[layer], o);
  CommandTrace(trace, layer, name, x, y, w, h);
  // The entry carries the sprite handle itself here, not the layer number that Place pushes.
  AdvDisplayRequestPush(ctx, kDisplaySpriteShow, o->hSprite, 1, 0);
  return 1;
}
int SpCreate(GameContext* ctx) { return Create(ctx, false, "sp_create %d, %s, %d, %d, %d, %d"); }
int SpCreateEx(GameContext* ctx) { return Create(ctx, true, "sp_create_ex %d, %s, %d, %d, %d, %d"); }

// Font type, effect, size and colours are read at the moment of the call, so the entry keeps the
// look the text was drawn with even if a later command changes the font.
LayerTextEntry TextEntry(const char* text, int32_t x, int32_t y) {
  KuvApi& kuv = Kuv();
  LayerTextEntry e{};
  e.kind = 1;
  e.fontType = kuv.KuvFontGetType();
  e.fontEffect = kuv.KuvFontGetEffect();
  e.fontSize = kuv.KuvFontGetFontSize();
  kuv.KuvFontGetColor(&e.colour, &e.secondColour);
  e.x = x;
  e.y = y;
  std::strncpy(e.text, text, kLayerTextSize);
  return e;
}

// Has three paths: an id above 127 draws on a pool object, a layer with an object gets the text
// drawn onto its sprite, and an empty layer gets a new sprite made from the text. Only the two
// layer paths record a text entry.
int SpText(GameContext* ctx) {
  const uint32_t id = uint32_t(AdvArgPop(ctx));
  const uint32_t operand = uint32_t(AdvArgPop(ctx));
  const int32_t x = AdvArgPop(ctx), y = AdvArgPop(ctx), z = AdvArgPop(ctx);
  // The text is read from byte 4 on, so the buffer has four bytes in front of it and one for the
  // terminator.
  char buffer[kLayerTextSize + 4 + 1] = {};
  AdvGetText(buffer, ctx, operand, kLayerTextSize);
  const char* text = buffer + 4;
  CommandTrace("sp_text  %d, %s, %d, %d, %d", int32_t(id), text, x, y, z);
  KuvApi& kuv = Kuv();
  const std::string failed = SJ("sp_text create error[%s]");
  // The id is unsigned, so a negative argument also lands here: -1 becomes 0xFFFFFFFF and goes to
  // GraphIdObject.
  if (id > 127) {
    GraphicObject* o = GraphIdObject(id);
    if (!o || !o->hSprite || !kuv.KuvSpriteCreateTextEx(o->hSprite, text, x, y, 0xFFFFFFFFu)) {
      CommandTraceTo(0, failed.c_str(), text);
      return 0;
    }
    return 1;
  }
  LayerRecord& r = ctx->layers[id];
  if (GraphicObject* o = AdvLayerObject(&r)) {
    // While skipping, the drawing is left out but the entry below is still recorded, so the
    // layer's text list stays complete. A failed drawing returns before anything is recorded.
    if (!GraphSkipping(ctx) && !kuv.KuvSpriteCreateTextEx(o->hSprite, text, x, y, 0xFFFFFFFFu)) {
      CommandTraceTo(0, failed.c_str(), text);
      return 0;
    }
    AdvLayerTexts(&r).push_back(TextEntry(text, x, y));
    return 1;
  }
  const int32_t layer = int32_t(id);
  const KuvHandle sprite =
      kuv.KuvSpriteCreateText(kuv.KuvRenderGetActive(), text, AdvLayerPriority(ctx, layer), 0xFFFFFFFFu);
  if (!sprite) {
    CommandTraceTo(0, failed.c_str(), text);
    return 0;
  }
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, layer);
  o->hSprite = sprite;
  AdvLayerAttach(&r, o);
  // On a new sprite x and y place the object, so the text itself lies at 0, 0. On an existing
  // object the same arguments are offsets inside its image.
  AdvLayerTexts(&r).push_back(TextEntry(text, 0, 0));
  // A restored layer is rebuilt as a transparent sprite of the saved size
  // with the text drawn again on it.
  std::strncpy(o->szFileName, "#00000000", sizeof o->szFileName - 1);
  // This bit makes GetFilename read szFileName instead of resolving lFileNo as an operand.
  o->lFileNo = kFileNameHeld;
  AdvGraphicBasePos(o, x, y, z);
  AdvGraphicTakeSprite(o, nullptr);
  AdvDisplayRequestPush(ctx, kDisplayShowText, uint32_t(layer), 0, 0);
  return 1;
}

int SpPaint(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  const uint32_t file = uint32_t(AdvArgPop(ctx));
  const int32_t x = AdvArgPop(ctx), y = AdvArgPop(ctx), w = AdvArgPop(ctx), h = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  GraphicObject* o = GraphLayerObject(ctx, layer);
  if (!o) return 1;
  // The colour stays 0 for kNoImage and for an empty name.
  uint32_t colour = 0;
  if (file != kNoImage) {
    char name[33] = {};
    AdvGetFileName(ctx, name, file, 1);
    if (name[0]) colour = AdvColourNameValue(name);
  }
  // Width and height become right and bottom edges: x = 10 with w = 100 gives right = 110. The
  // sums are formed in 64 bits before they are narrowed.
  const KuvRect rect{x, y, int32_t(int64_t(x) + w), int32_t(int64_t(y) + h)};
  // Only four zeros mean the whole sprite; a single nonzero value passes the rectangle.
  const bool part = x || y || w || h;
  Kuv().KuvSpritePaint(o->hSprite, part ? &rect : nullptr, colour);
  AdvLayerTextClear(&ctx->layers[layer]);
  CommandTrace("sp_paint %d, 0x%08X, %d, %d, %d, %d", layer, colour, x, y, w, h);
  return 1;
}

int SpCls(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  // -1 clears the layers that hold an object. Other negative numbers fail the range check below.
  if (layer == -1) {
    for (LayerRecord& r : ctx->layers)
      if (AdvLayerObject(&r)) AdvLayerClear(&r);
  } else {
    if (!GraphLayerOk(layer)) return 0;
    AdvLayerClear(&ctx->layers[layer]);
  }
  CommandTrace("sp_cls  %d", layer);
  return 1;
}

int SpClsEx(GameContext* ctx) {
  const int32_t first = AdvArgPop(ctx), count = AdvArgPop(ctx);
  if (!GraphLayerOk(first)) return 0;
  // The 64-bit sum cannot overflow, and the end is cut at the last layer: first = 120 with count =
  // 20 clears 120 to 127. A count of zero or less clears nothing and still returns 1.
  const int64_t end = std::min<int64_t>(int64_t(first) + count, kLayerCount);
  for (int64_t n = first; n < end; ++n) AdvLayerClear(&ctx->layers[n]);
  CommandTrace("sp_cls_ex  %d, %d", first, count);
  return 1;
}

int ShowHide(GameContext* ctx, uint32_t request, int flag, const char* trace) {
  const int32_t layer = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  // An empty layer queues nothing, yet the command returns 1.
  if (GraphicObject* o = GraphLayerObject(ctx, layer))
    AdvDisplayRequestPush(ctx, request, o->hSprite, uint32_t(flag), 0);
  CommandTrace(trace, layer);
  return 1;
}
int SpShow(GameContext* ctx) { return ShowHide(ctx, kDisplaySpriteShow, 1, "sp_show %d"); }
int SpHide(GameContext* ctx) { return ShowHide(ctx, kDisplaySpriteHide, 0, "sp_hide %d"); }

int SpDraw(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  GraphicObject* o = GraphLayerObject(ctx, layer);
  // An attached object can be without a sprite, because sp_copy_image and sp_cls_transition move
  // its handle into the layer's transitionSource.
  if (!o || !o->hSprite) {
    CommandTrace("sp_draw skip");
    return 1;
  }
  CommandTrace("sp_draw  %d", layer);
  AdvDisplayRequestPush(ctx, kDisplayShowDraw, uint32_t(layer), 0, 0);
  return 1;
}

int Lock(GameContext* ctx, bool on, const char* trace) {
  const int32_t layer = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  // On an empty layer the flag keeps its old state.
  if (GraphLayerObject(ctx, layer)) {
    uint32_t& flags = ctx->layers[layer].flags;
    flags = on ? flags | kLayerLocked : flags & ~kLayerLocked;
  }
  CommandTrace(trace, layer);
  return 1;
}
int SpLock(GameContext* ctx) { return Lock(ctx, true, "sp_lock %d"); }
int SpUnlock(GameContext* ctx) { return Lock(ctx, false, "sp_unlock %d"); }

int GetBackbuffer(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  GraphicObject* o = GraphLayerObject(ctx, layer);
  // The copy acts on the sprite at once instead of going through the display queue, and is left
  // out while skipping.
  if (o && !GraphSkipping(ctx)) Kuv().KuvSpriteBackBafferCopy(o->hSprite);
  CommandTrace("get_backbuffer %d", layer);
  return 1;
}

// Numbers below -128 give the range trace and leave the script's result untouched, while -128 to
// -1 set it to 0; both return 0. A layer counts as filled when it holds an object, even one
// without a sprite, but a pool id also needs a sprite.
int IsSp(GameContext* ctx) {
  const int32_t id = AdvArgPop(ctx);
  if (id < 0) {
    if (id < -128) {
      GraphLayerOk(id);
      return 0;
    }
    CommandTraceTo(0, "error paramater is_sp %d", id);
    AdvSetResult(ctx, 0);
    return 0;
  }
  int result = 0;
  if (id < kLayerCount) {
    result = GraphLayerObject(ctx, id) ? 1 : 0;
    CommandTrace("[%d]is_sp %d", result, id);
  } else {
    const GraphicObject* o = GraphIdObject(uint32_t(id));
    result = o && o->hSprite ? 1 : 0;
    CommandTrace("[%d]is_sp %x", result, id);
  }
  AdvSetResult(ctx, result);
  return 1;
}

int GetFilename(GameContext* ctx) {
  const uint32_t id = uint32_t(AdvArgPop(ctx));
  const uint32_t variable = uint32_t(AdvArgPop(ctx));
  const GraphicObject* o = GraphIdObject(id);
  if (!o) {
    AdvSetResult(ctx, -1);
    CommandTraceTo(0, "not image : get_filename %d", int32_t(id));
    return 1;
  }
  // The result is set before the variable is checked, so the script gets the file number even when
  // there is no slot to write the name to.
  AdvSetResult(ctx, int32_t(o->lFileNo));
  char* slot = CommandStringSlot(ctx, "get_filename", variable);
  if (!slot) return 1;
  char name[33] = {};
  // szFileName must not be larger than the 33-byte name, as the whole field is copied.
  if (o->lFileNo & kFileNameHeld)
    std::memcpy(name, o->szFileName, sizeof o->szFileName);
  else
    AdvGetFileName(ctx, name, o->lFileNo, 0);
  CommandStringStore(slot, name);
  return 1;
}

int SpSetValue(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), value = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  // The value belongs to the layer record, not to the object, so it can be set on an empty layer.
  ctx->layers[layer].value = value;
  return 1;
}

int SpGetValue(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  AdvSetResult(ctx, ctx->layers[layer].value);
  return 1;
}

}  // namespace

// The handlers have internal linkage, so code outside reaches them only through the entries made
// here.
void RegisterGraphImageCommands(CommandTable& table) {
  table.Set(CMD_sp_set, SpSet);
  table.Set(CMD_sp_set_ex, SpSetEx);
  table.Set(CMD_sp_create, SpCreate);
  table.Set(CMD_sp_create_ex, SpCreateEx);
  table.Set(CMD_sp_text, SpText);
  table.Set(CMD_sp_paint, SpPaint);
  table.Set(CMD_sp_cls, SpCls);
  table.Set(CMD_sp_cls_ex, SpClsEx);
  table.Set(CMD_sp_show, SpShow);
  table.Set(CMD_sp_hide, SpHide);
  table.Set(CMD_sp_draw, SpDraw);
  table.Set(CMD_sp_lock, SpLock);
  table.Set(CMD_sp_unlock, SpUnlock);
  table.Set(CMD_get_backbuffer, GetBackbuffer);
  table.Set(CMD_is_sp, IsSp);
  table.Set(CMD_get_filename, GetFilename);
  table.Set(CMD_sp_set_value, SpSetValue);
  table.Set(CMD_sp_get_value, SpGetValue);
}
