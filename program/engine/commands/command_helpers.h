// What the command groups share: the trace line every command writes to
// debug window 10, the platform clock, and the lookup of a label argument.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"
#include "program/kuvapi/kuv_api.h"

// One trace line to window 10 (shown in debug mode only).
template <typename... Values>
void CommandTrace(const char* format, Values... values) {
  Kuv().KuvDebugPrintf(10, "", format, values...);
}

// The platform clock in ms.
inline uint32_t CommandNow() { return Kuv().KuvtimeGetTime(); }

// The code offset of label n; a label outside the table is refused with the
// trace "<command> : label <n> is not in the script" to window 0.
bool CommandLabelOffset(GameContext* ctx, const char* command, int32_t label, uint32_t* offset);
