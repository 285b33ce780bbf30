// Pieces shared by the kind routines of the action families: saturating
// conversions, the vector state of the straight moves, the progress measures
// and the per-family table fillers.
#pragma once
#include <cstdint>

#include "program/graphics/action/action_kinds.h"
#include "program/graphics/action/action_state.h"
#include "program/graphics/object/graphic_object.h"

namespace action {

// Truncation toward zero, held to the int range (NaN gives 0).
int32_t Trunc(float v);
int32_t Trunc(double v);
// A non-negative truncation held to the unsigned range (negatives give 0).
uint32_t TruncUnsigned(float v);
inline int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int16_t Add16(int16_t a, int32_t b) { return int16_t(uint16_t(uint32_t(a) + uint32_t(b))); }

// A move by three integer deltas: their floats and rounding offsets of +-0.5.
struct VectorState {
  GraphicObject* object;
  int32_t d[3];
  float fd[3];
  float h[3];
  uint32_t time;
  uint32_t start;
};
void VectorSet(VectorState& v, const int32_t* words, uint32_t time);
// Adds the rounded change at progress p to an integer and a float triple.
void VectorAt(const VectorState& v, float p, int32_t* pos, float* fpos);
// Adds the whole deltas to the velocity position.
void VectorFull(GraphicObject* o, const int32_t* d);

// The section's state block of type T, zero-filled; 0 without memory.
template <typename T>
uint32_t NewState(T** out) {
  const uint32_t id = AdvActionStateNew(sizeof(T));
  *out = AdvActionStateOf<T>(id);
  return *out ? id : 0;
}

// Elapsed ms since start on the platform clock (unsigned).
uint32_t Elapsed(uint32_t start);
// min(elapsed, time), or min(elapsed + 1, time) with plusOne.
uint32_t Clamped(uint32_t start, uint32_t time, bool plusOne = false);
// The easing window of a section's word 18 (start low 16 bits, end high).
inline uint32_t WindowStart(int32_t w) { return uint32_t(w) & 0xFFFFu; }
inline uint32_t WindowEnd(int32_t w) { return uint32_t(w) >> 16; }

inline void SetKind(ActionKindTable& t, int kind, ActionCreateFn c, ActionUpdateFn u, ActionReleaseFn r,
                    ActionFinishFn f) {
  t.create[kind] = c;
  t.update[kind] = u;
  t.release[kind] = r;
  t.finish[kind] = f;
}

void FillMotionKinds(ActionKindTable& t);
void FillEffectKinds(ActionKindTable& t);
void FillWipeKinds(ActionKindTable& t);

}  // namespace action
