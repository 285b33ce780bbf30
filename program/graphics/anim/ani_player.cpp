/*
 * Plays .ani programs, byte code that moves, scales, fades and turns a graphic object. AdvAnimLoad
 * reads a file into one of the fixed slots and links the player into a list, which AdvAnimPass
 * walks: each player is interpreted until it waits, yields or ends, and then its timed steps
 * advance. A running step adds its partial amount to the object's step channels, and a completed
 * one adds its full amount to the .ani channel. AdvAnimRelease finishes what is left and either
 * drops the .ani channel or folds it into the object's saved values.
 */
#include "program/graphics/anim/ani_player.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "host/bytes.h"
#include "host/sjis.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_load.h"
#include "program/graphics/action/easing.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/kuvapi/kuv_api.h"

struct AniStep;
using AniStepFn = int (*)(AniPlayer* player, AniStep* step);

// Comes in two forms. A loaded player lives in g.slots and is linked through prev and next; a
// child is allocated by StartChild, hangs only in its parent's children array and owns its own
// copy of the program.
struct AniPlayer {
  int32_t inUse;
  int32_t keep;
  int32_t state;
  GraphicObject* object;
  uint8_t* program;
  uint32_t size;
  uint32_t pc;
  AniStep* steps;  // newest first
  int32_t stepCount;
  AniPlayer* children[kAniChildren];
  AniPlayer* prev;
  AniPlayer* next;
  int32_t isChild;
  int32_t ended;          // the end was reported outside the pass (at start)
  int32_t budgetTraced;
};

namespace {

// The same offset is kept as integers and as floats, because the object has a position channel of
// each sort and both are advanced together.
struct MoveState {
  int32_t d[3];
  uint32_t flags, start, time;
  float fd[3];
};
struct ScaleState {
  int32_t percent;
  uint32_t start, time;
};
struct AlphaState {
  int32_t delta;
  uint32_t start, time;
};
struct RotState {
  int32_t r[3];
  uint32_t start, time;
  float fr[3];
};
// x and y are the whole distance, dx and dy the direction as a vector of length 1, ax and ay the
// part covered so far. units counts the paces taken and limit ends a walk that misses its target.
struct WalkState {
  int32_t x, y;
  uint32_t interval, last, units, limit;
  float dx, dy, ax, ay;
};
// Words 0 and 1 are the starting angles, 2 and 3 the starting radii, and 4 to 7 how much each of
// these changes over the whole time. Angles count 512 to the turn.
struct CircleState {
  int32_t w[8];
  uint32_t start, time;
  int32_t commit;
};
struct AniWaitState {
  uint32_t start, time;
};

}  // namespace

// The update function returns nonzero while the step lives; on 0 UpdateSteps unlinks and deletes
// it. The finish function applies the whole effect at once. Nothing records which union member is
// in use, so both functions must belong to the member that was filled in.
struct AniStep {
  AniStepFn update;
  AniStepFn finish;
  AniStep* next;
  union {
    MoveState move;
    ScaleState scale;
    AlphaState alpha;
    RotState rot;
    WalkState walk;
    CircleState circle;
    AniWaitState wait;
  };
};

namespace {

struct Module {
  AniPlayer slots[kAniSlots];
  AniPlayer* head;  // the loaded players, newest first
};
Module g;

KuvApi& K() { return Kuv(); }
uint32_t Now() { return K().KuvtimeGetTime(); }

// A NaN or a value outside the int range gives 0, since converting it would be undefined in C++.
int32_t Trunc(float v) {
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
  return int32_t(v);
}
// Adds as unsigned so that an overflow wraps instead of being undefined.
int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int16_t Add16(int16_t a, int32_t b) { return int16_t(uint16_t(uint32_t(a) + uint32_t(b))); }
// The unsigned difference stays right when the clock wraps: start 0xFFFFFFF0 and now 0x10 give 32.
// Holding the result at time lets a late update end exactly on the full amount.
uint32_t Elapsed(uint32_t start, uint32_t time) {
  const uint32_t t = Now() - start;
  return t < time ? t : time;
}

// Progress of a move step by its curve flags; e and g in float.
float MoveProgress(uint32_t flags, uint32_t t, uint32_t time) {
  // time cannot be 0 here because StepTime raises it to 1.
  const float e = float(t) / float(time);
  // At t = 0 the logarithm is minus infinity, which ends as progress 0. Opcode 0x11 takes its
  // flags straight from the program, so several bits may be set; 0x02 then wins over 0x01, and
  // 0x01 over 0x04.
  if (flags & 0x02) return 1.0f - std::fmin(1.0f, std::log10(e) * 80.0f * -0.01f);
  const float gl = float(time - t) / float(time);
  if (flags & 0x01) return std::fmin(1.0f, std::log10(gl) * 55.0f * -0.01f);
  if (flags & 0x04) return AdvEaseSine(t, time);
  return std::fmin(1.0f, e);
}

// Adds a position (int and float) to the step channels or the .ani channel.
void AddPos(GraphicObject* o, bool ani, const int32_t d[3], const float fd[3]) {
  // A player without an object still runs its program and its steps; they just add to nothing.
  if (!o) return;
  int32_t* p = ani ? o->ani.pos : o->frame.stepPos;
  float* f = ani ? o->ani.fpos : o->frame.stepFpos;
  for (int k = 0; k < 3; ++k) {
    p[k] = Add(p[k], d[k]);
    f[k] += fd[k];
  }
}

// Works the amount out anew from the start time at each update, so rounding does not pile up.
// Example: an x offset of 100 over 1000 ms with no flags adds 25 to the step channel at 250 ms;
// from 1000 ms on it adds 100 to the .ani channel and the step ends.
int MoveUpdate(AniPlayer* p, AniStep* s) {
  MoveState& m = s->move;
  const uint32_t t = Elapsed(m.start, m.time);
  const float f = MoveProgress(m.flags, t, m.time);
  const int32_t d[3] = {Trunc(float(m.d[0]) * f), Trunc(float(m.d[1]) * f), Trunc(float(m.d[2]) * f)};
  const float fd[3] = {m.fd[0] * f, m.fd[1] * f, m.fd[2] * f};
  AddPos(p->object, t >= m.time, d, fd);
  return t < m.time;
}
// Can add the full offset at whatever point the step has reached, because the partial amounts went
// to the step channel and none of them to the .ani channel.
int MoveFinish(AniPlayer* p, AniStep* s) {
  AddPos(p->object, true, s->move.d, s->move.fd);
  return 0;
}

// percent is an amount added to the scale, not a factor: 50 adds 0.25 to both axes at half time
// and 0.5 at the end.
int ScaleUpdate(AniPlayer* p, AniStep* s) {
  ScaleState& m = s->scale;
  const uint32_t t = Elapsed(m.start, m.time);
  const float x = float(t) / float(m.time) * float(m.percent) / 100.0f;
  if (GraphicObject* o = p->object) {
    float* sc = t < m.time ? o->frame.stepScale : o->ani.scale;
    sc[0] += x;
    sc[1] += x;
  }
  return t < m.time;
}
int ScaleFinish(AniPlayer* p, AniStep* s) {
  if (GraphicObject* o = p->object) {
    const float x = float(s->scale.percent) / 100.0f;
    o->ani.scale[0] += x;
    o->ani.scale[1] += x;
  }
  return 0;
}

int AlphaUpdate(AniPlayer* p, AniStep* s) {
  AlphaState& m = s->alpha;
  const uint32_t t = Elapsed(m.start, m.time);
  const float x = float(t) / float(m.time) * float(m.delta);
  if (GraphicObject* o = p->object) {
    int16_t& a = t < m.time ? o->frame.stepColour.a : o->ani.colour.a;
    a = Add16(a, Trunc(x));
  }
  return t < m.time;
}
int AlphaFinish(AniPlayer* p, AniStep* s) {
  if (GraphicObject* o = p->object) {
    o->ani.colour.a = Add16(o->ani.colour.a, s->alpha.delta);
    // Takes back the partial alpha of the running step, which would otherwise count on top of the
    // full amount just added.
    o->frame.stepColour.a = 0;
  }
  return 0;
}

void AddRot(GraphicObject* o, bool ani, const int32_t r[3], const float fr[3]) {
  if (!o) return;
  int32_t* p = ani ? o->ani.rot : o->frame.stepRot;
  float* f = ani ? o->ani.frot : o->frame.stepFrot;
  for (int k = 0; k < 3; ++k) {
    p[k] = Add(p[k], r[k]);
    f[k] += fr[k];
  }
}
int RotUpdate(AniPlayer* p, AniStep* s) {
  RotState& m = s->rot;
  const uint32_t t = Elapsed(m.start, m.time);
  const float e = float(t) / float(m.time);
  const int32_t r[3] = {Trunc(float(m.r[0]) * e), Trunc(float(m.r[1]) * e), Trunc(float(m.r[2]) * e)};
  const float fr[3] = {m.fr[0] * e, m.fr[1] * e, m.fr[2] * e};
  AddRot(p->object, t >= m.time, r, fr);
  return t < m.time;
}
int RotFinish(AniPlayer* p, AniStep* s) {
  AddRot(p->object, true, s->rot.r, s->rot.fr);
  return 0;
}

// Adds the exact target rather than ax and ay, which only come near it through rounding.
void WalkArrive(AniPlayer* p, const WalkState& w) {
  const int32_t d[3] = {w.x, w.y, 0};
  const float fd[3] = {float(w.x), float(w.y), 0.0f};
  AddPos(p->object, true, d, fd);
}
int WalkUpdate(AniPlayer* p, AniStep* s) {
  WalkState& w = s->walk;
  const uint32_t now = Now();
  // Takes one pace at most per update, however many intervals have gone by, and counts the next
  // interval from now.
  if (now - w.last >= w.interval) {
    w.last = now;
    w.ax += w.dx;
    w.ay += w.dy;
    ++w.units;
  }
  // The rounding test can miss a target (and (0, 0) has no direction): a walk
  // also ends once it has covered its distance.
  const bool at = Trunc(w.ax + 0.5f) == w.x && Trunc(w.ay + 0.5f) == w.y;
  if (at || w.units >= w.limit || (w.x == 0 && w.y == 0)) {
    WalkArrive(p, w);
    // A walk holds the program up as a wait does, so its end has to set the player running again.
    p->state = kAniRunning;
    return 0;
  }
  const int32_t d[3] = {Trunc(w.ax), Trunc(w.ay), 0};
  const float fd[3] = {w.ax, w.ay, 0.0f};
  AddPos(p->object, false, d, fd);
  return 1;
}
int WalkFinish(AniPlayer* p, AniStep* s) {
  WalkArrive(p, s->walk);
  return 0;
}

// Angles and radii move evenly from their starting values. Adding 128, a quarter turn, makes the
// sine a cosine for y. Example: angle 0, radius 100 and a change of 512 give x = 100 at a quarter
// of the time and 0 at half.
void CircleOffsets(const CircleState& c, uint32_t t, int32_t d[3], float fd[3]) {
  const float f = float(t) / float(c.time);
  const int32_t ax = Add(Trunc(float(c.w[4]) * f), c.w[0]);
  const int32_t ay = Add(Trunc(float(c.w[5]) * f), c.w[1]);
  const int32_t rx = Add(Trunc(float(c.w[6]) * f), c.w[2]);
  const int32_t ry = Add(Trunc(float(c.w[7]) * f), c.w[3]);
  d[0] = Trunc(float(rx) * AdvSine(ax));
  d[1] = Trunc(float(ry) * AdvSine(Add(ay, 128)));
  d[2] = 0;
  fd[0] = float(d[0]);
  fd[1] = float(d[1]);
  fd[2] = 0.0f;
}
int CircleUpdate(AniPlayer* p, AniStep* s) {
  CircleState& c = s->circle;
  const uint32_t t = Elapsed(c.start, c.time);
  int32_t d[3];
  float fd[3];
  CircleOffsets(c, t, d, fd);
  // Without commit the last offset goes to the step channel as well, so the circle leaves nothing
  // behind in the .ani channel when it runs out.
  AddPos(p->object, t >= c.time && c.commit, d, fd);
  return t < c.time;
}
int CircleFinish(AniPlayer* p, AniStep* s) {
  int32_t d[3];
  float fd[3];
  CircleOffsets(s->circle, s->circle.time, d, fd);
  AddPos(p->object, true, d, fd);
  return 0;
}

int WaitUpdate(AniPlayer* p, AniStep* s) {
  AniWaitState& w = s->wait;
  // A time of 0xFFFFFFFF never runs out; such a wait ends only when its steps are freed, by a
  // scene skip or a release.
  if (w.time == 0xFFFFFFFFu || Now() - w.start < w.time) return 1;
  p->state = kAniRunning;
  return 0;
}

// A new step at the head of the list; null past the player's limit.
AniStep* NewStep(AniPlayer* p, AniStepFn update, AniStepFn finish) {
  // stepCount has to match the list's length: NewStep, FreeSteps and UpdateSteps are the places
  // that change both.
  if (p->stepCount >= kAniStepLimit) return nullptr;
  auto* s = new (std::nothrow) AniStep{};
  if (!s) return nullptr;
  s->update = update;
  s->finish = finish;
  s->next = p->steps;
  p->steps = s;
  ++p->stepCount;
  return s;
}

// Every step freed, finished first or not.
void FreeSteps(AniPlayer* p, bool finish) {
  while (AniStep* s = p->steps) {
    p->steps = s->next;
    if (finish && s->finish) s->finish(p, s);
    delete s;
  }
  p->stepCount = 0;
}

// link points at the pointer that leads to the current step, so the head and a step further down
// are removed in the same way. next is read before the delete.
void UpdateSteps(AniPlayer* p) {
  AniStep** link = &p->steps;
  while (AniStep* s = *link) {
    if (s->update(p, s)) {
      link = &s->next;
    } else {
      *link = s->next;
      delete s;
      --p->stepCount;
    }
  }
}

// The caller must clear its entry in the children array. A child has no children of its own to
// free, since StartChild refuses them.
void FreeChild(AniPlayer* c, bool finish) {
  FreeSteps(c, finish);
  K().KuvMemoryFree(c->program);
  delete c;
}

// Reads the program's words; false past the end.
struct Reader {
  // pc refers to the player's own counter, so reading operands also moves the program forward.
  const uint8_t* bytes;
  uint32_t size;
  uint32_t& pc;
  bool Word(int32_t* out) {
    // The sum is made in 64 bits so that a pc near the top of the 32-bit range cannot wrap past
    // the test.
    if (uint64_t(pc) + 4 > size) return false;
    *out = int32_t(host::LoadLe32(bytes + pc));
    pc += 4;
    return true;
  }
  bool Words(int32_t* out, int n) {
    for (int i = 0; i < n; ++i)
      if (!Word(out + i)) return false;
    return true;
  }
};

// A label's address, false for a label whose table word or target lies
// outside the file.
bool LabelAddress(const AniPlayer* p, int32_t label, uint32_t* out) {
  // The label table is read backwards from 12 bytes before the end: in a file of 1000 bytes label
  // 0 is at 988 and label 2 at 980. A negative label turns into a huge unsigned number and fails
  // the next test.
  const int64_t at = int64_t(p->size) - 12 - 4 * int64_t(uint32_t(label));
  if (at < 0) return false;
  const uint32_t target = host::LoadLe32(p->program + at);
  if (target >= p->size) return false;
  *out = target;
  return true;
}

// Keeps the divisions by the step's time away from 0; a step of time 0 lasts 1 ms.
uint32_t StepTime(int32_t time) { return time == 0 ? 1u : uint32_t(time); }

void NewMove(AniPlayer* p, uint32_t flags, const int32_t d[3], const float fd[3], int32_t time) {
  AniStep* s = NewStep(p, MoveUpdate, MoveFinish);
  if (!s) return;
  MoveState& m = s->move;
  for (int k = 0; k < 3; ++k) {
    m.d[k] = d[k];
    m.fd[k] = fd[k];
  }
  m.flags = flags;
  m.start = Now();
  m.time = StepTime(time);
}

void NewWait(AniPlayer* p, uint32_t time) {
  AniStep* s = NewStep(p, WaitUpdate, nullptr);
  if (!s) return;  // past the limit nothing waits: the budget slices the loop
  s->wait.start = Now();
  s->wait.time = time;
  // Set only once the step exists, because WaitUpdate is what sets the state back to running.
  p->state = kAniWaiting;
}

void StartChild(AniPlayer* p, int32_t slot, int32_t label) {
  // A child's own children would never run.
  if (p->isChild || slot < 0 || slot >= kAniChildren) return;
  uint32_t address = 0;
  const bool known = LabelAddress(p, label, &address);
  if (AniPlayer* old = p->children[slot]) {
    // Cleared before the allocations below, which may fail and return, so that the slot never
    // points at a freed child. The old child's steps are finished, and their full amounts reach
    // the shared object.
    p->children[slot] = nullptr;
    FreeChild(old, true);
  }
  auto* c = new (std::nothrow) AniPlayer{};
  if (!c) return;
  c->program = static_cast<uint8_t*>(K().KuvMemoryAlloc(int(p->size), 0));
  if (!c->program) {
    delete c;
    return;
  }
  // The child needs its own copy because FreeChild frees the program along with it.
  std::memcpy(c->program, p->program, p->size);
  c->inUse = 1;
  c->isChild = 1;
  c->object = p->object;
  c->size = p->size;
  // Neither loaded nor waiting, so the first AdvAnimUpdate of the child interprets it without a
  // start call.
  c->state = kAniChildNew;
  // An unknown label ends the child at its first run.
  c->pc = known ? address : p->size;
  p->children[slot] = c;
}

GameContext* Context() { return AdvGraphicContext(); }
uint32_t SkipWord() {
  GameContext* ctx = Context();
  return ctx ? AdvSkipIs(ctx) : AdvSkipIs();
}

// Runs the program until it waits, yields or ends: 1, or 0 at its end.
int Interpret(AniPlayer* p) {
  const bool sceneSkip = (SkipWord() & 0x10) != 0;
  Reader r{p->program, p->size, p->pc};
  GraphicObject* o = p->object;
  for (int budget = 0;; ++budget) {
    // Stops a program that loops without waiting from holding up the frame. Returning 1 keeps the
    // player alive, and the next pass carries on from the same pc.
    if (budget >= kAniOpcodeBudget) {
      if (!p->budgetTraced) {
        p->budgetTraced = 1;
        K().KuvDebugPrintf(0, "", "ani : %d opcodes in one frame, the rest in the next", kAniOpcodeBudget);
      }
      return 1;
    }
    // Running off the end of the file is an ordinary end of the program.
    if (p->pc >= p->size) return 0;
    const uint8_t op = p->program[p->pc++];
    int32_t w[9];
    switch (op) {
      case 0x00:
      case 0x0E:
      case 0x0F:
      case 0x12: {
        if (!r.Words(w, 4)) return 0;
        // The four opcodes share their operands, three offsets and a time, and differ only in the
        // curve that MoveProgress picks.
        const uint32_t flags = op == 0x00 ? 0 : op == 0x0E ? 1 : op == 0x0F ? 2 : 4;
        const float fd[3] = {float(w[0]), float(w[1]), float(w[2])};
        NewMove(p, flags, w, fd, w[3]);
        break;
      }
      case 0x11: {
        if (!r.Words(w, 5)) return 0;
        int32_t d[3] = {w[1], w[2], w[3]};
        float fd[3] = {float(w[1]), float(w[2]), float(w[3])};
        if (o) {
          for (int k = 0; k < 3; ++k) {
            // The operands are an absolute place, turned here into an offset from the saved and
            // kept positions. With target 300, position 100 and kept 50 the step moves by 150. The
            // offset is fixed now and does not follow later changes of the object.
            d[k] = int32_t(uint32_t(d[k]) - uint32_t(Add(o->s.pos[k], o->s.keptPos[k])));
            fd[k] = float(w[1 + k]) - (o->s.fpos[k] + o->s.keptFpos[k]);
          }
        }
        NewMove(p, uint32_t(w[0]), d, fd, w[4]);
        break;
      }
      case 0x01:
        if (!r.Words(w, 1)) return 0;
        NewWait(p, uint32_t(w[0]));
        break;
      case 0x02: {
        if (!r.Words(w, 2)) return 0;
        if (AniStep* s = NewStep(p, ScaleUpdate, ScaleFinish)) s->scale = {w[0], Now(), StepTime(w[1])};
        break;
      }
      case 0x03: {
        if (!r.Words(w, 2)) return 0;
        if (AniStep* s = NewStep(p, AlphaUpdate, AlphaFinish)) s->alpha = {w[0], Now(), StepTime(w[1])};
        break;
      }
      case 0x04: {
        if (!r.Words(w, 4)) return 0;
        if (AniStep* s = NewStep(p, RotUpdate, RotFinish)) {
          RotState& m = s->rot;
          for (int k = 0; k < 3; ++k) {
            m.r[k] = w[k];
            m.fr[k] = float(w[k]);
          }
          m.start = Now();
          m.time = StepTime(w[3]);
        }
        break;
      }
      case 0x07: {
        if (!r.Words(w, 3)) return 0;
        const float fd[3] = {float(w[0]), float(w[1]), float(w[2])};
        // A jump without a step: the offset goes straight into the .ani channel.
        AddPos(o, true, w, fd);
        break;
      }
      case 0x08: {
        if (!r.Words(w, 2)) return 0;
        // A range that is empty or reversed waits its low bound.
        const int64_t range = int64_t(w[1]) - int64_t(w[0]);
        uint32_t time = uint32_t(w[0]);
        // The high bound is left out: 100 and 300 give 100 to 299. The random number is made
        // unsigned first, so the remainder cannot be negative.
        if (range > 0) time += uint32_t(uint64_t(uint32_t(K().KuvRandom())) % uint64_t(range));
        NewWait(p, time);
        break;
      }
      case 0x0A: {
        if (!r.Words(w, 1)) return 0;
        uint32_t address = 0;
        // A jump to an unknown label ends the program, as does an operand cut off by the end of
        // the file.
        if (!LabelAddress(p, w[0], &address)) return 0;
        p->pc = address;
        break;
      }
      case 0x0B:
        if (!r.Words(w, 2)) return 0;
        StartChild(p, w[0], w[1]);
        break;
      case 0x0C:
        if (!r.Words(w, 2)) return 0;
        if (o) K().KuvSpriteRectSetPos(o->hSprite, w[0], w[1]);
        break;
      case 0x0D: {
        if (!r.Words(w, 4)) return 0;
        // The program gives a corner and a size, the rectangle takes two corners: 10, 20, 100, 50
        // becomes 10, 20, 110, 70.
        const KuvRect rect{w[0], w[1], Add(w[0], w[2]), Add(w[1], w[3])};
        if (o) K().KuvSpriteSetRect(o->hSprite, &rect);
        break;
      }
      case 0x13:
        // Makes AdvAnimRelease fold the animation's result into the object's saved values; while
        // keep is nonzero the result is dropped at the release.
        p->keep = 0;
        break;
      case 0x14: {
        if (!r.Words(w, 3)) return 0;
        AniStep* s = NewStep(p, WalkUpdate, WalkFinish);
        if (!s) break;
        WalkState& k = s->walk;
        const double a = std::atan2(double(w[1]), double(w[0]));
        k.x = w[0];
        k.y = w[1];
        k.interval = uint32_t(w[2]);
        k.dx = float(std::cos(a));
        k.dy = float(std::sin(a));
        k.last = Now();
        // One pace covers a length of 1, so the distance rounded up, plus one, is enough for any
        // direction. Example: 30 and 40 give paces of 0.6 and 0.8 and a limit of 51.
        k.limit = uint32_t(std::ceil(std::hypot(double(w[0]), double(w[1])))) + 1;
        p->state = kAniWaiting;
        break;
      }
      case 0x15:
      case 0x16: {
        if (!r.Words(w, 9)) return 0;
        if (AniStep* s = NewStep(p, CircleUpdate, CircleFinish)) {
          CircleState& c = s->circle;
          // Copies the first eight operands; the ninth is the time.
          std::memcpy(c.w, w, sizeof c.w);
          c.start = Now();
          c.time = StepTime(w[8]);
          c.commit = op == 0x15;
        }
        break;
      }
      case 0xFB:
      case 0xFC:
        break;
      case 0xFD:
        // Ends the part that AdvAnimLoad runs ahead of the start. In any other state the opcode
        // does nothing.
        if (p->state == kAniPrologue) {
          p->state = kAniRunning;
          return 1;
        }
        break;
      case 0xFE:
        if (!r.Words(w, 1)) return 0;
        NewWait(p, uint32_t(w[0]));
        break;
      default:
        // The operand length of an unknown opcode is not known either, so the program cannot be
        // read on and ends.
        return 0;
    }
    // During a scene skip a wait does not hold: all steps are finished at their full amounts and
    // the program runs on. A jump yields instead, so a program that loops for ever gives the frame
    // back after one round.
    if (sceneSkip) {
      if (p->state == kAniWaiting) {
        FreeSteps(p, true);
        p->state = kAniRunning;
      }
      if (op == 0x0A) return 1;
    }
    if (p->state == kAniWaiting) return 1;
  }
}

// Also does no harm to a player that is in no list, because the head moves only if it is this
// player.
void Unlink(AniPlayer* p) {
  if (p->prev) p->prev->next = p->next;
  else if (g.head == p) g.head = p->next;
  if (p->next) p->next->prev = p->prev;
  p->prev = p->next = nullptr;
}

// Slot numbers start at 1, which leaves 0 in dwAnimeNo to mean no animation.
int SlotNumber(const AniPlayer* p) { return int(p - g.slots) + 1; }
bool IsSlot(const AniPlayer* p) { return p >= g.slots && p < g.slots + kAniSlots; }

bool LinkedChildColour(GraphicObject* o) {
  GameContext* ctx = Context();
  return ctx && AdvLayerIsLinkedChild(ctx, o);
}

uint8_t ClampByte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : uint8_t(v); }

// Makes the .ani channel's offsets permanent. A linked child of a layer keeps its colour as a
// separate signed offset; for other objects it is worked into the colour bytes and the kept offset
// is cleared. The clamp matters there: 200 plus 100 gives 255 instead of wrapping.
void Fold(GraphicObject* o) {
  GraphicSaved& s = o->s;
  const TransformChannel& a = o->ani;
  for (int k = 0; k < 3; ++k) {
    s.keptPos[k] = Add(s.keptPos[k], a.pos[k]);
    s.keptRot[k] = Add(s.keptRot[k], a.rot[k]);
    s.keptFpos[k] += a.fpos[k];
    s.keptFrot[k] += a.frot[k];
  }
  s.keptScale[0] += a.scale[0];
  s.keptScale[1] += a.scale[1];
  if (LinkedChildColour(o)) {
    s.keptColour.a = Add16(s.keptColour.a, a.colour.a);
    s.keptColour.r = Add16(s.keptColour.r, a.colour.r);
    s.keptColour.g = Add16(s.keptColour.g, a.colour.g);
    s.keptColour.b = Add16(s.keptColour.b, a.colour.b);
  } else {
    // Colour bytes are B, G, R, A.
    const int16_t parts[4] = {a.colour.b, a.colour.g, a.colour.r, a.colour.a};
    for (int b = 0; b < 4; ++b) s.colour[b] = ClampByte(int32_t(s.colour[b]) + parts[b]);
    s.keptColour = ColourOffset{};
  }
}

AniPlayer* FreeSlot() {
  for (AniPlayer& p : g.slots)
    if (!p.inUse) return &p;
  return nullptr;
}

}  // namespace

int AdvAnimLoad(const char* name, GraphicObject* object) {
  char file[300];
  std::snprintf(file, sizeof file, "%s.ani", name ? name : "");
  KuvApi& kuv = K();
  AniPlayer* p = FreeSlot();
  if (!p) {
    kuv.KuvDebugPrintf(0, "", SJ("[%s] の読み込みに失敗").c_str(), file);
    return 0;
  }
  // Cleared before the read, so that a failed load leaves the object with no player number.
  if (object) object->dwAnimeNo = 0;
  std::memset(p, 0, sizeof *p);
  uint32_t size = 0, read = 0;
  bool allocFailed = false;
  static thread_local bool* failFlag;
  // The allocation callback captures nothing and reaches allocFailed through this pointer. It must
  // be set again at each call because it points at a local variable.
  failFlag = &allocFailed;
  uint8_t* bytes = AdvPlatformFileRead(
      file,
      [](uint32_t n) {
        auto* b = static_cast<uint8_t*>(Kuv().KuvMemoryAlloc(int(n), 0));
        if (!b) *failFlag = true;
        return b;
      },
      &size, &read);
  if (!bytes) {
    const char* format = allocFailed ? SJ("[%s] の読み込みに失敗。-1").c_str() : SJ("[%s] の読み込みに失敗").c_str();
    kuv.KuvDebugPrintf(0, "", format, file);
    return 0;
  }
  // A short read, or a file without its three trailing words, does not load.
  if (read < size || size < 12) {
    kuv.KuvMemoryFree(bytes);
    kuv.KuvDebugPrintf(0, "", "Read Error [%s]", file);
    return 0;
  }
  // From here on the slot owns the bytes, and AdvAnimRelease frees them.
  p->inUse = 1;
  p->keep = 1;
  p->state = kAniRunning;
  p->object = object;
  p->program = bytes;
  p->size = size;
  // The last word of the file is the address at which the program starts.
  p->pc = host::LoadLe32(bytes + size - 4);
  p->next = g.head;
  if (g.head) g.head->prev = p;
  g.head = p;
  const int slot = SlotNumber(p);
  if (object) object->dwAnimeNo = slot;

  // A program that opens with 0xFC has a prologue, which runs at the load, up to opcode 0xFD,
  // before any start call.
  if (p->pc < p->size && p->program[p->pc] == 0xFC) {
    p->state = kAniPrologue;
    if (!Interpret(p)) p->ended = 1;
  }
  // With either skip bit set the program runs at once instead of waiting for AdvAnimPlayerStart.
  // If it ends there it is released on the spot; the load still returns 1, though the object's
  // number is 0 again.
  if (SkipWord() & 0x30) {
    if (p->ended || !Interpret(p)) AdvAnimRelease(p);
    else if (p->state == kAniPrologue) p->state = kAniRunning;
  } else {
    p->state = kAniLoaded;
  }
  return 1;
}

// Slot 0 means no animation and counts as success. A second start changes nothing, since only a
// player in the loaded state is run.
int AdvAnimPlayerStart(int32_t slot) {
  if (slot == 0) return 1;
  if (slot > kAniSlots || slot < 0) {
    K().KuvDebugPrintf(0, "", "*** ERROR AdvAnimStart %d (1-128)", slot);
    return 0;
  }
  AniPlayer* p = &g.slots[slot - 1];
  if (p->inUse && p->state == kAniLoaded) {
    p->state = kAniRunning;
    // An end reported here is released by the next pass.
    if (!Interpret(p)) p->ended = 1;
  }
  return 1;
}

void AdvAnimUnload(int32_t slot) {
  if (slot == 0) return;
  if (slot > kAniSlots || slot < 0) {
    K().KuvDebugPrintf(0, "", "*** ERROR AdvAnimUnload %d (1-128)", slot);
    return;
  }
  if (g.slots[slot - 1].inUse) AdvAnimRelease(&g.slots[slot - 1]);
}

// A result of 0 asks the caller to release the player. The program runs before the steps, so a
// step created now gets its first update in the same pass; a waiting player skips the program but
// its steps still advance.
int AdvAnimUpdate(AniPlayer* p) {
  if (!p || !p->inUse || p->ended) return 0;
  if (p->state == kAniLoaded) return 1;
  if (p->state != kAniWaiting && !Interpret(p)) return 0;
  UpdateSteps(p);
  return 1;
}

// The order matters: children and steps are finished first, so that their full amounts are in the
// .ani channel before Fold reads it, and the channel is cleared only afterwards.
void AdvAnimRelease(AniPlayer* p) {
  if (!p || !p->inUse) return;
  for (AniPlayer*& c : p->children) {
    if (c) FreeChild(c, true);
    c = nullptr;
  }
  FreeSteps(p, true);
  K().KuvMemoryFree(p->program);
  p->program = nullptr;
  if (GraphicObject* o = p->object) {
    // Another player may have been loaded for this object since, so the number is cleared only if
    // it is still this one's.
    if (o->dwAnimeNo == SlotNumber(p)) o->dwAnimeNo = 0;
    FrameChannels& f = o->frame;
    std::memset(f.stepPos, 0, sizeof f.stepPos);
    std::memset(f.stepFpos, 0, sizeof f.stepFpos);
    std::memset(f.stepRot, 0, sizeof f.stepRot);
    std::memset(f.stepFrot, 0, sizeof f.stepFrot);
    std::memset(f.stepScale, 0, sizeof f.stepScale);
    f.stepColour.a = 0;
    if (p->keep == 0) Fold(o);
    o->ani = TransformChannel{};
  }
  // Must come before the memset, which wipes prev and next and, by zeroing inUse, gives the slot
  // back.
  Unlink(p);
  if (IsSlot(p)) std::memset(p, 0, sizeof *p);
}

void AdvAnimReleaseAll() {
  for (AniPlayer& p : g.slots)
    if (p.inUse) AdvAnimRelease(&p);
  g.head = nullptr;
}

void AdvAnimPass() {
  for (AniPlayer* p = g.head; p;) {
    // Taken first because a release zeroes the slot, its next pointer included.
    AniPlayer* following = p->next;
    for (AniPlayer*& c : p->children) {
      if (c && !AdvAnimUpdate(c)) {
        // A child whose program has ended is freed without finishing its steps, so what they had
        // not yet completed is lost. When the parent is released or the child slot is started
        // again, they are finished instead.
        FreeChild(c, false);
        c = nullptr;
      }
    }
    if (!AdvAnimUpdate(p)) AdvAnimRelease(p);
    p = following;
  }
}

AniPlayer* AdvAnimSlot(int32_t slot) { return slot >= 1 && slot <= kAniSlots ? &g.slots[slot - 1] : nullptr; }
int32_t AdvAnimState(int32_t slot) {
  const AniPlayer* p = AdvAnimSlot(slot);
  return p && p->inUse ? p->state : -1;
}
int AdvAnimStepCount(int32_t slot) {
  const AniPlayer* p = AdvAnimSlot(slot);
  return p && p->inUse ? p->stepCount : 0;
}
int AdvAnimLoadedCount() {
  int n = 0;
  for (const AniPlayer* p = g.head; p; p = p->next) ++n;
  return n;
}
bool AdvAnimChildLive(int32_t slot, int child) {
  const AniPlayer* p = AdvAnimSlot(slot);
  return p && p->inUse && child >= 0 && child < kAniChildren && p->children[child];
}

// Connects the player to the engine: the pass and the release of all players through the hooks,
// and the entries by slot number through the later table.
void AdvAnimHooksInstall(EngineHooks& hooks) {
  hooks.anim.update = [](GameContext*) { AdvAnimPass(); };
  hooks.anim.releaseAll = [](GameContext*) { AdvAnimReleaseAll(); };
  GraphicLaterEntries& later = AdvGraphicLater();
  later.animLoad = AdvAnimLoad;
  later.animStart = [](int32_t slot) { AdvAnimPlayerStart(slot); };
  later.animUnload = AdvAnimUnload;
  // For the buttons' players: in use, the state as the status word (0 when
  // none), the keep flag, the release.
  later.animInUse = [](int32_t slot) {
    const AniPlayer* p = AdvAnimSlot(slot);
    return p && p->inUse ? 1 : 0;
  };
  later.animStatus = [](int32_t slot) {
    const AniPlayer* p = AdvAnimSlot(slot);
    return p && p->inUse ? p->state : 0;
  };
  later.animKeepSet = [](int32_t slot, int32_t keep) {
    if (AniPlayer* p = AdvAnimSlot(slot)) p->keep = keep;
  };
  later.animRelease = [](int32_t slot) {
    AniPlayer* p = AdvAnimSlot(slot);
    if (p && p->inUse) AdvAnimRelease(p);
  };
}
