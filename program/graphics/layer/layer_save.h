// Block 14 of the snapshot: the face slots, then layers 0-63, each as the
// empty word or its image operand followed by the sprite's settings, the
// object's transform and display record, the layer's words, its eight
// operation slots, its texts and, for a string-variable operand, the name.
// Layers 64-127 are not stored.
#pragma once
#include <cstdint>

#include "host/bytes.h"
#include "program/engine/state/game_state.h"

// Bytes of a stored layer before its text list, after the operand word.
constexpr uint32_t kLayerPieceBytes = 372 + 152 + 132 + 4 + 4 + 4 + 16 + 4 + 640;
// A text entry without its bytes: eight words and the length.
constexpr uint32_t kLayerTextHeadBytes = 9 * 4;

void AdvGraphicSave(GameContext* ctx, host::ByteCursor& c);
// Rebuilds the stored layers after the reset: images (through graphic.dat),
// sprite settings, replayed operations, texts, filters, shakes, movies and
// animations; the face images hidden at the end.
void AdvGraphicLoad(GameContext* ctx, host::ByteCursor& c);
// The dry parse: false when the block does not fit the bytes.
bool AdvGraphicCheck(const GameContext* ctx, host::ByteCursor& c);

// Registers block 14 in the snapshot's block table.
void AdvGraphicSnapshotBlocksRegister();
