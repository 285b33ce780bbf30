// The routines of the action kinds, by kind number (0-28). A null entry is
// skipped where it would be called. The runner hands create a copy of the
// section; create gives the section's state id (a block, the marker, or 0
// when the section cannot start yet); release ends a started section and
// frees its state, committing its full change (stop 0) or its change at the
// current progress (stop 1); finish commits the full change of a section that
// never started. To commit is to add to the object's velocity channel.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

struct GraphicObject;

using ActionCreateFn = uint32_t (*)(const ActionSection& copy);
using ActionUpdateFn = void (*)(uint32_t state);
using ActionReleaseFn = void (*)(uint32_t state, int stop);
using ActionFinishFn = void (*)(const ActionSection& section);

struct ActionKindTable {
  ActionCreateFn create[kActionKindCount];
  ActionUpdateFn update[kActionKindCount];
  ActionReleaseFn release[kActionKindCount];
  ActionFinishFn finish[kActionKindCount];
};

enum ActionKind : int {
  kActionStraight = 0,
  kActionShake = 1,
  kActionAlpha = 2,
  kActionWait = 3,
  kActionRotate = 4,
  kActionScale = 5,
  kActionMovepos = 6,
  kActionDecele = 7,
  kActionAccele = 8,
  kActionSound = 9,
  kActionShake2 = 10,
  kActionAnimation = 11,
  kActionAnimationEx = 12,
  kActionScaleEx = 13,
  kActionRotateEx = 14,
  kActionStraight2 = 15,
  kActionMoveRect = 16,
  kActionColor = 17,
  kActionCircle = 18,
  kActionCircleReturning = 19,
  kActionSetMaskReveal = 20,
  kActionSetMaskHide = 21,
  kActionShow = 22,
  kActionHide = 23,
  kActionSetAlpha = 24,
  kActionStraightDecele = 25,
  kActionEaseMove = 26,
  kActionEaseAlpha = 27,
  kActionScaleXY = 28,
};

const ActionKindTable& AdvActionKindTable();

// Kinds whose word 0 is not a graphic-object pool index (an SE channel, a
// layer number or script object ids).
bool AdvActionKindTargetsById(int kind);

// Linear progress: 1.0 for time 0, else min(1, min(elapsed, time) / time),
// elapsed counted from start on the platform clock.
float AdvActionLinearProgress(uint32_t start, uint32_t time);
// The object of a section's word 0 (null for -1 or out of the pool).
GraphicObject* AdvActionTarget(int32_t index);
// The object's sprite is there; else the kind's trace to window 0 and the
// message window's trace line after it.
bool AdvActionSpriteThere(const GraphicObject* object, const char* sjisTrace);
