// The two script hooks of link words: the page hook (once per page that has
// link words) and the leave hook (at the end of such a page, and at the
// script reset). Both push a plain return entry and jump to their label.
#pragma once
#include "program/engine/state/game_state.h"

void AdvTipsPageCall(GameContext* ctx);
void AdvTipsLeaveCall(GameContext* ctx);

// The parameter word of link index for tips_get_param (0 outside 0-31 or for
// an unknown parameter), with the font effect that the end sizes adjust by.
int32_t AdvTipsParam(const GameContext* ctx, int32_t index, int32_t parameter, int32_t effect);
