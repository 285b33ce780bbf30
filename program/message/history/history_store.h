// The backlog store's operations: one append per step of a line, the
// Shift-JIS cut its fields get, the reset, and the snapshot block.
#pragma once
#include <cstdint>

#include "host/bytes.h"
#include "program/engine/state/game_state.h"

// Steps of a line, in the order the text commands make them.
enum HistoryAppendKind : int32_t {
  kHistoryName = 1,
  kHistoryText = 2,
  kHistoryVoice = 3,
  kHistoryPush = 4,
  kHistoryCommit = 5,           // at the running instruction
  kHistoryCommitSavePoint = 6,  // at the last snapshot's script point
};

// One step of a line into the store; nothing while it is disabled or for any
// other kind. text may be null (a name step then marks the line nameless).
void AdvHistoryAppend(GameContext* ctx, const char* text, int32_t kind);

// Scans the first n bytes (lead 0x80-0x9F, 0xE0-0xEF; trail 0x40-0x7E,
// 0x80-0xFC): at the first lead byte whose next byte is no trail byte, that
// next byte becomes the terminator. A lead byte as the n-th byte stays.
void AdvSjisCut(char* buffer, int n);

// The reset's part: entries, count and disabled to zero.
void AdvHistoryClear(GameContext* ctx);

// The snapshot block: the count as a u32, then the 128 entries; each piece
// goes in only when it fits ("save buffer over" otherwise).
void AdvHistorySave(GameContext* ctx, host::ByteCursor& c);
// Takes both back; each text field ends at its last byte.
void AdvHistoryLoad(GameContext* ctx, host::ByteCursor& c);
// The block fits and its count lies within 0-128.
bool AdvHistoryCheck(const GameContext* ctx, host::ByteCursor& c);
