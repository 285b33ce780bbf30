// The motion kinds that move, turn and scale one object: while a section
// runs its update writes the action (or step) channels, which the frame step
// clears; its end commits the change to the velocity channel.
#include <algorithm>

#include "host/sjis.h"
#include "program/graphics/action/action_kind_parts.h"
#include "program/graphics/action/easing.h"
#include "program/graphics/layer/layer.h"
#include "program/kuvapi/kuv_api.h"

namespace {

using namespace action;

// The object to write this frame: null (and traced when it has lost its
// sprite) when the update must change nothing.
GraphicObject* Live(GraphicObject* o, const char* sjisTrace) {
  if (!o) return nullptr;
  return AdvActionSpriteThere(o, sjisTrace) ? o : nullptr;
}

// --- 7, 8, 15: straight moves along a curve --------------------------------
template <float (*Curve)(uint32_t, uint32_t), bool kPlusOne>
float CurveAt(const VectorState& v) {
  // With kPlusOne the curve is asked one millisecond ahead: a 1000 ms move already gets its full
  // time at 999 ms elapsed.
  return Curve(Clamped(v.start, v.time, kPlusOne), v.time);
}

// One create serves kinds 7, 8 and 15 because their words have the same layout: object in word 0,
// deltas in words 1-3. The curve is not stored in the state; it is fixed by which update and
// release the table holds.
uint32_t VectorCreate(const ActionSection& s) {
  VectorState* v = nullptr;
  const uint32_t id = NewState(&v);
  if (v) {
    v->object = AdvActionTarget(s.words[0]);
    VectorSet(*v, &s.words[1], uint32_t(s.words[kSectionTime]));
  }
  return id;
}

void VectorFinish(const ActionSection& s) {
  if (GraphicObject* o = AdvActionTarget(s.words[0])) VectorFull(o, &s.words[1]);
}

// The curves and the trace are template arguments because the table holds plain function pointers,
// which carry no data of their own. Each alias below therefore gets its own pair of static
// functions over the same VectorState.
template <float (*Update)(const VectorState&), float (*Stopped)(const VectorState&), const char* kTrace>
struct VectorKind {
  static void UpdateFn(uint32_t id) {
    VectorState* v = AdvActionStateOf<VectorState>(id);
    if (!v) return;
    if (GraphicObject* o = Live(v->object, SJ(kTrace).c_str()))
      VectorAt(*v, Update(*v), o->frame.actionPos, o->frame.actionFpos);
  }
  static void ReleaseFn(uint32_t id, int stop) {
    // A stopped move reads the clock again, so it commits the progress at the moment of release
    // and not that of the last update. A move that ran to its end commits its whole deltas without
    // consulting the curve.
    VectorState* v = AdvActionStateOf<VectorState>(id);
    if (v && v->object) {
      if (stop)
        VectorAt(*v, Stopped(*v), v->object->velocity.pos, v->object->velocity.fpos);
      else
        VectorFull(v->object, v->d);
    }
    AdvActionStateFree(id);
  }
};

float LinearOf(const VectorState& v) { return AdvActionLinearProgress(v.start, v.time); }

// Named arrays with static storage, because a string literal cannot itself be a template argument.
constexpr char kTraceStraight2[] = "ActionStraight2のレイヤーがない";
constexpr char kTraceDecele[] = "ActionDeceleのレイヤーがない";
constexpr char kTraceAccele[] = "ActionAcceleのレイヤーがない";
// A stopped sine move commits its linear progress; the decelerating and
// accelerating moves commit through their curves.
using Straight2 = VectorKind<CurveAt<AdvEaseSine, false>, LinearOf, kTraceStraight2>;
using Decele = VectorKind<CurveAt<AdvEaseCurve2, true>, CurveAt<AdvEaseCurve2, true>, kTraceDecele>;
using Accele = VectorKind<CurveAt<AdvEaseCurve1, true>, CurveAt<AdvEaseCurve1, true>, kTraceAccele>;

// --- 4 ActionRotate, 14 ActionRotateEx ------------------------------------
struct RotateState {
  VectorState v;
  EaseType type;
  int32_t eased;  // 14: eased progress and rounding offsets
};

// Kind 4 has its deltas in words 1-3. Kind 14 has the easing type in word 1, which moves its
// deltas to words 2-4; the two finish routines must use the same offsets.
uint32_t RotateCreate(const ActionSection& s, bool eased) {
  RotateState* r = nullptr;
  const uint32_t id = NewState(&r);
  if (r) {
    r->v.object = AdvActionTarget(s.words[0]);
    VectorSet(r->v, &s.words[eased ? 2 : 1], uint32_t(s.words[kSectionTime]));
    // Without the offsets the linear rotation truncates toward zero: delta 3 at progress 0.9 gives
    // 2, where kind 14 would give 3 at the same progress.
    if (!eased) r->v.h[0] = r->v.h[1] = r->v.h[2] = 0.0f;
    // For kind 4 this word is the first delta. The value is stored but has no effect, since
    // RotateProgress looks at the type only when eased is set.
    r->type = EaseType(s.words[1]);
    r->eased = eased;
  }
  return id;
}
uint32_t Rotate4Create(const ActionSection& s) { return RotateCreate(s, false); }
uint32_t Rotate14Create(const ActionSection& s) { return RotateCreate(s, true); }

float RotateProgress(const RotateState& r) {
  return r.eased ? AdvEasingValue(r.type, Clamped(r.v.start, r.v.time), r.v.time)
                 : AdvActionLinearProgress(r.v.start, r.v.time);
}

void RotateUpdate(uint32_t id) {
  RotateState* r = AdvActionStateOf<RotateState>(id);
  if (!r) return;
  GraphicObject* o = Live(r->v.object, r->eased ? SJ("ActionRotateExのレイヤーがない").c_str()
                                                : SJ("ActionRotateのレイヤーがない").c_str());
  if (o) VectorAt(r->v, RotateProgress(*r), o->frame.actionRot, o->frame.actionFrot);
}

void RotateFull(GraphicObject* o, const int32_t* d) {
  // The integer and float angles are separate accumulators, so each commit has to add to both.
  for (int k = 0; k < 3; ++k) {
    o->velocity.rot[k] = Add(o->velocity.rot[k], d[k]);
    o->velocity.frot[k] += float(d[k]);
  }
}

void RotateRelease(uint32_t id, int stop) {
  RotateState* r = AdvActionStateOf<RotateState>(id);
  if (r && r->v.object) {
    if (stop)
      VectorAt(r->v, RotateProgress(*r), r->v.object->velocity.rot, r->v.object->velocity.frot);
    else
      RotateFull(r->v.object, r->v.d);
  }
  AdvActionStateFree(id);
}

void Rotate4Finish(const ActionSection& s) {
  if (GraphicObject* o = AdvActionTarget(s.words[0])) RotateFull(o, &s.words[1]);
}
void Rotate14Finish(const ActionSection& s) {
  if (GraphicObject* o = AdvActionTarget(s.words[0])) RotateFull(o, &s.words[2]);
}

// --- 5 ActionScale, 13 ActionScaleEx, 28 ActionScaleXY ---------------------
struct ScaleState {
  GraphicObject* object;
  int32_t kind;
  // Change in percent for x and y, added to the scale and not multiplied into it.
  float percent[2];
  EaseType type;
  uint32_t windowStart, windowEnd;
  uint32_t start, time;
};

// The section's words, without object and clock.
void ScaleParse(ScaleState& c, const ActionSection& s) {
  // Create and finish both parse through here, so a started and a never started section read the
  // same words. Kind 5 takes one percentage from word 1, kind 13 one from word 2 for both axes,
  // and kind 28 takes words 2 and 3. Kind 5 leaves the type untouched, which is fine because its
  // progress is linear; both callers pass a zeroed state.
  c.kind = s.words[kSectionKind];
  if (c.kind == kActionScale) {
    c.percent[0] = c.percent[1] = float(s.words[1]);
  } else {
    c.type = EaseType(s.words[1]);
    c.percent[0] = float(s.words[2]);
    c.percent[1] = float(s.words[c.kind == kActionScaleXY ? 3 : 2]);
  }
  // Both window ends are packed in one word: 0x03E80000 unpacks to start 0 and end 1000.
  c.windowStart = WindowStart(s.words[kSectionWindow]);
  c.windowEnd = WindowEnd(s.words[kSectionWindow]);
  c.time = uint32_t(s.words[kSectionTime]);
}

uint32_t ScaleCreate(const ActionSection& s) {
  ScaleState* c = nullptr;
  const uint32_t id = NewState(&c);
  // NewState gives id 0 when there is no memory, which is also the answer for a section that
  // cannot start yet.
  if (!c) return id;
  c->object = AdvActionTarget(s.words[0]);
  ScaleParse(*c, s);
  c->start = Kuv().KuvtimeGetTime();
  return id;
}

float ScaleProgress(const ScaleState& c) {
  // Kind 5 ignores the window and the easing type. For the others, a window that reaches 1000
  // returns exactly 1.0 once the time is up, so the last value does not depend on the curve's
  // floating-point result. A window ending earlier keeps using the curve, because its final value
  // need not be 1.0.
  if (c.kind == kActionScale) return AdvActionLinearProgress(c.start, c.time);
  const uint32_t e = Elapsed(c.start);
  if (c.windowEnd == 1000 && e >= c.time) return 1.0f;
  return AdvEasingWindowValue(c.type, e, c.time, c.windowStart, c.windowEnd);
}

void ScaleAdd(float* scale, const float* percent, float p) {
  // A percentage of 50 at progress 0.5 adds 0.25 to the scale.
  for (int k = 0; k < 2; ++k) scale[k] += percent[k] * p / 100.0f;
}

// Kind 5 writes the step channel and kinds 13 and 28 the action channel while they run, yet all
// three commit to velocity.scale in ScaleRelease.
void ScaleUpdate(uint32_t id) {
  ScaleState* c = AdvActionStateOf<ScaleState>(id);
  if (!c) return;
  const char* trace = c->kind == kActionScale     ? SJ("ActionScaleのレイヤーがない").c_str()
                      : c->kind == kActionScaleEx ? SJ("ActionScaleExのレイヤーがない").c_str()
                                                  : SJ("ActionScaleXYのレイヤーがない").c_str();
  if (GraphicObject* o = Live(c->object, trace))
    ScaleAdd(c->kind == kActionScale ? o->frame.stepScale : o->frame.actionScale, c->percent, ScaleProgress(*c));
}

// The full change of a windowed scale: the curve's value at the window end.
float ScaleEnd(const ScaleState& c) {
  if (c.kind == kActionScale || c.windowEnd == 1000) return 1.0f;
  return AdvEasingWindowValue(c.type, c.time, c.time, c.windowStart, c.windowEnd);
}

void ScaleRelease(uint32_t id, int stop) {
  ScaleState* c = AdvActionStateOf<ScaleState>(id);
  // ScaleEnd must agree with what ScaleFinish uses, so that a section adds the same full change
  // whether it was started or not.
  if (c && c->object) ScaleAdd(c->object->velocity.scale, c->percent, stop ? ScaleProgress(*c) : ScaleEnd(*c));
  AdvActionStateFree(id);
}

void ScaleFinish(const ActionSection& s) {
  GraphicObject* o = AdvActionTarget(s.words[0]);
  if (!o) return;
  // A zeroed local state is enough here: ScaleEnd reads neither the object nor the start time, so
  // no block has to be allocated or freed.
  ScaleState c{};
  ScaleParse(c, s);
  ScaleAdd(o->velocity.scale, c.percent, ScaleEnd(c));
}

// --- 26 ActionEaseMove ------------------------------------------------------
struct EaseMoveState {
  VectorState v;
  EaseType type;
  uint32_t windowStart, windowEnd;
};

uint32_t EaseMoveCreate(const ActionSection& s) {
  EaseMoveState* m = nullptr;
  const uint32_t id = NewState(&m);
  if (m) {
    m->v.object = AdvActionTarget(s.words[0]);
    VectorSet(m->v, &s.words[1], uint32_t(s.words[kSectionTime]));
    // The easing type follows the three deltas in this kind, in word 4, unlike kinds 13, 14 and
    // 28, which have it in word 1.
    m->type = EaseType(s.words[4]);
    m->windowStart = WindowStart(s.words[kSectionWindow]);
    m->windowEnd = WindowEnd(s.words[kSectionWindow]);
  }
  return id;
}

float EaseMoveProgress(const EaseMoveState& m) {
  // Elapsed is passed unclamped, so the window routine also receives values beyond the section's
  // time when an update or release comes late.
  return AdvEasingWindowValue(m.type, Elapsed(m.v.start), m.v.time, m.windowStart, m.windowEnd);
}

void EaseMoveUpdate(uint32_t id) {
  EaseMoveState* m = AdvActionStateOf<EaseMoveState>(id);
  if (!m) return;
  if (GraphicObject* o = Live(m->v.object, SJ("ActionEaseMoveのレイヤーがない").c_str()))
    VectorAt(m->v, EaseMoveProgress(*m), o->frame.actionPos, o->frame.actionFpos);
}

// The full change: the deltas, or with a window ending early the curve's
// value there times the deltas (no rounding offset).
void EaseMoveEnd(GraphicObject* o, const int32_t* d, EaseType type, uint32_t time, uint32_t ws, uint32_t we) {
  // A window end of 1000 per mille means the whole curve, so the integer deltas are added exactly,
  // without a trip through float.
  if (we == 1000) return VectorFull(o, d);
  // Passing time as the elapsed value too asks for the curve at the section's end. If it returns
  // 0.25, a delta of 10 adds 2 to the integer position and 2.5 to the float one.
  const float q = AdvEasingWindowValue(type, time, time, ws, we);
  for (int k = 0; k < 3; ++k) {
    o->velocity.pos[k] = Add(o->velocity.pos[k], Trunc(float(d[k]) * q));
    o->velocity.fpos[k] += float(d[k]) * q;
  }
}

void EaseMoveRelease(uint32_t id, int stop) {
  EaseMoveState* m = AdvActionStateOf<EaseMoveState>(id);
  if (m && m->v.object) {
    if (stop)
      VectorAt(m->v, EaseMoveProgress(*m), m->v.object->velocity.pos, m->v.object->velocity.fpos);
    else
      EaseMoveEnd(m->v.object, m->v.d, m->type, m->v.time, m->windowStart, m->windowEnd);
  }
  // Freed last, since the commit above still reads the deltas, type and window from the block; a
  // section without an object frees its block as well.
  AdvActionStateFree(id);
}

void EaseMoveFinish(const ActionSection& s) {
  if (GraphicObject* o = AdvActionTarget(s.words[0]))
    EaseMoveEnd(o, &s.words[1], EaseType(s.words[4]), uint32_t(s.words[kSectionTime]),
                WindowStart(s.words[kSectionWindow]), WindowEnd(s.words[kSectionWindow]));
}

// --- 25 ActionStraightDecele -----------------------------------------------
struct StraightDeceleState {
  // The straight part and the decelerating part, each with its own deltas; t1 and t2 are their
  // lengths.
  VectorState first, second;
  uint32_t t1, t2, total;
  uint32_t start;
  // Time into the move, held to total. StraightDeceleAt reads it, so it must be set before each
  // call.
  uint32_t t;
};

uint32_t StraightDeceleCreate(const ActionSection& s) {
  StraightDeceleState* m = nullptr;
  const uint32_t id = NewState(&m);
  if (m) {
    GraphicObject* o = AdvActionTarget(s.words[0]);
    // Each part takes four words: three deltas and then its time, so words 1-4 describe the first
    // and words 5-8 the second. The section's own time limits the two together.
    m->t1 = uint32_t(s.words[4]);
    m->t2 = uint32_t(s.words[8]);
    m->total = uint32_t(s.words[kSectionTime]);
    VectorSet(m->first, &s.words[1], m->t1);
    VectorSet(m->second, &s.words[5], m->t2);
    m->first.object = m->second.object = o;
    // Both parts are timed from this single start; the start values that VectorSet put in the two
    // vectors are not used. VectorSet leaves the object alone, so it is assigned separately.
    m->start = Kuv().KuvtimeGetTime();
  }
  return id;
}

// The change at time t: the straight part, then the decelerating part.
void StraightDeceleAt(const StraightDeceleState& m, int32_t* pos, float* fpos) {
  // At t equal to t1 the first part still applies, so the subtraction below cannot wrap.
  if (m.t <= m.t1) {
    VectorAt(m.first, AdvEaseLinear(m.t, m.t1), pos, fpos);
    return;
  }
  // With t1 = 300, t2 = 200 and t = 400, the second part is asked for 100 of its 200 ms. The limit
  // to t2 holds the end position when total is longer than t1 + t2.
  const float p2 = AdvEaseQuadOut(std::min(m.t - m.t1, m.t2), m.t2);
  for (int k = 0; k < 3; ++k) {
    // The first part is complete by now, so its whole delta is added and the sum is truncated
    // once: first delta 20, second delta 10 and p2 = 0.5 give 10.5 * 0.5 + 20 = 25.25, hence 25.
    const float v = (m.second.fd[k] + m.second.h[k]) * p2 + float(m.first.d[k]);
    pos[k] = Add(pos[k], Trunc(v));
    fpos[k] += v;
  }
}

void StraightDeceleUpdate(uint32_t id) {
  StraightDeceleState* m = AdvActionStateOf<StraightDeceleState>(id);
  if (!m) return;
  GraphicObject* o = Live(m->first.object, SJ("ActionStraightDeceleのレイヤーがない").c_str());
  if (!o) return;
  m->t = std::min(Elapsed(m->start), m->total);
  StraightDeceleAt(*m, o->frame.actionPos, o->frame.actionFpos);
}

void StraightDeceleFull(GraphicObject* o, const int32_t* d1, const int32_t* d2) {
  for (int k = 0; k < 3; ++k) {
    o->velocity.pos[k] = Add(o->velocity.pos[k], Add(d1[k], d2[k]));
    o->velocity.fpos[k] += float(d1[k]) + float(d2[k]);
  }
}

void StraightDeceleRelease(uint32_t id, int stop) {
  StraightDeceleState* m = AdvActionStateOf<StraightDeceleState>(id);
  if (m && m->first.object) {
    GraphicObject* o = m->first.object;
    if (stop) {
      // Measured again because t holds the last update's time, or 0 when no update has run.
      m->t = std::min(Elapsed(m->start), m->total);
      StraightDeceleAt(*m, o->velocity.pos, o->velocity.fpos);
    } else {
      StraightDeceleFull(o, m->first.d, m->second.d);
    }
  }
  AdvActionStateFree(id);
}

void StraightDeceleFinish(const ActionSection& s) {
  if (GraphicObject* o = AdvActionTarget(s.words[0])) StraightDeceleFull(o, &s.words[1], &s.words[5]);
}

// --- 6 ActionMovepos -------------------------------------------------------
struct MoveposState {
  GraphicObject* object;
  int32_t dx;
  float fdx;
  float h;
  EaseType type;
  uint32_t start, time;
};

// The grid target's distance from the object's x, without the step, shake
// and .ani channels.
void MoveposDistance(const GraphicObject* o, int32_t n, int32_t* dx, float* fdx) {
  // The target is an absolute position, so everything already counted in the object's x is
  // subtracted, including velocity changes committed earlier. Target 400 with pos 100, keptPos 20,
  // actionPos 0 and velocity 30 leaves 250. The y result is discarded, as this kind moves only
  // along x.
  int32_t target = 0, y = 0;
  AdvLayerGridPos(o->hSprite, n, 0, &target, &y);
  const int32_t x = Add(Add(o->s.pos[0], o->s.keptPos[0]), Add(o->frame.actionPos[0], o->velocity.pos[0]));
  *dx = int32_t(uint32_t(target) - uint32_t(x));
  *fdx = float(target) - (o->s.fpos[0] + o->s.keptFpos[0] + o->frame.actionFpos[0] + o->velocity.fpos[0]);
}

uint32_t MoveposCreate(const ActionSection& s) {
  MoveposState* m = nullptr;
  const uint32_t id = NewState(&m);
  if (!m) return id;
  m->object = AdvActionTarget(s.words[0]);
  // The distance is measured once, at the start. Moves made by other sections afterwards add to it
  // and are not corrected for. Without an object it stays 0 from the zero-filled block.
  if (m->object) MoveposDistance(m->object, s.words[1], &m->dx, &m->fdx);
  m->h = m->dx >= 0 ? 0.5f : -0.5f;
  m->type = EaseType(s.words[2]);
  m->start = Kuv().KuvtimeGetTime();
  m->time = uint32_t(s.words[kSectionTime]);
  return id;
}

float MoveposProgress(const MoveposState& m) { return AdvEasingValue(m.type, Clamped(m.start, m.time), m.time); }

void MoveposUpdate(uint32_t id) {
  MoveposState* m = AdvActionStateOf<MoveposState>(id);
  if (!m) return;
  if (GraphicObject* o = Live(m->object, SJ("ActionMoveposのレイヤーがない").c_str()))
    o->frame.actionPos[0] = Add(o->frame.actionPos[0], Trunc((float(m->dx) + m->h) * MoveposProgress(*m)));
}

void MoveposRelease(uint32_t id, int stop) {
  MoveposState* m = AdvActionStateOf<MoveposState>(id);
  if (m && m->object) {
    // A stopped move adds the same eased change to both positions, truncated for the integer one.
    // A completed move adds the two measured distances separately, since the positions may differ
    // by a fraction: integer x 100 and float x 100.5 with target 400 commit 300 and 299.5.
    TransformChannel& v = m->object->velocity;
    if (stop) {
      const float c = (float(m->dx) + m->h) * MoveposProgress(*m);
      v.pos[0] = Add(v.pos[0], Trunc(c));
      v.fpos[0] += c;
    } else {
      v.pos[0] = Add(v.pos[0], m->dx);
      v.fpos[0] += m->fdx;
    }
  }
  AdvActionStateFree(id);
}

void MoveposFinish(const ActionSection& s) {
  GraphicObject* o = AdvActionTarget(s.words[0]);
  if (!o) return;
  int32_t dx = 0;
  float fdx = 0.0f;
  // No distance was stored for a section that never started, so it is measured now and depends on
  // the order of finishing. From x 100, a first finish to 400 adds 300; a second one to 250 then
  // sees that velocity and adds -150.
  MoveposDistance(o, s.words[1], &dx, &fdx);
  o->velocity.pos[0] = Add(o->velocity.pos[0], dx);
  o->velocity.fpos[0] += fdx;
}

// --- 16 ActionMoveRect -----------------------------------------------------
struct MoveRectState {
  GraphicObject* object;
  int32_t d[4];
  float h[4];
  EaseType type;
  uint32_t start, time;
};

uint32_t MoveRectCreate(const ActionSection& s) {
  MoveRectState* m = nullptr;
  const uint32_t id = NewState(&m);
  if (!m) return id;
  m->object = AdvActionTarget(s.words[0]);
  m->type = EaseType(s.words[1]);
  for (int k = 0; k < 4; ++k) {
    // Words 2-5 are four changes to the rectangle channel, which has integer values only, so there
    // is no float counterpart to keep in step.
    m->d[k] = s.words[2 + k];
    m->h[k] = m->d[k] >= 0 ? 0.5f : -0.5f;
  }
  m->start = Kuv().KuvtimeGetTime();
  m->time = uint32_t(s.words[kSectionTime]);
  return id;
}

void MoveRectAt(const MoveRectState& m, int32_t* rect) {
  // One millisecond is added before the limit, as in the decelerating and accelerating moves.
  // Update and a stopped release both come through here and so agree at the same clock reading.
  const float p = AdvEasingValue(m.type, Clamped(m.start, m.time, true), m.time);
  for (int k = 0; k < 4; ++k) rect[k] = Add(rect[k], Trunc((float(m.d[k]) + m.h[k]) * p));
}

void MoveRectUpdate(uint32_t id) {
  MoveRectState* m = AdvActionStateOf<MoveRectState>(id);
  if (!m) return;
  if (GraphicObject* o = Live(m->object, SJ("ActionMoveRectのレイヤーがない").c_str()))
    MoveRectAt(*m, o->frame.actionRect);
}

void MoveRectFull(GraphicObject* o, const int32_t* d) {
  for (int k = 0; k < 4; ++k) o->velocity.rect[k] = Add(o->velocity.rect[k], d[k]);
}

void MoveRectRelease(uint32_t id, int stop) {
  MoveRectState* m = AdvActionStateOf<MoveRectState>(id);
  if (m && m->object) {
    if (stop)
      MoveRectAt(*m, m->object->velocity.rect);
    else
      MoveRectFull(m->object, m->d);
  }
  AdvActionStateFree(id);
}

void MoveRectFinish(const ActionSection& s) {
  if (GraphicObject* o = AdvActionTarget(s.words[0])) MoveRectFull(o, &s.words[2]);
}

// --- 18 and 19 ActionCircle ------------------------------------------------
// Angles in 1/512 of a turn. Word 10 is 1 when the end point is committed.
struct CircleState {
  GraphicObject* object;
  // Words 0-10 as copied from the section: 1 and 2 are the start angles for x and y, 3 and 4 the
  // start radii, 5-8 the changes of those four in the same order, and 9 the easing type.
  int32_t w[11];
  uint32_t start, time;
};

// The offset from the centre at progress p; at p = 1.0 exactly the end
// angles and radii.
void CircleOffset(const int32_t* w, float p, int32_t* x, int32_t* y) {
  // Separate angles and radii for x and y allow ellipses and spirals. Adding 128, a quarter of
  // 512, turns the sine into a cosine for y: with both angles 0 and both radii 100 the offset is x
  // 0, y 100.
  int32_t ax, ay, rx, ry;
  // The exact comparison is deliberate: at the end the integers are added directly, so large
  // values are not rounded by the conversion to float.
  if (p == 1.0f) {
    ax = Add(w[1], w[5]);
    ay = Add(w[2], w[6]);
    rx = Add(w[3], w[7]);
    ry = Add(w[4], w[8]);
  } else {
    ax = Add(Trunc(float(w[5]) * p), w[1]);
    ay = Add(Trunc(float(w[6]) * p), w[2]);
    rx = Add(Trunc(float(w[7]) * p), w[3]);
    ry = Add(Trunc(float(w[8]) * p), w[4]);
  }
  *x = Trunc(float(rx) * AdvSine(ax));
  *y = Trunc(float(ry) * AdvSine(Add(ay, 128)));
}

uint32_t CircleCreate(const ActionSection& s) {
  CircleState* c = nullptr;
  const uint32_t id = NewState(&c);
  if (!c) return id;
  c->object = AdvActionTarget(s.words[0]);
  std::copy(s.words, s.words + 11, c->w);
  c->start = Kuv().KuvtimeGetTime();
  c->time = uint32_t(s.words[kSectionTime]);
  return id;
}

float CircleProgress(const CircleState& c) {
  return AdvEasingValue(EaseType(c.w[9]), Clamped(c.start, c.time), c.time);
}

void CircleAddTo(int32_t* pos, const int32_t* w, float p) {
  int32_t x = 0, y = 0;
  CircleOffset(w, p, &x, &y);
  pos[0] = Add(pos[0], x);
  pos[1] = Add(pos[1], y);
}

void CircleUpdate(uint32_t id) {
  CircleState* c = AdvActionStateOf<CircleState>(id);
  if (!c) return;
  // The offset goes to the step channel as a displacement from the centre, computed afresh from
  // the start angles at each update and not added to the previous one.
  if (GraphicObject* o = Live(c->object, SJ("ActionCircleのレイヤーがない").c_str()))
    CircleAddTo(o->frame.stepPos, c->w, CircleProgress(*c));
}

void CircleRelease(uint32_t id, int stop) {
  CircleState* c = AdvActionStateOf<CircleState>(id);
  if (c && c->object) {
    // Only with word 10 equal to 1 does the offset reach the velocity channel and last. Otherwise
    // it goes to the step channel, so the object keeps no change from the circle. A completed
    // circle passes 1.0 directly and bypasses the easing curve.
    int32_t* pos = c->w[10] == 1 ? c->object->velocity.pos : c->object->frame.stepPos;
    CircleAddTo(pos, c->w, stop ? CircleProgress(*c) : 1.0f);
  }
  AdvActionStateFree(id);
}

void CircleFinish(const ActionSection& s) {
  GraphicObject* o = AdvActionTarget(s.words[0]);
  // A circle that does not commit its end point would leave no lasting change, so finishing it
  // unstarted adds nothing.
  if (o && s.words[10] == 1) CircleAddTo(o->velocity.pos, s.words, 1.0f);
}

template <typename K>
void Fill(ActionKindTable& t, int kind) {
  // Create and finish are common to the three curve kinds; K supplies just the two routines in
  // which the curve matters.
  t.create[kind] = VectorCreate;
  t.update[kind] = K::UpdateFn;
  t.release[kind] = K::ReleaseFn;
  t.finish[kind] = VectorFinish;
}

}  // namespace

void action::FillMotionKinds(ActionKindTable& t) {
  Fill<Straight2>(t, kActionStraight2);
  Fill<Decele>(t, kActionDecele);
  Fill<Accele>(t, kActionAccele);
  SetKind(t, kActionRotate, Rotate4Create, RotateUpdate, RotateRelease, Rotate4Finish);
  SetKind(t, kActionRotateEx, Rotate14Create, RotateUpdate, RotateRelease, Rotate14Finish);
  // The three scale kinds share their routines and are told apart by the kind number that
  // ScaleParse copies into the state.
  for (int k : {kActionScale, kActionScaleEx, kActionScaleXY})
    SetKind(t, k, ScaleCreate, ScaleUpdate, ScaleRelease, ScaleFinish);
  SetKind(t, kActionEaseMove, EaseMoveCreate, EaseMoveUpdate, EaseMoveRelease, EaseMoveFinish);
  SetKind(t, kActionStraightDecele, StraightDeceleCreate, StraightDeceleUpdate, StraightDeceleRelease,
          StraightDeceleFinish);
  SetKind(t, kActionMovepos, MoveposCreate, MoveposUpdate, MoveposRelease, MoveposFinish);
  SetKind(t, kActionMoveRect, MoveRectCreate, MoveRectUpdate, MoveRectRelease, MoveRectFinish);
  // Kinds 18 and 19 behave identically here: the routines never look at the kind, and word 10
  // alone decides whether the end point is kept.
  for (int k : {kActionCircle, kActionCircleReturning})
    SetKind(t, k, CircleCreate, CircleUpdate, CircleRelease, CircleFinish);
}
