// The message window's snapshot block: the record's head, the transforms and
// sprite settings of its objects, the page's texts and the read colours. No
// handle or id is stored; loading rebuilds the objects and redraws the page
// whole (hidden, with no page active).
#pragma once
#include "host/bytes.h"
#include "program/engine/state/game_state.h"

void AdvTextSave(GameContext* ctx, host::ByteCursor& c);
// Reads the block after the reset and rebuilds the window; a block with a
// layout out of bounds is read to its end and leaves no window (traced).
void AdvTextLoad(GameContext* ctx, host::ByteCursor& c);
// Passes over the block; false when it does not fit.
bool AdvTextCheck(const GameContext* ctx, host::ByteCursor& c);
