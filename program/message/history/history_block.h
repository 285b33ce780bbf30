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

// The backlog page: what history_begin and the setting commands keep. None
// of it is saved; sprites, sounds and buttons are platform handles.
constexpr int kHistoryLineCount = kHistoryEntryCount;
constexpr int kHistoryImageSize = 32;

struct HistoryPoint {
  int32_t x, y;
};
struct HistoryRect {
  int32_t left, top, right, bottom;
};

struct HistoryPage {
  // Entry number + 1 of each shown line (0 = not shown): a push moves the
  // entries, so the page never points into them.
  int32_t lineVoice[kHistoryLineCount];
  uint32_t nameSprites[kHistoryLineCount];
  uint32_t textSprites[kHistoryLineCount];
  uint32_t voiceIconSprites[kHistoryLineCount];
  uint32_t highlight;
  uint32_t faceButtons[kHistoryLineCount];  // the line buttons' sprites, 0 none
  uint32_t jumpButtons[kHistoryLineCount];
  uint32_t separatorSprites[kHistoryLineCount];
  uint32_t sounds[3];  // the face group's hover and click sounds, the extra sound
  uint32_t normalColor, hoverColor;
  HistoryPoint namePos, textPos, voiceIconPos;
  HistoryPoint facePos;
  int32_t faceLabel;  // label number
  uint32_t faceSound;
  int32_t faceGroup, jumpGroup;
  int32_t jumpLabel, jumpHoverLabel;  // label numbers
  HistoryPoint jumpPos;
  char jumpImage[kHistoryImageSize];  // empty = no jump buttons
  uint32_t jumpArrivalLabel;          // label offset, 0 none
  HistoryPoint separatorPos;
  char separatorImage[kHistoryImageSize];
  int32_t lineSpacing;
  HistoryRect pageRect;  // left shifts every sprite; top limits; bottom is the newest line's base
  int32_t contentHeight;
  int32_t scrollRange;
  int32_t position;  // entry shown at the bottom
  int32_t voiceIconOn;
  char voiceIconImage[kHistoryImageSize];
  int32_t lineCount;
};
static_assert(sizeof(HistoryPage) == 3820);

// The page takes the room after open.
constexpr size_t kHistoryPageRoom = 4596;
static_assert(sizeof(HistoryPage) <= kHistoryPageRoom);

struct HistoryBlock {
  int32_t disabled;  // non-zero: AdvHistoryAppend does nothing
  int32_t count;     // valid lines, 0-128
  HistoryEntry entries[kHistoryEntryCount];
  int32_t open;  // 1 while the backlog page is shown
  union {
    HistoryPage page;
    uint8_t pageRoom[kHistoryPageRoom];
  };
};
static_assert(sizeof(HistoryBlock) == 67584);
static_assert(offsetof(HistoryBlock, entries) == 8 && offsetof(HistoryBlock, open) == 8 + 128 * 492);
// The store's part of a snapshot: the count, then every entry.
constexpr size_t kHistoryEntriesBytes = sizeof(HistoryEntry) * kHistoryEntryCount;
static_assert(kHistoryEntriesBytes == 62976);
