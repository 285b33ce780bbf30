/*
 * Maps each action kind number to its create, update, release and finish routines, and supplies
 * the conversions, clock measures and object lookups those routines share. The table is built once
 * during static initialisation: the straight move, show and hide come from here, and three fill
 * calls add the others. A moving section keeps its object and start time in a state block. Update
 * adds the change at the current progress to the frame channels; release commits a change to the
 * velocity channel and frees the block.
 */
#include "program/graphics/action/action_kinds.h"

#include <algorithm>
#include <climits>

#include "host/sjis.h"
#include "program/engine/run/engine_hooks.h"
#include "program/graphics/action/action_kind_parts.h"
#include "program/graphics/action/action_state.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/kuvapi/kuv_api.h"

namespace action {

// The limits are tested before the cast because converting a NaN or an out-of-range value is
// undefined in C++. So -2.7 gives -2 and 3e9 gives INT32_MAX.
int32_t Trunc(double v) {
  if (v != v) return 0;
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483648.0) return INT32_MAX;
  return int32_t(v);
}
int32_t Trunc(float v) { return Trunc(double(v)); }

uint32_t TruncUnsigned(float v) {
  // Written as a negated comparison so that NaN, which fails every ordering test, also gives 0.
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967296.0f) return UINT32_MAX;
  return uint32_t(v);
}

void VectorSet(VectorState& v, const int32_t* words, uint32_t time) {
  for (int k = 0; k < 3; ++k) {
    v.d[k] = words[k];
    v.fd[k] = float(words[k]);
    // The offset follows the delta's sign, so truncation rounds the change away from zero: delta 3
    // at progress 0.9 gives 3.5 * 0.9 = 3.15, hence 3, where 2.7 would give 2.
    v.h[k] = words[k] >= 0 ? 0.5f : -0.5f;
  }
  v.time = time;
  v.start = Kuv().KuvtimeGetTime();
}

void VectorAt(const VectorState& v, float p, int32_t* pos, float* fpos) {
  for (int k = 0; k < 3; ++k) {
    pos[k] = Add(pos[k], Trunc((float(v.d[k]) + v.h[k]) * p));
    fpos[k] += (v.fd[k] + v.h[k]) * p;
  }
}

void VectorFull(GraphicObject* o, const int32_t* d) {
  for (int k = 0; k < 3; ++k) {
    o->velocity.pos[k] = Add(o->velocity.pos[k], d[k]);
    o->velocity.fpos[k] += float(d[k]);
  }
}

// Unsigned subtraction stays right across a clock wrap: start 0xFFFFFFF0 and now 0x10 give 32.
uint32_t Elapsed(uint32_t start) { return Kuv().KuvtimeGetTime() - start; }

uint32_t Clamped(uint32_t start, uint32_t time, bool plusOne) {
  const uint32_t e = Elapsed(start);
  // Returning first keeps e + 1 from wrapping to 0 at the largest value. With time 100, e = 0
  // gives 1 and e = 99 gives 100.
  if (plusOne && e >= time) return time;
  return std::min(plusOne ? e + 1 : e, time);
}

}  // namespace action

namespace {

using namespace action;

// 0 ActionStraight: a linear move by words 1-3.
uint32_t StraightCreate(const ActionSection& s) {
  // When word 0 names no object the block is still made, with a null object that update and
  // release skip.
  const uint32_t id = AdvActionStateNew(sizeof(VectorState));
  if (VectorState* v = AdvActionStateOf<VectorState>(id)) {
    v->object = AdvActionTarget(s.words[0]);
    VectorSet(*v, &s.words[1], uint32_t(s.words[kSectionTime]));
  }
  return id;
}

void StraightUpdate(uint32_t id) {
  VectorState* v = AdvActionStateOf<VectorState>(id);
  if (!v || !v->object) return;
  if (!AdvActionSpriteThere(v->object, SJ("ActionStraightのレイヤーがない").c_str())) return;
  VectorAt(*v, AdvActionLinearProgress(v->start, v->time), v->object->frame.actionPos, v->object->frame.actionFpos);
}

void StraightRelease(uint32_t id, int stop) {
  VectorState* v = AdvActionStateOf<VectorState>(id);
  if (v && v->object) {
    if (stop)
      VectorAt(*v, AdvActionLinearProgress(v->start, v->time), v->object->velocity.pos, v->object->velocity.fpos);
    else
      VectorFull(v->object, v->d);
  }
  AdvActionStateFree(id);
}

void StraightFinish(const ActionSection& s) {
  if (GraphicObject* o = AdvActionTarget(s.words[0])) VectorFull(o, &s.words[1]);
}

// 22 ActionShow and 23 ActionHide: the sprite of the layer in word 0 shown
// or hidden once; a layer without an object keeps the section waiting.
uint32_t ViewCreate(const ActionSection& s, int flag) {
  const int32_t layer = s.words[0];
  if (layer < 0 || layer >= kLayerCount) {
    Kuv().KuvDebugPrintf(0, "", SJ("graph error : 範囲外の値を指定しています。no = %d").c_str(), layer);
    return 0;
  }
  GameContext* ctx = AdvGraphicContext();
  const GraphicObject* o = ctx ? AdvLayerObject(&ctx->layers[layer]) : nullptr;
  if (!o) return 0;
  Kuv().KuvSpriteViewCtrl(o->hSprite, flag);
  // The marker reports a started section that has no block, so these kinds leave update, release
  // and finish null.
  return kActionMarker;
}
uint32_t ShowCreate(const ActionSection& s) { return ViewCreate(s, 1); }
uint32_t HideCreate(const ActionSection& s) { return ViewCreate(s, 0); }

// 3 ActionWait has no routines: the section only takes its time.
ActionKindTable MakeTable() {
  ActionKindTable t{};
  t.create[kActionStraight] = StraightCreate;
  t.update[kActionStraight] = StraightUpdate;
  t.release[kActionStraight] = StraightRelease;
  t.finish[kActionStraight] = StraightFinish;
  t.create[kActionShow] = ShowCreate;
  t.create[kActionHide] = HideCreate;
  FillMotionKinds(t);
  FillEffectKinds(t);
  FillWipeKinds(t);
  return t;
}

// Initialisation order between source files is not fixed, so static initialisers elsewhere must
// not read this table.
const ActionKindTable kTable = MakeTable();

}  // namespace

const ActionKindTable& AdvActionKindTable() { return kTable; }

bool AdvActionKindTargetsById(int kind) {
  switch (kind) {
    case kActionSound:
    case kActionSetMaskReveal:
    case kActionSetMaskHide:
    case kActionShow:
    case kActionHide:
    case kActionSetAlpha:
      return true;
    default:
      return false;
  }
}

float AdvActionLinearProgress(uint32_t start, uint32_t time) {
  if (time == 0) return 1.0f;
  const uint32_t elapsed = Kuv().KuvtimeGetTime() - start;
  return std::min(1.0f, float(std::min(elapsed, time)) / float(time));
}

GraphicObject* AdvActionTarget(int32_t index) { return index < 0 ? nullptr : AdvGraphicGetObject(index); }

bool AdvActionSpriteThere(const GraphicObject* object, const char* sjisTrace) {
  if (object->hSprite) return true;
  Kuv().KuvDebugPrintf(0, "", "%s", sjisTrace);
  AdvEngineHooks().text.dumpInfo(AdvGraphicContext());
  return false;
}
