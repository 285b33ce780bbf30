// The current wait icon of the message window: 0 the click wait, 1 skip,
// 2 auto.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// Makes icon index (0-2) the current one. While the current icon does not
// exist nothing changes. Else the current one is hidden and the new one, when
// it exists and the window is shown and not external, is shown: icon 0 only
// while the page waits, icons 1 and 2 unless the window is a novel page. An
// external window traces "bExternal = 1 : <page text>" (window 16) instead.
// An index outside 0-2 changes nothing.
void AdvTextSelectIcon(GameContext* ctx, int32_t index);
