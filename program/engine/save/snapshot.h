// The snapshot: the game's state as one flat byte image in save buffer 1,
// a fixed header and then 27 blocks in a fixed order, written and read back
// in exactly that order. Each block is a small routine over a bounded
// little-endian cursor (one layout for both directions); a module registers
// the routines of its blocks, and a block nobody has registered writes and
// reads nothing, so the order of what exists never changes.
//
// Header (offsets in bytes; N the thumbnail byte count at capture time):
//   0 lock word (0; save_lock sets it in a file)   4 title
//   8 save text (4096)   4104 mosaic flag   4108 script point
//   4112 after-load label   4116 thumbnail width   4120 height
//   4124 N   4128 screen-thumbnail flag   4132 N bytes of thumbnail pixels
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/bytes.h"
#include "program/engine/state/game_state.h"

constexpr uint32_t kSaveBufferBytes = 2 * 1024 * 1024;

enum : uint32_t {
  kSnapLockAt = 0,
  kSnapTitleAt = 4,
  kSnapTextAt = 8,
  kSnapMosaicAt = 4104,
  kSnapScriptPointAt = 4108,
  kSnapAfterLoadAt = 4112,
  kSnapThumbWidthAt = 4116,
  kSnapThumbHeightAt = 4120,
  kSnapThumbBytesAt = 4124,
  kSnapScreenThumbAt = 4128,
  kSnapThumbnailAt = 4132,  // the header's size
};

// The blocks, numbered in their order.
enum SnapshotBlockNumber : int {
  kBlockUserMemory = 1,
  kBlockMemoryStack = 2,
  kBlockStringVariables = 3,
  kBlockScriptWords = 4,
  kBlockSkipPointWords = 5,
  kBlockHistoryCounters = 6,
  kBlockArgStack = 7,
  kBlockFrames = 8,
  kBlockPlayerName = 9,
  kBlockPlayerNameWords = 10,
  kBlockButtons = 11,        // AdvButtonSave / AdvButtonLoad
  kBlockSelectWords = 12,
  kBlockScriptThread = 13,
  kBlockGraphic = 14,        // AdvGraphicSave / AdvGraphicLoad
  kBlockEffect = 15,         // AdvEffectSave / AdvEffectLoad
  kBlockFx = 16,             // AdvFxSave / AdvFxLoad
  kBlockBgm = 17,
  kBlockSoundWord = 18,      // 18-21 are read back by AdvSeLoad in one call
  kBlockSoundSettings = 19,
  kBlockSoundSettings2 = 20,
  kBlockSeChannels = 21,
  kBlockVoice = 22,
  kBlockBgv = 23,
  kBlockHistory = 24,
  kBlockText = 25,           // AdvTextSave / AdvTextLoad
  kBlockActions = 26,        // AdvActionSave / AdvActionLoad
  kBlockReturnList = 27,
  kSnapshotBlockCount = 27,
};

// The routines of one block. Each may be null (the block is not there).
struct SnapshotBlock {
  // Writes the block at the cursor, a writer bounded by buffer 1. A block
  // that does not fit is left out whole ("save buffer over").
  void (*save)(GameContext* ctx, host::ByteCursor& c);
  // Reads the block back after the reset; the cursor ends at the length
  // mark, and a field past it leaves its value as the reset left it.
  void (*load)(GameContext* ctx, host::ByteCursor& c);
  // Passes over the block in bytes not trusted yet: false when it does not
  // fit or a count in it is out of its table's bounds. A module with a load
  // routine has a check.
  bool (*check)(const GameContext* ctx, host::ByteCursor& c);
};

// Sets the routines of block n (1-27). Start-up registers every module's
// blocks here (program/main/modules.cpp).
void AdvSnapshotBlockRegister(int block, const SnapshotBlock& routines);
// The engine's own blocks only (1-10, 13, 27): what start-up begins with.
void AdvSnapshotBlocksReset();

// Writes the snapshot into buffer 1 from the position and sets the
// snapshot-valid flag. The caller sets the script point and the position
// first. Allocates nothing and touches no file; the thumbnail read-back is
// its only platform call.
void AdvSnapshotCapture(GameContext* ctx);
// Reads the snapshot in buffer 1 from the position up to the length mark
// after a reset, and sets the program counter to its script point. "load
// error" when the snapshot does not end at the length mark.
void AdvSnapshotRestore(GameContext* ctx);
// 1 while history_load restores (BGM channels are not faded in).
int& AdvHistoryLoadFlag();

// The dry parse of bytes that are to become a snapshot: at most 2 MiB and at
// least the header, a thumbnail of the running game's size, every block
// inside the bytes with its counts in bounds, ending at their end.
bool AdvSnapshotCheck(const GameContext* ctx, const uint8_t* data, size_t size);

// The bounded append of other modules' save routines: size bytes at the
// position, or the trace "save buffer over" and nothing when they do not fit
// the buffer. The bytes written (0 or size).
uint32_t AdvSaveBufferWrite(SaveState* save, const void* data, uint32_t size);

// The screen thumbnail, mosaic when the SaveState or the SystemRecord asks.
void AdvSnapshotThumbnailTake(GameContext* ctx);

// Rebuilds every module from the snapshot just taken and resumes the script
// (the end of a skip): reset, restore, button input locked for 100 ms, then
// the after-load label is followed or the script stops.
void AdvLoadResume(GameContext* ctx);
// The common ending of a load: button input locked for 100 ms; with an
// after-load label, the current point goes on the return list and the
// script jumps to it; without one the step stops.
void AdvAfterLoadFollow(GameContext* ctx);
