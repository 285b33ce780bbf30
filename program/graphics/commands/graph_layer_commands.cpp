// Group 0x03, what belongs to a layer rather than to its image: cross-fades
// from one image to another or out of view, face images on the layers of the
// face slots, .ani programs on layer objects, child layers that follow a
// parent, and layer shakes. Fades and faces show at the next run; links and
// shakes act in the next frame's layer update.
#include <cstring>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/data/graphic_data.h"
#include "program/graphics/display/display_queue.h"
#include "program/graphics/display/display_request.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/object/object_settings.h"
#include "program/graphics/object/sprite_load.h"

namespace {

// The transition kind of each index.
constexpr int32_t kTransitionKinds[3] = {0, 1, 0};
// If either face coordinate holds this value, the sprite's own position is used for both axes.
constexpr int32_t kAnchorOwn = -1;

// The range trace for a slot or index the table has no entry for; 0.
int Refuse(int32_t n) {
  CommandTraceTo(0, SJ("graph error : 範囲外の値を指定しています。no = %d").c_str(), n);
  return 0;
}
// Differences wrap as unsigned 32-bit values.
int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
// The unsigned detour avoids signed overflow, which is undefined: 2147483647 plus 1 becomes
// -2147483648.
int32_t Plus(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The bounds must match the three entries of kTransitionKinds, which callers index without a
// further check.
bool IndexOk(int32_t index) { return index >= 0 && index <= 2; }
bool SlotOk(int32_t slot) { return slot >= 0 && slot < kFaceSlotCount; }

// Nothing fades while skipping or with effects off.
bool NoFade(GameContext* ctx) { return AdvSkipIs(ctx) != 0 || !AdvEngineHooks().platform.effectEnableIs(); }

// The layer's transition handle, made on first use; false after the trace.
bool Handle(LayerRecord& r, const char* trace) {
  // The handle stays on the record, so later transitions of the layer use it again.
  if (r.transitionHandle) return true;
  r.transitionHandle = Kuv().KuvSpriteCreateTransitionHandle();
  if (r.transitionHandle) return true;
  CommandTraceTo(0, trace);
  return false;
}

void AnimUnload(GraphicObject* o) {
  if (o->dwAnimeNo) AdvGraphicLater().animUnload(o->dwAnimeNo);
  // Zeroing the number makes a second call do nothing.
  o->dwAnimeNo = 0;
}

// Loads the new image, hands its sprite to the layer's object and keeps the old sprite as
// transitionSource, so both exist for the fade. The object itself stays attached, and its settings
// carry over except where the new image or its record replaces them.
int SpSetTransition(GameContext* ctx) {
  const uint32_t file = uint32_t(AdvArgPop(ctx));
  const int32_t layer = AdvArgPop(ctx), index = AdvArgPop(ctx), parameter = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  if (!IndexOk(index)) return Refuse(index);
  LayerRecord& r = ctx->layers[layer];
  r.movieLoop = 0;
  // Masking with kChildLinkBit ends other child operations but keeps the links. This and the
  // movieLoop reset come before the test for kNoImage, so they happen even when no image is given.
  for (LayerChildOp& op : r.childOps) op.mode &= kChildLinkBit;
  if (file == kNoImage) return 1;
  GraphicObject* o = AdvLayerObject(&r);
  if (!o) {
    CommandTraceTo(0, "sprite transition error : no image [%d]", layer);
    return 0;
  }
  KuvApi& kuv = Kuv();
  const KuvHandle old = o->hSprite;
  SpriteInfo oldInfo{};
  kuv.KuvSpriteGetInfo(old, &oldInfo);
  GraphImage image;
  // The base priority is that of the sprite on the object now, not the layer's default.
  GraphImageResolve(ctx, file, oldInfo.priority, &image);
  CommandTrace("sp_set_transition  %s, %d, %d, %d", image.key, layer, index, parameter);
  if (!r.transitionHandle) {
    r.transitionHandle = kuv.KuvSpriteCreateTransitionHandle();
    if (!r.transitionHandle) {
      CommandTraceTo(0, "sprite create transition handle error [%s]", image.name);
      return 0;
    }
  }
  // An earlier transition is cancelled before its source, kind and parameter are overwritten.
  AdvLayerTransitionCancel(&r);
  r.transitionPending = 1;
  r.transitionSource = old;
  r.transitionKind = kTransitionKinds[index];
  r.transitionParameter = parameter;

  const KuvHandle sprite = AdvSpriteLoadLocked(image.name, GraphScreenWidth(), GraphScreenHeight(), image.priority);
  if (!sprite) {
    // The old image stays the object's, on screen and owned.
    r.transitionPending = 0;
    r.transitionSource = 0;
    return 0;
  }
  // From here the object holds the new sprite and transitionSource the old one, so each handle has
  // a single holder.
  o->hSprite = sprite;
  r.transitionTarget = sprite;
  GraphFileNoSet(o, file, image.key);
  kuv.KuvSpriteSetRenderMode(sprite, oldInfo.renderMode);
  KuvRect oldRect{}, newRect{};
  kuv.KuvSpriteGetRect(old, &oldRect);
  kuv.KuvSpriteGetRect(sprite, &newRect);
  // A rectangle that is switched on was set for the old image, so it becomes the full rectangle of
  // the new one.
  if (o->s.rectOn) o->s.rect = newRect;
  // The new image centred on the old one.
  const int32_t dx = (newRect.right - oldRect.right) >> 1;
  // A height going from 400 to 600 gives dy = 100, and a y of 200 becomes 100 below. The shift
  // rounds down, so a difference of -3 gives -2.
  const int32_t dy = ((newRect.bottom - newRect.top) - (oldRect.bottom - oldRect.top)) >> 1;
  o->s.pos[0] = Sub(o->s.pos[0], dx);
  o->s.fpos[0] -= float(dx);
  o->s.pos[1] = Sub(o->s.pos[1], dy);
  o->s.fpos[1] -= float(dy);
  AdvGraphicApply(o);
  // An object that already has an .ani program keeps it; only one without takes the program named
  // in the record.
  AdvGraphicSetInfo(o, &image.record, o->dwAnimeNo ? kInfoAll & ~kInfoAnime : kInfoAll);
  if (NoFade(ctx)) {
    // The queue entry takes over the old handle, so the layer forgets it right after.
    AdvDisplayRequestPush(ctx, kDisplaySpriteRelease, old, 0, 0);
    r.transitionSource = 0;
    r.transitionPending = 0;
    r.transitionMode = 0;
    AdvDisplayRequestPush(ctx, kDisplayShowSet, uint32_t(layer), 0, 0);
  } else {
    // Mode 2 marks a fade to a new image, mode 1 a fade out of view and 0 no transition.
    r.transitionMode = 2;
    AdvDisplayRequestPush(ctx, kDisplayChangeTransition, uint32_t(layer), 0, 0);
  }
  return 1;
}

int SpClsTransition(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), index = AdvArgPop(ctx), parameter = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  if (!IndexOk(index)) return Refuse(index);
  LayerRecord& r = ctx->layers[layer];
  GraphicObject* o = AdvLayerObject(&r);
  // A fade-out in progress has already taken the object's sprite, so starting again would put 0 in
  // transitionSource and lose the handle.
  if (!o || r.transitionMode == 1) return 1;
  if (NoFade(ctx)) {
    AdvLayerClear(&r);
  } else {
    // The handle is made before anything is cancelled, so a failure leaves the layer's transition
    // state as it was.
    if (!Handle(r, "sprite create transition handle error [cls]")) return 0;
    AdvLayerTransitionCancel(&r);
    r.transitionMode = 1;
    r.transitionPending = 1;
    r.transitionTarget = 0;
    r.transitionSource = o->hSprite;
    r.transitionKind = kTransitionKinds[index];
    r.transitionParameter = parameter;
    // The sprite moves to transitionSource and is not shared. The object stays attached without
    // one.
    o->hSprite = 0;
    AdvDisplayRequestPush(ctx, kDisplayClearTransition, uint32_t(layer), 0, 0);
  }
  CommandTrace("sp_cls_transition  %d, %d, %d", layer, index, parameter);
  return 1;
}

// First half of a pair with sp_transition. It sets the current sprite aside as transitionSource
// and marks the layer pending; a following sp_set or sp_create then goes through
// GraphLayerReplaceClear, which sees the mark and drops only the old object. sp_transition finally
// fades from the kept sprite to the new one.
int SpCopyImage(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  LayerRecord& r = ctx->layers[layer];
  AdvLayerTransitionCancel(&r);
  GraphicObject* o = AdvLayerObject(&r);
  r.transitionPending = 1;
  // An empty layer gives 0, which sp_transition accepts as having no source.
  r.transitionSource = o ? o->hSprite : 0;
  // With the handle gone from the object, releasing that object later cannot reach the kept
  // sprite.
  if (o) o->hSprite = 0;
  CommandTrace("sp_copy_image %d", layer);
  return 1;
}

int SpTransition(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), index = AdvArgPop(ctx), parameter = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  if (!IndexOk(index)) return Refuse(index);
  LayerRecord& r = ctx->layers[layer];
  if (!Handle(r, "sprite create transition handle error")) return 0;
  GraphicObject* o = AdvLayerObject(&r);
  if (!o) return 1;
  // The target is whatever sprite the object holds now, normally one placed since sp_copy_image.
  r.transitionTarget = o->hSprite;
  r.transitionParameter = parameter;
  r.transitionKind = kTransitionKinds[index];
  if (NoFade(ctx)) {
    KuvApi& kuv = Kuv();
    // Here the source is released at once, not through the queue as in SpSetTransition.
    if (r.transitionSource) kuv.KuvSpriteRelease(kuv.KuvRenderGetActive(), r.transitionSource);
    r.transitionSource = 0;
    r.transitionPending = 0;
    r.transitionMode = 0;
    AdvDisplayRequestPush(ctx, kDisplayShowSet, uint32_t(layer), 0, 0);
    CommandTrace("[skip]sp_transition %d, %d, %d", layer, index, parameter);
  } else {
    r.transitionMode = 2;
    AdvDisplayRequestPush(ctx, kDisplayChangeTransition, uint32_t(layer), 0, 0);
    CommandTrace("sp_transition %d, %d, %d", layer, index, parameter);
  }
  return 1;
}

int FaceInit(GameContext* ctx) {
  const int32_t slot = AdvArgPop(ctx), layer = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx),
                steps = AdvArgPop(ctx);
  if (!SlotOk(slot)) return Refuse(slot);
  // The offset is stored negated and FaceSet subtracts it, so steps = 2 ends up adding 2 *
  // kInfoPriorityStep to the layer's priority. The layer number is stored unchecked; FaceSet and
  // FaceCls test it when they use it.
  ctx->faces[slot] = FaceSlot{layer, int32_t(int64_t(-kInfoPriorityStep) * steps), x, y};
  CommandTrace("face_init  %d, %d, %d, %d, %d", slot, layer, x, y, steps);
  return 1;
}

int FaceSet(GameContext* ctx) {
  const uint32_t file = uint32_t(AdvArgPop(ctx));
  const int32_t slot = AdvArgPop(ctx), dx = AdvArgPop(ctx), dy = AdvArgPop(ctx);
  if (!SlotOk(slot)) return Refuse(slot);
  const FaceSlot face = ctx->faces[slot];
  const int32_t layer = face.layer;
  if (!GraphLayerOk(layer)) return 0;
  // This is the plain clear, not GraphLayerReplaceClear, and it comes before the test for
  // kNoImage, so that operand just removes the face.
  AdvLayerClear(&ctx->layers[layer]);
  if (file == kNoImage) return 1;
  GraphImage image;
  GraphImageResolve(ctx, file, int32_t(int64_t(AdvLayerPriority(ctx, layer)) - face.priorityOffset), &image);
  CommandTrace("face_set  %s, %d, %d, %d", image.key, slot, dx, dy);
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, layer);
  o->hSprite = AdvSpriteLoadLocked(image.name, GraphScreenWidth(), GraphScreenHeight(), image.priority);
  if (!o->hSprite) {
    AdvGraphicRelease(o);
    return 0;
  }
  SpriteInfo info{};
  Kuv().KuvSpriteGetInfo(o->hSprite, &info);
  int32_t x = int32_t(info.x), y = int32_t(info.y);
  float fx = info.x, fy = info.y;
  if (face.x != kAnchorOwn && face.y != kAnchorOwn) {
    // The image hangs from the anchor by its bottom centre.
    x = Sub(face.x, info.cellWidth / 2);
    // A cell of 300 by 600 anchored at 640, 720 gets its top left corner at 490, 120.
    y = Sub(face.y, info.cellHeight);
    fx = float(x);
    fy = float(y);
  }
  AdvGraphicBasePos(o, Plus(x, dx), Plus(y, dy), 0, fx + float(dx), fy + float(dy), 0);
  const GraphicInfo& rec = image.record;
  // The record's offset goes into the kept position here, whereas SpSet and SpSetEx add it to the
  // base position.
  o->s.keptPos[0] = rec.x;
  o->s.keptPos[1] = rec.y;
  o->s.keptFpos[0] = float(rec.x);
  o->s.keptFpos[1] = float(rec.y);
  AdvGraphicTakeSprite(o, &rec);
  GraphFileNoSet(o, file, image.key);
  AdvGraphicSetInfo(o, &rec, kInfoAll);
  AdvLayerAttach(&ctx->layers[layer], o);
  AdvGraphicApply(o);
  AdvDisplayRequestPush(ctx, kDisplayShowFace, uint32_t(layer), 0, 0);
  return 1;
}

int FaceCls(GameContext* ctx) {
  const int32_t slot = AdvArgPop(ctx);
  if (!SlotOk(slot)) return Refuse(slot);
  const int32_t layer = ctx->faces[slot].layer;
  // A slot may hold a number outside the layers, which is skipped without a trace. The slot keeps
  // its layer and anchor, so face_set works again without another face_init.
  if (layer >= 0 && layer < kLayerCount) AdvLayerRelease(&ctx->layers[layer]);
  CommandTrace("face_cls  %d", slot);
  return 1;
}

// Binds a program to the layer's object; start 0 starts it now, else at run.
void SetAnime(GameContext* ctx, GraphicObject* o, const std::string& name, int32_t start) {
  // The old program is unloaded first, because binding the new one replaces dwAnimeNo.
  AnimUnload(o);
  // Works on a copy of the object's record with only the program name and its flag changed. The
  // name is cut to leave a terminating zero, and kInfoAnime limits what is applied to the program.
  GraphicInfo record = o->info;
  record.flags |= kInfoAnime;
  std::memset(record.anime, 0, sizeof record.anime);
  std::memcpy(record.anime, name.data(), std::min(name.size(), sizeof record.anime - 1));
  AdvGraphicSetInfo(o, &record, kInfoAnime);
  if (start)
    AdvDisplayRequestPush(ctx, kDisplayAnimStart, uint32_t(o->dwAnimeNo), 0, 0);
  else
    AdvAnimStart(o->dwAnimeNo);
}

int SpSetAnime(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  const uint32_t file = uint32_t(AdvArgPop(ctx));
  const int32_t start = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  GraphicObject* o = AdvLayerObject(&ctx->layers[layer]);
  if (!o) {
    CommandTraceTo(0, "not image : sp_set_anime %d", layer);
    return 1;
  }
  const std::string name = CommandFileName(ctx, file);
  SetAnime(ctx, o, name, start);
  CommandTrace("sp_set_anime  %d, %s, %d", layer, name.c_str(), start);
  return 1;
}

int SpSetAnimeEx(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  const uint32_t file = uint32_t(AdvArgPop(ctx));
  const int32_t start = AdvArgPop(ctx);
  // Eight further arguments are popped and dropped, so that none is left for the next command to
  // take.
  for (int i = 0; i < 8; ++i) AdvArgPop(ctx);
  if (layer < 0 || layer >= kLayerCount) {
    CommandTraceTo(0, "illegal layer : sp_set_anime_ex %d", layer);
    return 0;
  }
  GraphicObject* o = AdvLayerObject(&ctx->layers[layer]);
  if (!o) {
    CommandTraceTo(0, "not image : sp_set_anime_ex %d", layer);
    return 1;
  }
  const std::string name = CommandFileName(ctx, file);
  SetAnime(ctx, o, name, start);
  CommandTrace("sp_set_anime_ex  %d, %s, %d, ...", layer, name.c_str(), start);
  return 1;
}

int SpAnimeClear(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  if (GraphicObject* o = AdvLayerObject(&ctx->layers[layer])) AnimUnload(o);
  CommandTrace("sp_anime_clear %d", layer);
  return 1;
}

int SpSetChild(GameContext* ctx) {
  const int32_t parent = AdvArgPop(ctx), child = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx),
                slot = AdvArgPop(ctx);
  if (!GraphLayerOk(parent)) return 0;
  if (child < -1 || child >= kLayerCount) return Refuse(child);
  if (slot < 0 || slot >= kLayerChildOpCount) return Refuse(slot);
  LayerRecord& r = ctx->layers[parent];
  GraphicObject* p = AdvLayerObject(&r);
  if (!p) return 1;
  CommandTrace("sp_set_child %d, %d, %d, %d, %d", parent, child, x, y, slot);
  LayerChildOp& op = r.childOps[slot];
  // -1 empties the slot, including any other operation in it. The parent loses kLayerChildren only
  // when no slot has a mode left.
  if (child == -1) {
    op.mode = 0;
    op.source = -1;
    bool any = false;
    for (const LayerChildOp& o : r.childOps) any = any || o.mode != 0;
    if (!any) r.flags &= ~kLayerChildren;
    return 1;
  }
  // The link is recorded below even if the child layer is empty; only the kept offsets need an
  // object.
  if (GraphicObject* c = AdvLayerObject(&ctx->layers[child])) {
    // Kept offsets that, added to what the parent passes on, give the
    // child's own look.
    GraphicSaved& s = c->s;
    // Adding the parent's scale back gives the product of both: a child at 0.5 under a parent at 2
    // keeps -1, and 2 - 1 = 1.
    for (int k = 0; k < 2; ++k) s.keptScale[k] = s.scale[k] * p->s.scale[k] - p->s.scale[k];
    for (int k = 0; k < 3; ++k) {
      // A child at 90 under a parent at 30 keeps 60, so adding the parent's rotation gives 90
      // again.
      s.keptRot[k] = Sub(s.rot[k], p->s.rot[k]);
      s.keptFrot[k] = s.frot[k] - p->s.frot[k];
    }
    // Each channel is kept as its distance from 255: full 255 gives 0 and 128 gives -127. The
    // bytes are taken from index 3 down to 0.
    s.keptColour = ColourOffset{int16_t(s.colour[3] - 255), int16_t(s.colour[2] - 255), int16_t(s.colour[1] - 255),
                                int16_t(s.colour[0] - 255)};
    s.keptPos[0] = x;
    s.keptPos[1] = y;
    s.keptPos[2] = 0;
    s.keptFpos[0] = float(x);
    s.keptFpos[1] = float(y);
    s.keptFpos[2] = 0;
  }
  // Setting only the link bit keeps other mode bits of the slot.
  op.mode |= kChildLinkBit;
  op.source = child;
  r.flags |= kLayerChildren;
  return 1;
}

int SpSetShake(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), mode = AdvArgPop(ctx), amplitude = AdvArgPop(ctx),
                duration = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  CommandTrace("sp_set_shake %d, %d, %d, %d", layer, mode, amplitude, duration);
  LayerRecord& r = ctx->layers[layer];
  GraphicObject* o = AdvLayerObject(&r);
  if (!o) return 1;
  // Zero ends the shake. The frame's offset is zeroed too, so the layer is not left displaced.
  if (duration == 0) {
    r.shakeMode = r.shakeAmplitude = r.shakeDuration = 0;
    r.shakeStart = 0;
    r.flags &= ~kLayerShake;
    o->frame.shake[0] = o->frame.shake[1] = 0;
    return 1;
  }
  // While skipping or with effects off, a timed shake is ignored and one already running stays as
  // it is; a duration of -1 is still accepted.
  if (duration != -1 && NoFade(ctx)) return 1;
  r.shakeMode = mode;
  r.flags |= kLayerShake;
  // An amplitude of 0 is raised to 1.
  r.shakeAmplitude = amplitude == 0 ? 1 : amplitude;
  r.shakeDuration = duration;
  // The start time is taken anew at each accepted call, so repeating the command restarts the
  // shake.
  r.shakeStart = CommandNow();
  return 1;
}

}  // namespace

void RegisterGraphLayerCommands(CommandTable& table) {
  table.Set(CMD_sp_set_transition, SpSetTransition);
  table.Set(CMD_sp_cls_transition, SpClsTransition);
  table.Set(CMD_sp_copy_image, SpCopyImage);
  table.Set(CMD_sp_transition, SpTransition);
  table.Set(CMD_face_init, FaceInit);
  table.Set(CMD_face_set, FaceSet);
  table.Set(CMD_face_cls, FaceCls);
  table.Set(CMD_sp_set_anime, SpSetAnime);
  table.Set(CMD_sp_set_anime_ex, SpSetAnimeEx);
  table.Set(CMD_sp_anime_clear, SpAnimeClear);
  table.Set(CMD_sp_set_child, SpSetChild);
  table.Set(CMD_sp_set_shake, SpSetShake);
}
