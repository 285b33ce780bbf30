// The kinds that neither move nor wipe: the shakes (by assignment to the
// shake channel), alpha and colour offsets, the set alpha, the sound start
// and the image-cell changes.
#include <algorithm>
#include <cmath>

#include "host/sjis.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/graphics/action/action_kind_parts.h"
#include "program/graphics/action/easing.h"
#include "program/kuvapi/kuv_api.h"

namespace {

using namespace action;

void DumpTextInfo() { AdvEngineHooks().text.dumpInfo(AdvGraphicContext()); }

// --- 1 ActionShake ---------------------------------------------------------
struct ShakeState {
  GraphicObject* object;
  int32_t direction;
  int32_t amplitude;
  uint32_t time;
  uint32_t start;
};

// LineStep takes an id of 0 as not started and calls again next frame. A null target still gets a
// state, so the section runs out its time without effect.
uint32_t ShakeCreate(const ActionSection& s) {
  ShakeState* k = nullptr;
  const uint32_t id = NewState(&k);
  if (k) {
    k->object = AdvActionTarget(s.words[0]);
    k->direction = s.words[1];
    k->amplitude = s.words[2];
    k->time = uint32_t(s.words[kSectionTime]);
    k->start = Kuv().KuvtimeGetTime();
  }
  return id;
}

// A random offset in [-m / 2, m - 1 - m / 2].
int32_t ShakeOffset(uint32_t m) { return int32_t(uint32_t(Kuv().KuvRandomEx()) % m - m / 2); }

void ShakeUpdate(uint32_t id) {
  ShakeState* k = AdvActionStateOf<ShakeState>(id);
  if (!k || !k->object) return;
  // A negative amplitude shakes nothing.
  const uint32_t a = TruncUnsigned((1.0f - AdvActionLinearProgress(k->start, k->time)) * float(k->amplitude));
  // ShakeOffset divides by m; an a of 0xFFFFFFFF would wrap it to 0, so 1 is used, which yields
  // offset 0.
  const uint32_t m = a + 1 == 0 ? 1 : a + 1;
  int32_t x = 0, y = 0;
  switch (k->direction) {
    case 0:
      y = ShakeOffset(m);
      break;
    case 1:
      x = ShakeOffset(m);
      break;
    case 2:
      x = ShakeOffset(m);
      y = ShakeOffset(m);
      break;
    default:
      break;
  }
  // Both axes are written even when 0, so of two shakes on one object the one updated later in the
  // frame decides alone.
  k->object->frame.shake[0] = x;
  k->object->frame.shake[1] = y;
}

// Both shakes end by clearing the shake channel; nothing is committed.
template <typename State>
void ShakeRelease(uint32_t id, int) {
  if (State* k = AdvActionStateOf<State>(id); k && k->object) k->object->frame.shake[0] = k->object->frame.shake[1] = 0;
  AdvActionStateFree(id);
}

// --- 10 ActionShake2 -------------------------------------------------------
struct Shake2State {
  GraphicObject* object;
  int32_t type;
  int32_t amplitude;
  uint32_t time;
  uint32_t period;
  uint32_t start;
  uint32_t cycleStart;
};

uint32_t Shake2Create(const ActionSection& s) {
  Shake2State* k = nullptr;
  const uint32_t id = NewState(&k);
  if (k) {
    k->object = AdvActionTarget(s.words[0]);
    k->type = s.words[1];
    k->amplitude = s.words[2];
    k->period = uint32_t(s.words[3]);
    k->time = uint32_t(s.words[kSectionTime]);
    k->start = k->cycleStart = Kuv().KuvtimeGetTime();
  }
  return id;
}

// One sine swing per period instead of random offsets: amplitude 20 at an eighth of the period is
// at 45 degrees, 20 * 0.707 = 14.1, so the offset is 14.
void Shake2Update(uint32_t id) {
  Shake2State* k = AdvActionStateOf<Shake2State>(id);
  if (!k || !k->object) return;
  int32_t x = 0, y = 0;
  // A period of 0 has no phase: the offsets stay 0.
  if (k->period != 0) {
    const uint32_t now = Kuv().KuvtimeGetTime();
    float a = float(now - k->cycleStart) / float(k->period);
    // The new cycle begins at now, so the overrun of a late frame is dropped, not carried over;
    // this frame shows the end of the wave, where the offset is about 0.
    if (a > 1.0f) {
      k->cycleStart = now;
      a = 1.0f;
    }
    const int32_t deg = Trunc(a * 360.0f);
    const double s = std::sin(double(deg) * double(3.141592f) / 180.0);
    int32_t amplitude = k->amplitude;
    // Types 2 and 3 fade out over the section's time, amplitude 20 being 10 at half of it; types 0
    // and 1 keep full strength. A time of 0 counts as over, which also avoids dividing by it.
    if (k->type == 2 || k->type == 3) {
      const float gone = k->time == 0 ? 1.0f : float(now - k->start) / float(k->time);
      amplitude = Trunc((1.0f - gone) * float(k->amplitude));
    }
    const int32_t v = Trunc(s * double(amplitude));
    if (k->type == 0 || k->type == 2) y = v;
    if (k->type == 1 || k->type == 3) x = v;
  }
  k->object->frame.shake[0] = x;
  k->object->frame.shake[1] = y;
}

// --- 2 ActionAlpha, 27 ActionEaseAlpha -------------------------------------
struct AlphaState {
  GraphicObject* object;
  int16_t delta;
  uint32_t start;
  uint32_t time;
  EaseType type;
  int32_t eased;
};

uint32_t AlphaCreate(const ActionSection& s) {
  AlphaState* a = nullptr;
  const uint32_t id = NewState(&a);
  if (a) {
    a->object = AdvActionTarget(s.words[0]);
    // Cut to 16 bits as in AlphaFinish, so a section that ran to its end and one that was only
    // finished add the same amount.
    a->delta = int16_t(s.words[1]);
    a->start = Kuv().KuvtimeGetTime();
    a->time = uint32_t(s.words[kSectionTime]);
    a->eased = s.words[kSectionKind] == kActionEaseAlpha;
    a->type = EaseType(s.words[2]);
  }
  return id;
}

// Overshooting curves are cut at the ends.
float AlphaProgress(const AlphaState& a) {
  if (!a.eased) return AdvActionLinearProgress(a.start, a.time);
  return std::clamp(AdvEasingValue(a.type, Clamped(a.start, a.time), a.time), 0.0f, 1.0f);
}

// Adds the share of the whole delta reached by now, not the step since the last frame: delta -100
// at progress 0.25 adds -25. Several fades on one object add up.
void AlphaUpdate(uint32_t id) {
  AlphaState* a = AdvActionStateOf<AlphaState>(id);
  if (!a || !a->object || !a->object->hSprite) return;
  ColourOffset& c = a->object->frame.actionColour;
  c.a = Add16(c.a, Trunc(float(a->delta) * AlphaProgress(*a)));
}

// Puts the result into the velocity colour, where it outlasts the state. A normal end adds the
// exact delta whatever the clock says; a stop keeps only the share reached so far.
void AlphaRelease(uint32_t id, int stop) {
  AlphaState* a = AdvActionStateOf<AlphaState>(id);
  if (a && a->object) {
    ColourOffset& c = a->object->velocity.colour;
    c.a = Add16(c.a, stop ? Trunc(float(a->delta) * AlphaProgress(*a)) : a->delta);
  }
  AdvActionStateFree(id);
}

// For a section not yet started when its list ends: the object gets the full change at once, as if
// the section had run.
void AlphaFinish(const ActionSection& s) {
  if (GraphicObject* o = AdvActionTarget(s.words[0]))
    o->velocity.colour.a = Add16(o->velocity.colour.a, int16_t(s.words[1]));
}

// --- 17 ActionColor --------------------------------------------------------
struct ColourState {
  GraphicObject* object;
  int16_t d[3];  // red, green, blue
  uint32_t start;
  uint32_t time;
};

uint32_t ColourCreate(const ActionSection& s) {
  ColourState* c = nullptr;
  const uint32_t id = NewState(&c);
  if (c) {
    c->object = AdvActionTarget(s.words[0]);
    for (int k = 0; k < 3; ++k) c->d[k] = int16_t(s.words[1 + k]);
    c->start = Kuv().KuvtimeGetTime();
    c->time = uint32_t(s.words[kSectionTime]);
  }
  return id;
}

// With whole set the deltas are added as they are and p is ignored, so a completed change carries
// no rounding; otherwise a delta of 40 at p = 0.5 adds 20. Alpha is left alone.
void ColourAdd(ColourOffset& c, const int16_t* d, float p, bool whole) {
  int16_t* rgb[3] = {&c.r, &c.g, &c.b};
  for (int k = 0; k < 3; ++k) *rgb[k] = Add16(*rgb[k], whole ? d[k] : Trunc(float(d[k]) * p));
}

void ColourUpdate(uint32_t id) {
  ColourState* c = AdvActionStateOf<ColourState>(id);
  if (!c || !c->object || !AdvActionSpriteThere(c->object, SJ("ActionColorのレイヤーがない").c_str())) return;
  ColourAdd(c->object->frame.actionColour, c->d, AdvActionLinearProgress(c->start, c->time), false);
}

void ColourRelease(uint32_t id, int stop) {
  ColourState* c = AdvActionStateOf<ColourState>(id);
  if (c && c->object) ColourAdd(c->object->velocity.colour, c->d, AdvActionLinearProgress(c->start, c->time), !stop);
  AdvActionStateFree(id);
}

void ColourFinish(const ActionSection& s) {
  GraphicObject* o = AdvActionTarget(s.words[0]);
  if (!o) return;
  const int16_t d[3] = {int16_t(s.words[1]), int16_t(s.words[2]), int16_t(s.words[3])};
  ColourAdd(o->velocity.colour, d, 1.0f, true);
}

// --- 24 ActionSetAlpha -----------------------------------------------------
struct SetAlphaState {
  GraphicObject* object;  // null: the section does nothing
  int32_t alpha;
  uint32_t start;
  uint32_t time;
};

// The alpha byte set and every alpha offset but the step colour's cleared.
void SetAlphaApply(const SetAlphaState& a) {
  GraphicObject* o = a.object;
  o->s.colour[3] = uint8_t(a.alpha);
  o->s.keptColour.a = 0;
  o->frame.actionColour.a = 0;
  o->velocity.colour.a = 0;
  o->ani.colour.a = 0;
}

uint32_t SetAlphaCreate(const ActionSection& s) {
  SetAlphaState* a = nullptr;
  const uint32_t id = NewState(&a);
  if (!a) return id;
  GraphicObject* o = AdvGraphicGetObject(AdvGraphicIndex(uint32_t(s.words[0])));
  a->alpha = s.words[1];
  a->start = Kuv().KuvtimeGetTime();
  a->time = uint32_t(s.words[kSectionTime]);
  // An object without a sprite is dropped but the state stays, so the section uses up its time
  // instead of being tried again each frame.
  if (o && !o->hSprite) {
    Kuv().KuvDebugPrintf(0, "", "%s", "action_set_alpha not Image");
    DumpTextInfo();
    o = nullptr;
  }
  a->object = o;
  // Applied here as well because a section of time 0 is released without an update.
  if (o) SetAlphaApply(*a);
  return id;
}

// Set again at each update, which wipes alpha offsets added by sections updated earlier in the
// frame; those updated later still add theirs.
void SetAlphaUpdate(uint32_t id) {
  if (SetAlphaState* a = AdvActionStateOf<SetAlphaState>(id); a && a->object) SetAlphaApply(*a);
}

void FreeOnly(uint32_t id, int) { AdvActionStateFree(id); }

// --- 9 ActionSound ---------------------------------------------------------
// Plays what the SE channel holds; a one-shot is left out while skipping.
uint32_t SoundCreate(const ActionSection& s) {
  GameContext* ctx = AdvGraphicContext();
  SeChannel* c = ctx ? AdvSeChannelAt(ctx->sound, s.words[0]) : nullptr;
  const bool loop = s.words[1] != 0, fade = s.words[2] != 0;
  // The marker is returned here too: 0 would hold the line at this section and try it again every
  // frame.
  if (!c || ((AdvSkipIs() & 0x35) != 0 && !loop)) return kActionMarker;
  if (loop) c->flags |= kSeLoop;
  if (fade) {
    c->flags |= kSeFade;
    Kuv().KuvSoundPlayFade(c->handle, loop, s.words[kSectionTime]);
  } else {
    Kuv().KuvSoundPlay(c->handle, loop);
  }
  return kActionMarker;
}

// --- 11 ActionAnimation, 12 ActionAnimationEx ------------------------------
// The velocity rect keeps the new source rect, relative to the base rect
// when the rect switch is on.
void CellRect(GraphicObject* o, const KuvRect& r) {
  const bool on = o->s.rectOn != 0;
  // With the switch on, a new left of 164 over a base left of 100 is kept as 64; with it off, as
  // 164.
  o->velocity.rect[0] = on ? Add(r.left, -o->s.rect.left) : r.left;
  o->velocity.rect[1] = on ? Add(r.top, -o->s.rect.top) : r.top;
  o->velocity.rect[2] = on ? Add(r.right, -o->s.rect.right) : r.right;
  o->velocity.rect[3] = on ? Add(r.bottom, -o->s.rect.bottom) : r.bottom;
}

// Returns 0 on every path. LineStep counts that as started for kinds 11 and 12, so a missing
// sprite does not hold up the line.
uint32_t AnimationCreate(const ActionSection& s) {
  GraphicObject* o = AdvActionTarget(s.words[0]);
  if (!o) return 0;
  if (!AdvActionSpriteThere(o, SJ("ActionAnimationのレイヤーがない").c_str())) return 0;
  Kuv().KuvSpriteRectSetPos(o->hSprite, s.words[1], s.words[2]);
  KuvRect r{};
  // The section gives only a position, so the full rect is read back from the sprite after the
  // move.
  Kuv().KuvSpriteGetRect(o->hSprite, &r);
  CellRect(o, r);
  return 0;
}

uint32_t AnimationExCreate(const ActionSection& s) {
  GraphicObject* o = AdvActionTarget(s.words[0]);
  if (!o) return 0;
  if (!AdvActionSpriteThere(o, SJ("ActionAnimationExのレイヤーがない").c_str())) return 0;
  // Words 3 and 4 are width and height: 32, 0, 16, 24 gives the rect 32, 0, 48, 24.
  const KuvRect r{s.words[1], s.words[2], Add(s.words[1], s.words[3]), Add(s.words[2], s.words[4])};
  CellRect(o, r);
  Kuv().KuvSpriteSetRect(o->hSprite, &r);
  return 0;
}

}  // namespace

void action::FillEffectKinds(ActionKindTable& t) {
  // The functions stand in the order create, update, release, finish. Without a release the engine
  // just frees the state; without a finish a section not yet started when its list ends has no
  // effect.
  SetKind(t, kActionShake, ShakeCreate, ShakeUpdate, ShakeRelease<ShakeState>, nullptr);
  SetKind(t, kActionShake2, Shake2Create, Shake2Update, ShakeRelease<Shake2State>, nullptr);
  SetKind(t, kActionAlpha, AlphaCreate, AlphaUpdate, AlphaRelease, AlphaFinish);
  SetKind(t, kActionEaseAlpha, AlphaCreate, AlphaUpdate, AlphaRelease, AlphaFinish);
  SetKind(t, kActionColor, ColourCreate, ColourUpdate, ColourRelease, ColourFinish);
  SetKind(t, kActionSetAlpha, SetAlphaCreate, SetAlphaUpdate, FreeOnly, nullptr);
  SetKind(t, kActionSound, SoundCreate, nullptr, nullptr, nullptr);
  SetKind(t, kActionAnimation, AnimationCreate, nullptr, nullptr, nullptr);
  SetKind(t, kActionAnimationEx, AnimationExCreate, nullptr, nullptr, nullptr);
}
