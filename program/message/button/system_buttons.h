// System buttons: 32 input events (mouse buttons, the wheel, function keys,
// cursor keys, Esc; entries 21-31 every frame) bound to script labels.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// "All entries" of system_btn_release and system_btn_enable.
constexpr int32_t kSystemButtonAll = 0xFFFF;

// The per-frame test after the button groups; 1 when an entry jumped.
int AdvSystemButtonUpdate(GameContext* ctx);
// Whether entry i's event happened this frame.
bool AdvSystemButtonEventIs(const GameContext* ctx, int entry);
