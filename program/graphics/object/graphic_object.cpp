/*
 * Keeps a fixed pool of graphic objects in three ranges (system, layers, buttons) and chains the
 * live ones from a sentinel, newest first. What an object shows is not stored as one value:
 * position, rotation, scale and colour are summed on demand from its saved base and several offset
 * channels, and AdvGraphicApply sends the sums to the sprite. AdvGraphicVelocityFold moves the
 * velocity channel into the base, and AdvGraphicClearFrameChannels drops the frame offsets, so
 * these must be applied before they are cleared. AdvGraphicModuleInit has to run first, since it
 * zeroes the whole module.
 */
#include "program/graphics/object/graphic_object.h"

#include <climits>
#include <cstring>

#include "program/engine/state/util.h"
#include "program/engine/system/system_files.h"
#include "program/graphics/display/display_request.h"
#include "program/graphics/later/later_entries.h"
#include "program/kuvapi/kuv_api.h"

namespace {

// The ranges lie back to back, so a layer's pool index is its number plus kPoolSystem.
constexpr int kSectionBase[3] = {0, kPoolSystem, kPoolSystem + kPoolLayers};
constexpr int kSectionSize[3] = {kPoolSystem, kPoolLayers, kButtonGroups* kButtonObjects};

struct Module {
  GraphicObject pool[kPoolSize];
  GraphicObject sentinel;  // its next is the live list's head
  uint32_t generation[kPoolSize];  // counts every allocation and release of a slot
  GameContext* ctx;
  bool floatRotation;
};
Module g;

// Sums wrap as unsigned 32-bit values, so no overflow is undefined.
int32_t Sum(std::initializer_list<int32_t> parts) {
  // INT32_MAX plus 1 comes out as INT32_MIN, for example.
  uint32_t s = 0;
  for (int32_t p : parts) s += uint32_t(p);
  return int32_t(s);
}

// Truncation towards zero, held to the int range (a damaged scale cannot make
// the conversion undefined).
int32_t Trunc(float v) {
  // Only NaN differs from itself. The upper limit is written as 2^31 because a float cannot hold
  // INT32_MAX exactly.
  if (v != v) return 0;
  if (v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return int32_t(v);
}

// Negated as unsigned, so INT32_MIN gives itself instead of overflowing.
int32_t Neg(int32_t v) { return int32_t(0u - uint32_t(v)); }

uint8_t Clamp(int32_t v) { return v > 255 ? 255 : v < 0 ? 0 : uint8_t(v); }

// Colour offsets are kept A, R, G, B; the bytes B, G, R, A.
int16_t Part(const ColourOffset& c, int byte) {
  switch (byte) {
    case 0:
      return c.b;
    case 1:
      return c.g;
    case 2:
      return c.r;
    default:
      return c.a;
  }
}

uint8_t ColourByte(const GraphicObject* o, int byte) {
  // All offsets are added before the one clamp: 255 - 300 + 100 gives 55, while clamping after
  // each step would give 100.
  int32_t v = int32_t(o->s.colour[byte]) + Part(o->s.keptColour, byte) + Part(o->frame.actionColour, byte) +
              Part(o->frame.stepColour, byte) + Part(o->velocity.colour, byte) + Part(o->ani.colour, byte);
  return Clamp(v);
}

int32_t PosNoShake(const GraphicObject* o, int k) {
  return Sum(
      {o->s.pos[k], o->s.keptPos[k], o->frame.actionPos[k], o->frame.stepPos[k], o->velocity.pos[k], o->ani.pos[k]});
}
int32_t Pos(const GraphicObject* o, int k) {
  // A shake has only x and y, so z must not index it.
  return k < 2 ? Sum({PosNoShake(o, k), o->frame.shake[k]}) : PosNoShake(o, k);
}
// Shakes move the integer position only; the float sum has no such part.
float FPos(const GraphicObject* o, int k) {
  return o->s.fpos[k] + o->s.keptFpos[k] + o->frame.actionFpos[k] + o->frame.stepFpos[k] + o->velocity.fpos[k] +
         o->ani.fpos[k];
}
int32_t Rot(const GraphicObject* o, int k) {
  return Sum(
      {o->s.rot[k], o->s.keptRot[k], o->frame.actionRot[k], o->frame.stepRot[k], o->velocity.rot[k], o->ani.rot[k]});
}
float FRot(const GraphicObject* o, int k) {
  return o->s.frot[k] + o->s.keptFrot[k] + o->frame.actionFrot[k] + o->frame.stepFrot[k] + o->velocity.frot[k] +
         o->ani.frot[k];
}
float Scale(const GraphicObject* o, int k) {
  return o->s.scale[k] + o->s.keptScale[k] + o->frame.actionScale[k] + o->frame.stepScale[k] + o->velocity.scale[k] +
         o->ani.scale[k];
}

void Unlink(GraphicObject* o) {
  // The first live object has the sentinel as prev, so taking it out moves the list head without a
  // special case. An object that is not in the list has null links and passes through unchanged.
  if (o->prev) o->prev->next = o->next;
  if (o->next) o->next->prev = o->prev;
  o->prev = o->next = nullptr;
}

void AnimUnload(GraphicObject* o) {
  // A number above 128 is reported and never reaches the player module; a negative one is dropped
  // silently. Either way the object ends with 0.
  if (o->dwAnimeNo > 128) {
    Kuv().KuvDebugPrintf(0, "", "*** ERROR AdvAnimUnload %d (1-128)", o->dwAnimeNo);
  } else if (o->dwAnimeNo > 0) {
    AdvGraphicLater().animUnload(o->dwAnimeNo);
  }
  o->dwAnimeNo = 0;
}

// Unlinked and zeroed; a pool slot also counts one more generation.
void Forget(GraphicObject* o) {
  Unlink(o);
  if (o >= g.pool && o < g.pool + kPoolSize) ++g.generation[o - g.pool];
  // This clears the handle and the index too, so callers release the sprite before coming here.
  std::memset(o, 0, sizeof *o);
}

bool AspectSwitchOn() { return g.ctx && AdvGameStateOf(g.ctx)->system.words[kSysDisplaySwitch] != 0; }

}  // namespace

// Zeroing the module forgets every object without releasing sprites or players, so live objects
// must be gone before it is called again.
void AdvGraphicModuleInit(GameContext* ctx, bool floatRotation) {
  // The object pool is large and mostly unused: pages it never wrote stay unbacked.
  UtilZeroSparse(&g, sizeof g);
  g.ctx = ctx;
  g.floatRotation = floatRotation;
}

GameContext* AdvGraphicContext() { return g.ctx; }

GraphicObject* AdvGraphicAlloc(int section, int n) {
  if (section < 0 || section > 2 || n < 0 || n >= kSectionSize[section]) return nullptr;
  const int index = kSectionBase[section] + n;
  GraphicObject* o = &g.pool[index];
  // An object allocated again leaves the list before it is zeroed.
  Unlink(o);
  // Whatever the slot held is overwritten, and a sprite still in it is not released here; clear
  // the object before allocating it again.
  std::memset(o, 0, sizeof *o);
  ++g.generation[index];
  o->index = index;
  // Scale channels are added, not multiplied, so the base is 1 and the others rest at 0.
  o->s.scale[0] = o->s.scale[1] = 1.0f;
  std::memset(o->s.colour, 255, sizeof o->s.colour);
  // The new object becomes the list head, so a walk over the list meets it first.
  o->prev = &g.sentinel;
  o->next = g.sentinel.next;
  if (o->next) o->next->prev = o;
  g.sentinel.next = o;
  return o;
}

int AdvGraphicIndex(uint32_t id) {
  // Bits 24-27 choose the range. 0x00000005 is layer 5, 0x01000003 is system object 3 and
  // 0x02300002 is object 2 of button group 3, each if its range is that large.
  const uint32_t kind = (id >> 24) & 0xF;
  const uint32_t n = id & 0xFFFF;
  if (kind == 0 && n < uint32_t(kPoolLayers)) return kPoolSystem + int(n);
  if (kind == 1 && (id & 0xFFFFFF) < uint32_t(kPoolSystem)) return int(id & 0xFFFFFF);
  if (kind == 2) {
    const uint32_t group = (id >> 20) & 0xF, m = id & 0xFFFFF;
    if (m < uint32_t(kButtonObjects)) return kPoolSystem + kPoolLayers + int(group) * kButtonObjects + int(m);
  }
  Kuv().KuvDebugPrintf(0, "", "fail original image no : 0x%08X", id);
  return -1;
}

GraphicObject* AdvGraphicGetObject(int index) { return index >= 0 && index < kPoolSize ? &g.pool[index] : nullptr; }

int32_t AdvGraphicButtonId(int group, int n) {
  if (group < 0 || group >= kButtonGroups || n < 0 || n >= kButtonObjects) return -1;
  // The reverse of the button case in AdvGraphicIndex: group 3, object 2 becomes 0x02300002.
  return int32_t(0x2000000u | uint32_t(group) << 20 | uint32_t(n));
}

void AdvGraphicClear(GraphicObject* o) {
  if (!o) return;
  // The player number is in the object, so the player goes before Forget zeroes it.
  AnimUnload(o);
  if (o->hSprite && !AdvDisplayRequestPush(g.ctx, kDisplaySpriteRelease, o->hSprite, 0, 0)) {
    // Nobody would release it later: it goes now rather than stay unowned.
    KuvApi& kuv = Kuv();
    kuv.KuvSpriteRelease(kuv.KuvRenderGetActive(), o->hSprite);
  }
  Forget(o);
}

void AdvGraphicRelease(GraphicObject* o) {
  if (!o) return;
  AnimUnload(o);
  if (o->hSprite) {
    KuvApi& kuv = Kuv();
    kuv.KuvSpriteRelease(kuv.KuvRenderGetActive(), o->hSprite);
  }
  Forget(o);
}

void AdvAnimUnload(GraphicObject* o) {
  if (o) AnimUnload(o);
}

// The count changes whenever the slot is allocated or released, so a holder of an index can
// compare it with an earlier value to notice reuse. An index outside the pool gives 0.
uint32_t AdvGraphicGeneration(int index) { return index >= 0 && index < kPoolSize ? g.generation[index] : 0; }

GraphicObject* AdvGraphicFirst() { return g.sentinel.next; }

void AdvGraphicClearFrameChannels() {
  for (GraphicObject* o = g.sentinel.next; o; o = o->next) std::memset(&o->frame, 0, sizeof o->frame);
}

void AdvGraphicApply(GraphicObject* o) {
  KuvApi& kuv = Kuv();
  const KuvHandle h = o->hSprite;
  // The sprite gets the integer position, shake included; the float position is not sent from
  // here.
  kuv.KuvSpriteSetPos(h, float(Pos(o, 0)), float(Pos(o, 1)), float(Pos(o, 2)));
  // The conversion acts on the sprite's position, so it must follow the call that sets it.
  if (AspectSwitchOn()) kuv.KuvSpriteConvertAspectPosition(h, o->s.aspectType);
  if (g.floatRotation)
    kuv.KuvSpriteSetRotateExFloat(h, FRot(o, 0), FRot(o, 1), FRot(o, 2));
  else
    kuv.KuvSpriteSetRotateEx(h, Rot(o, 0), Rot(o, 1), Rot(o, 2));
  kuv.KuvSpriteSetScale(h, Scale(o, 0), Scale(o, 1));
  kuv.KuvSpriteSetColor(h, AdvGraphicColour(o));
  // Without its own rectangle the object leaves the sprite's rectangle as it is.
  if (o->s.rectOn) {
    KuvRect r;
    AdvGraphicRect(o, &r);
    kuv.KuvSpriteSetRect(h, &r);
  }
}

void AdvGraphicApplyAll() {
  for (GraphicObject* o = g.sentinel.next; o; o = o->next) AdvGraphicApply(o);
}

void AdvGraphicFollowParent(GraphicObject* child, GraphicObject* parent) {
  if (!child || !parent) return;
  GraphicSaved& c = child->s;
  // The child's saved base is overwritten with the parent's complete sums, while the child's own
  // offset channels still add on top. The parent's shake is left out because Shake hands it over
  // separately.
  c.colour[0] = ColourByte(parent, 0);
  c.colour[1] = ColourByte(parent, 1);
  c.colour[2] = ColourByte(parent, 2);
  c.colour[3] = ColourByte(parent, 3);
  const float sx = Scale(parent, 0), sy = Scale(parent, 1);
  c.scale[0] = sx;
  c.scale[1] = sy;
  for (int k = 0; k < 3; ++k) {
    c.pos[k] = PosNoShake(parent, k);
    c.rot[k] = Rot(parent, k);
    c.frot[k] = FRot(parent, k);
    c.fpos[k] = FPos(parent, k);
  }
  c.aspectType = parent->s.aspectType;

  // Scaled about the parent's centre.
  KuvApi& kuv = Kuv();
  const int32_t pw = kuv.KuvSpriteGetWidth(parent->hSprite), ph = kuv.KuvSpriteGetHeight(parent->hSprite);
  const int32_t cw = kuv.KuvSpriteGetWidth(child->hSprite), ch = kuv.KuvSpriteGetHeight(child->hSprite);
  const int32_t parentSize[2] = {pw, ph}, childSize[2] = {cw, ch};
  const float scale[2] = {sx, sy};
  // The child's sums are read after the copy above, so the distance between the centres includes
  // the child's own offsets.
  for (int k = 0; k < 2; ++k) {
    // Halves by arithmetic shift for the int position, by division for the float one.
    const int32_t d =
        Sum({PosNoShake(parent, k), parentSize[k] >> 1, Neg(PosNoShake(child, k)), Neg(childSize[k] >> 1)});
    // With scale 2, a parent at 100 and 200 wide, and a child 100 wide without own offsets, d is
    // 200 - 150 = 50. The position becomes 100 + 50 - 100 = 50, which puts the child's centre
    // twice as far from the parent's.
    c.pos[k] = Sum({c.pos[k], d, Neg(Trunc(float(d) * scale[k]))});
    const float fd = (FPos(parent, k) + float(parentSize[k] / 2)) - (FPos(child, k) + float(childSize[k] / 2));
    c.fpos[k] += fd - fd * scale[k];
  }
}

void AdvGraphicVelocityFold() {
  for (GraphicObject* o = g.sentinel.next; o; o = o->next) {
    GraphicSaved& s = o->s;
    const TransformChannel& v = o->velocity;
    for (int k = 0; k < 3; ++k) {
      s.pos[k] = Sum({s.pos[k], v.pos[k]});
      s.rot[k] = Sum({s.rot[k], v.rot[k]});
      s.fpos[k] += v.fpos[k];
      s.frot[k] += v.frot[k];
    }
    s.scale[0] += v.scale[0];
    s.scale[1] += v.scale[1];
    // The base saturates here: 250 plus 10 is kept as 255, and the excess is lost for later
    // offsets.
    for (int b = 0; b < 4; ++b) s.colour[b] = Clamp(int32_t(s.colour[b]) + Part(v.colour, b));
    // With the rectangle off, its velocity is dropped by the memset below instead of being folded
    // in.
    if (s.rectOn) {
      s.rect.left = Sum({s.rect.left, v.rect[0]});
      s.rect.top = Sum({s.rect.top, v.rect[1]});
      s.rect.right = Sum({s.rect.right, v.rect[2]});
      s.rect.bottom = Sum({s.rect.bottom, v.rect[3]});
    }
    // Once folded, the channel must return to zero, or the sums would count the same movement
    // twice.
    std::memset(&o->velocity, 0, sizeof o->velocity);
  }
}

uint8_t AdvGraphicColourB(const GraphicObject* o) { return ColourByte(o, 0); }
uint8_t AdvGraphicColourG(const GraphicObject* o) { return ColourByte(o, 1); }
uint8_t AdvGraphicColourR(const GraphicObject* o) { return ColourByte(o, 2); }
uint8_t AdvGraphicColourA(const GraphicObject* o) { return ColourByte(o, 3); }
uint32_t AdvGraphicColour(const GraphicObject* o) {
  // Alpha goes in the top byte and blue in the lowest: B 1, G 2, R 3, A 4 packs to 0x04030201.
  return uint32_t(ColourByte(o, 3)) << 24 | uint32_t(ColourByte(o, 2)) << 16 | uint32_t(ColourByte(o, 1)) << 8 |
         ColourByte(o, 0);
}
int32_t AdvGraphicPosX(const GraphicObject* o) { return Pos(o, 0); }
int32_t AdvGraphicPosY(const GraphicObject* o) { return Pos(o, 1); }
int32_t AdvGraphicPosZ(const GraphicObject* o) { return Pos(o, 2); }
float AdvGraphicFPosX(const GraphicObject* o) { return FPos(o, 0); }
float AdvGraphicFPosY(const GraphicObject* o) { return FPos(o, 1); }
float AdvGraphicFPosZ(const GraphicObject* o) { return FPos(o, 2); }
int32_t AdvGraphicRotX(const GraphicObject* o) { return Rot(o, 0); }
int32_t AdvGraphicRotY(const GraphicObject* o) { return Rot(o, 1); }
int32_t AdvGraphicRotZ(const GraphicObject* o) { return Rot(o, 2); }
float AdvGraphicFRotX(const GraphicObject* o) { return FRot(o, 0); }
float AdvGraphicFRotY(const GraphicObject* o) { return FRot(o, 1); }
float AdvGraphicFRotZ(const GraphicObject* o) { return FRot(o, 2); }
float AdvGraphicScaleX(const GraphicObject* o) { return Scale(o, 0); }
float AdvGraphicScaleY(const GraphicObject* o) { return Scale(o, 1); }

void AdvGraphicRect(const GraphicObject* o, KuvRect* out) {
  const KuvRect& r = o->s.rect;
  const int32_t* a = o->frame.actionRect;
  const int32_t* v = o->velocity.rect;
  const int32_t* n = o->ani.rect;
  // Rectangles have no kept or step part, so four terms are the whole sum.
  out->left = Sum({r.left, a[0], v[0], n[0]});
  out->top = Sum({r.top, a[1], v[1], n[1]});
  out->right = Sum({r.right, a[2], v[2], n[2]});
  out->bottom = Sum({r.bottom, a[3], v[3], n[3]});
}

void AdvGraphicPosNoShake(const GraphicObject* o, int32_t* x, int32_t* y) {
  *x = PosNoShake(o, 0);
  *y = PosNoShake(o, 1);
}
void AdvGraphicPosNoShakeF(const GraphicObject* o, float* x, float* y) {
  *x = FPos(o, 0);
  *y = FPos(o, 1);
}
void AdvGraphicPosNoShakeAt(int index, int32_t* x, int32_t* y) {
  *x = *y = 0;
  // An index outside the pool leaves the zeros set above.
  if (const GraphicObject* o = AdvGraphicGetObject(index)) AdvGraphicPosNoShake(o, x, y);
}
void AdvGraphicPosNoShakeFAt(int index, float* x, float* y) {
  *x = *y = 0;
  if (const GraphicObject* o = AdvGraphicGetObject(index)) AdvGraphicPosNoShakeF(o, x, y);
}
