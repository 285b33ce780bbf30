/*
 * Connects the graphics module to the engine by filling the graphic, display, history and layer
 * hooks and by registering the command groups. The engine then reaches layers and sprites through
 * these function pointers; small adapters drop or fill in arguments where a module function has a
 * different signature. Layer numbers from outside pass through Layer, which turns one out of range
 * into null. The movie entries of the shared later table are set here too, and the effect module
 * adds its own hooks and commands last.
 */
#include "program/graphics/hooks/graphic_hooks.h"

#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/data/graphic_data.h"
#include "program/graphics/display/display_queue.h"
#include "program/graphics/display/display_request.h"
#include "program/graphics/effect/effect_module.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/object/object_settings.h"
#include "program/graphics/object/sprite_load.h"
#include "program/kuvapi/kuv_api.h"

void RegisterGraphImageCommands(CommandTable& table);
void RegisterGraphLoadCommands(CommandTable& table);
void RegisterGraphTransformCommands(CommandTable& table);
void RegisterGraphQueryCommands(CommandTable& table);
void RegisterRunCommands(CommandTable& table);
void RegisterMovieCommands(CommandTable& table);
void RegisterGraphLayerCommands(CommandTable& table);
void RegisterGraphPixelCommands(CommandTable& table);
void RegisterGraphMemoryCommands(CommandTable& table);

namespace {

constexpr uint32_t kChildStretch = 8;

// The main init's step: the module from its start (pool, live list, texts,
// the rotation mode of the device), then graphic.dat.
void DataLoad(GameContext* ctx) {
  AdvGraphicModuleInit(ctx, Kuv().Kuv3DIs() != 0);
  AdvLayerModuleInit();
  AdvGraphicInfoLoad();
}

LayerRecord* Layer(GameContext* ctx, int32_t n) { return n >= 0 && n < kLayerCount ? &ctx->layers[n] : nullptr; }

// Returns 0 for a layer without an object, which ChildStretch takes as nothing to copy.
KuvHandle ObjectSprite(GameContext* ctx, int32_t layer) {
  const GraphicObject* o = AdvLayerObject(Layer(ctx, layer));
  return o ? o->hSprite : 0;
}

// A new object on the layer holding a sprite made by the caller.
int ObjectCreate(GameContext* ctx, int32_t layer, KuvHandle sprite, int32_t x, int32_t y, int second) {
  LayerRecord* r = Layer(ctx, layer);
  // Tested before the allocation, so a bad layer or an empty sprite leaves no object behind and
  // the sprite with the caller.
  if (!r || !sprite) return 0;
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, layer);
  o->hSprite = sprite;
  o->s.pos[0] = x;
  o->s.pos[1] = y;
  // A non-zero second writes the position to the float pair as well.
  if (second) {
    o->s.fpos[0] = float(x);
    o->s.fpos[1] = float(y);
  }
  // The object is attached only once its sprite and position are set.
  AdvLayerAttach(r, o);
  return 1;
}

// The first child operation of the destination repeats the copy when the
// layer is rebuilt.
void StretchRecord(GameContext* ctx, int32_t dst, int32_t src, int32_t mode) {
  LayerRecord* r = Layer(ctx, dst);
  if (!r) return;
  r->flags |= kLayerChildren;
  LayerChildOp& op = r->childOps[0];
  // The link bit belongs to the existing operation and must outlive the reset of the other fields,
  // so it is saved and merged into the new mode.
  const uint32_t link = op.mode & kChildLinkBit;
  op = LayerChildOp{};
  op.mode = link | kChildStretch;
  op.source = src;
  op.params[0] = dst;
  op.params[1] = mode;
}

void ChildStretch(GameContext* ctx, int32_t dst, int32_t src, int32_t mode) {
  // Each layer is checked, the bad one named.
  if (!GraphLayerOk(dst) || !GraphLayerOk(src)) return;
  // Both sprites are looked up at the time of the copy, and it takes place only when both layers
  // have one.
  const StretchImageRecord stretch{ObjectSprite(ctx, dst), ObjectSprite(ctx, src), mode};
  if (stretch.destination && stretch.source) Kuv().StretchImage(&stretch);
}

}  // namespace

void AdvGraphicCommandsRegister(CommandTable& table) {
  RegisterGraphImageCommands(table);
  RegisterGraphLoadCommands(table);
  RegisterGraphTransformCommands(table);
  RegisterGraphQueryCommands(table);
  RegisterRunCommands(table);
  RegisterMovieCommands(table);
  RegisterGraphLayerCommands(table);
  RegisterGraphPixelCommands(table);
  RegisterGraphMemoryCommands(table);
  AdvEffectCommandsRegister(table);
}

void AdvGraphicHooksInstall(EngineHooks& hooks) {
  GraphicHooks& g = hooks.graphic;
  g.dataLoad = DataLoad;
  g.dataRelease = [](GameContext*) { AdvGraphicInfoFree(); };
  g.clearFrameChannels = [](GameContext*) { AdvGraphicClearFrameChannels(); };
  g.update = AdvGraphicUpdate;
  g.applyAll = [](GameContext*) { AdvGraphicApplyAll(); };
  g.reset = AdvGraphicReset;
  // Loads through the locked variant whatever the scheduler's phase, with priority 0.
  g.spriteLoad = [](GameContext*, const char* name, int w, int h) { return AdvSpriteLoadLocked(name, w, h, 0); };

  hooks.display.queueRun = [](GameContext* ctx) { AdvDisplayQueueRun(ctx); };
  hooks.display.requestPush = [](GameContext* ctx, uint32_t code, int32_t layer) {
    AdvDisplayRequestPush(ctx, code, uint32_t(layer), 0, 0);
  };
  hooks.history.skipCover = AdvHistorySkipCover;

  LayerHooks& l = hooks.layer;
  l.objectSprite = ObjectSprite;
  l.objectCreate = ObjectCreate;
  // Gives the layer's priority relative to 4999, so 5009 becomes 10.
  l.priorityBase = [](GameContext* ctx, int32_t layer) { return AdvLayerPriority(ctx, layer) - 4999; };
  l.stretchRecord = StretchRecord;
  l.childStretch = ChildStretch;
  // Movie sprites are the platform's.
  GraphicLaterEntries& later = AdvGraphicLater();
  // These assignments replace the entries that do nothing by default; calling AdvGraphicLaterReset
  // afterwards would undo them.
  later.movieLoad = [](KuvHandle list, const char* name, int priority) {
    return Kuv().KuvMSpriteLoad(list, name, priority);
  };
  later.movieInfoCreate = [](const char* name, int width, int height, int priority) {
    return Kuv().KuvMSpriteInfoCreate(name, width, height, priority);
  };
  later.moviePlay = [](KuvHandle sprite, int loop) { Kuv().KuvMSpritePlay(sprite, loop); };
  AdvEffectHooksInstall(hooks);
}
