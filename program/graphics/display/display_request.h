// The display queue's entry: requests that the next run applies, in order.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"
#include "program/engine/vm/return_list.h"

constexpr uint32_t kDisplaySpriteRelease = 0x030005;  // sp_cls: release a sprite

struct DisplayRequest {
  uint32_t opcode;
  uint32_t words[3];
};
static_assert(sizeof(DisplayRequest) == 16);

// Appends {opcode, a, b, c} at the tail of the tagged list; 0 when no block
// or list entry could be had (nothing is queued then).
int AdvDisplayRequestPush(GameContext* ctx, uint32_t opcode, uint32_t a, uint32_t b, uint32_t c);
