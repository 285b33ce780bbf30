// Touch gestures for the script: a jump label per gesture id (3-7), kept in
// the GestureState, and the last ended gesture's record, which the platform
// hands over through the callback installed here.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"
#include "program/kuvapi/kuv_api.h"

constexpr int32_t kGestureFirstId = 3, kGestureLastId = 7;
inline bool AdvGestureIdOk(int32_t id) { return id >= kGestureFirstId && id <= kGestureLastId; }

// Copies the record into the last gesture record; when a label is stored for
// its id, pushes a return entry {pc, type 0} and jumps to the label (an
// allocation failure goes to the error log and nothing jumps).
void AdvGestureCallback(GameContext* ctx, const KuvGestureRecord* record);
// Hands the callback to the platform for this context.
void AdvGestureCallbackInstall(GameContext* ctx);
// A value of the last gesture: 0 its argument, 1 and 2 its point (for press
// and tap the packed offset), 3 the sequence id, 4 the instance id; all
// relative to the desktop's top left where the system gives screen values.
int32_t AdvGestureInfo(GameContext* ctx, int32_t selector);
