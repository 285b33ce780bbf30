// The button block of the snapshot: groups 0-3 with their sounds, roles and
// buttons (image operand, record, sprite settings, transform, and the name
// of a string-variable operand). Groups 4-15 are not saved.
#pragma once
#include "host/bytes.h"
#include "program/engine/state/game_state.h"

constexpr int kSavedButtonGroups = 4;
constexpr size_t kButtonGroupHeadBytes = 36;
constexpr size_t kButtonPieceBytes = 4 + 32 + sizeof(SpriteInfo) + 152;  // 560
constexpr size_t kButtonNameBytes = 32;

void AdvButtonSave(GameContext* ctx, host::ByteCursor& c);
// Rebuilds groups 0-3 after the reset; 1, or 0 when a group sound could not
// be loaded (the block is read to its end all the same, that sound left out).
int AdvButtonLoad(GameContext* ctx, host::ByteCursor& c);
// Passes over the block: false when it does not fit.
bool AdvButtonCheck(const GameContext* ctx, host::ByteCursor& c);
