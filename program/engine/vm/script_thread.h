// Script messages and the script thread: two ways for the script to react
// outside its main line, both run on the game thread through the return list.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// Flags message slot n (0-7) with its parameter and marks a message pending;
// a slot outside 0-7 is refused.
void AdvMessagePost(GameContext* ctx, int32_t slot, int32_t parameter);

// The start of a frame's main update: when a handler label is set and a
// message is pending, pushes a return entry {pc, type 2}, jumps to the handler
// and runs the step loop. True when it did (the rest of the frame's update is
// skipped).
bool AdvMessageDispatch(GameContext* ctx);

// The scheduler's thread run: when the thread is created and enabled, enters
// its routine unless it is inside it already (return entry {pc, type 3}) and
// runs the step loop in the thread phase. Returns what the step loop returns
// (0: a background run began), 1 when the thread did not run.
int AdvScriptThreadRun(GameContext* ctx);
