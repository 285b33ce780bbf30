// The backlog's store: the last 128 lines the message window showed, newest
// first, in the layout every snapshot stores. Included by game_state.h.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kHistoryEntryCount = 128;
constexpr int kHistoryNameSize = 64;
constexpr int kHistoryTextSize = 384;
constexpr int kHistoryVoiceSize = 32;

struct HistoryEntry {
  char name[kHistoryNameSize];  // a line without a name holds 0x00 0x81
  char text[kHistoryTextSize];
  char voice[kHistoryVoiceSize];  // empty = no voice
  uint32_t scriptPoint;
  int32_t historyId;  // the backlog jump file of the line, -1 none
  uint32_t faceButton;
};
static_assert(sizeof(HistoryEntry) == 492);
static_assert(offsetof(HistoryEntry, text) == 64 && offsetof(HistoryEntry, voice) == 448);
static_assert(offsetof(HistoryEntry, scriptPoint) == 480 && offsetof(HistoryEntry, historyId) == 484);
static_assert(offsetof(HistoryEntry, faceButton) == 488);

// The page fields of the backlog page take the room after open.
constexpr size_t kHistoryPageRoom = 500;

struct HistoryBlock {
  int32_t disabled;  // non-zero: AdvHistoryAppend does nothing
  int32_t count;     // valid lines, 0-128
  HistoryEntry entries[kHistoryEntryCount];
  int32_t open;  // 1 while the backlog page is shown
  uint8_t page[kHistoryPageRoom];
};
static_assert(sizeof(HistoryBlock) == 63488);
static_assert(offsetof(HistoryBlock, entries) == 8 && offsetof(HistoryBlock, open) == 8 + 128 * 492);
// The store's part of a snapshot: the count, then every entry.
constexpr size_t kHistoryEntriesBytes = sizeof(HistoryEntry) * kHistoryEntryCount;
static_assert(kHistoryEntriesBytes == 62976);
