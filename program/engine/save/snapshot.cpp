/*
 * Packs the game state into buffer 1 as one byte image and unpacks it again. The image is the
 * header, the thumbnail pixels, then the registered blocks in number order, with nothing added
 * between them, so each block's load and check must consume just what its save wrote. Capture
 * writes from the save position onwards, restore reads from the position to the length mark, and
 * AdvSnapshotCheck walks the same layout without loading it. After a restore, AdvAfterLoadFollow
 * decides whether the script stops or first runs a label.
 */
#include "program/engine/save/snapshot.h"

#include <algorithm>
#include <cstring>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/save/snapshot_blocks.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/vm/vm.h"
#include "program/kuvapi/kuv_api.h"

namespace {

// Indexed by block number from 1; entry 0 stays empty.
SnapshotBlock g_table[kSnapshotBlockCount + 1];
bool g_tableSet = false;
int g_historyLoad = 0;

// The table, with the engine's blocks in it before start-up has run.
SnapshotBlock* Blocks() {
  if (!g_tableSet) AdvSnapshotBlocksReset();
  return g_table;
}

void TraceOver() { Kuv().KuvDebugPrintf(0, "", "save buffer over"); }

// One bounded write at the position: the piece goes in whole or not at all.
template <typename Write>
void WritePiece(SaveState& s, Write write) {
  // The position moves only after a complete fit, so whatever an overrun leaves behind lies past
  // the end of the image.
  const uint32_t at = std::min(s.position, kSaveBufferBytes);
  host::ByteCursor c = host::ByteCursor::Writer(s.buffer1 + at, kSaveBufferBytes - at);
  write(c);
  if (c.overrun()) {
    TraceOver();
    return;
  }
  s.position = at + uint32_t(c.position());
}

// The header less the thumbnail pixels, in both directions. A reader keeps
// the lock word out of the state.
void HeaderFields(host::ByteCursor& c, SaveState& s) {
  // This order is the stored format: StoredShape and the save file writer use fixed offsets into
  // it, so a moved or resized field breaks both.
  int32_t lock = 0;
  host::Field(c, lock);
  host::Field(c, s.title);
  host::Field(c, s.saveText);
  host::Field(c, s.mosaic);
  host::Field(c, s.scriptPoint);
  host::Field(c, s.afterLoadLabel);
  host::Field(c, s.thumbWidth);
  host::Field(c, s.thumbHeight);
  host::Field(c, s.thumbBytes);
  host::Field(c, s.screenThumbnail);
}

struct ThumbnailShape {
  int32_t width, height, bytes;
};

// A shape whose byte count is its pixels' (nothing else is drawn into a
// thumbnail buffer).
bool ShapeSound(const ThumbnailShape& t) {
  // For example, 128 x 72 is 9216 pixels and needs 36864 bytes. The 64-bit product cannot overflow
  // on large stored sizes.
  return t.width >= 0 && t.height >= 0 && t.bytes >= 0 && t.bytes % 4 == 0 &&
         int64_t(t.width) * t.height == t.bytes / 4;
}

ThumbnailShape StoredShape(const uint8_t* header) {
  return {int32_t(host::LoadLe32(header + kSnapThumbWidthAt)), int32_t(host::LoadLe32(header + kSnapThumbHeightAt)),
          int32_t(host::LoadLe32(header + kSnapThumbBytesAt))};
}

// The header and the thumbnail back into the SaveState. A snapshot taken at
// another thumbnail size brings its own buffer; a shape that does not hold
// together leaves the thumbnail as it is.
void ReadHeader(SaveState& s, host::ByteCursor& c) {
  // Fields are read into a copy, so a header cut short changes nothing.
  SaveState read = s;
  HeaderFields(c, read);
  if (c.overrun()) return;
  read.saveText[sizeof read.saveText - 1] = '\0';
  const ThumbnailShape shape{read.thumbWidth, read.thumbHeight, read.thumbBytes};
  const ThumbnailShape kept{s.thumbWidth, s.thumbHeight, s.thumbBytes};
  std::memcpy(&s, &read, sizeof s);
  // The old shape goes back in until the new pixels are at hand, because thumbPixels still has the
  // old size.
  s.thumbWidth = kept.width;
  s.thumbHeight = kept.height;
  s.thumbBytes = kept.bytes;
  if (!ShapeSound(shape)) {
    // The stated bytes are still passed over, to reach the first block.
    c.Skip(size_t(uint32_t(shape.bytes)));
    return;
  }
  const uint8_t* pixels = c.Take(size_t(shape.bytes));
  if (!pixels) return;
  if (shape.bytes != kept.bytes) {
    uint8_t* fresh = shape.bytes ? static_cast<uint8_t*>(Kuv().KuvMemoryAlloc(shape.bytes, 0)) : nullptr;
    // Allocating before freeing means that a failure keeps the old buffer together with its
    // matching size.
    if (shape.bytes && !fresh) return;
    Kuv().KuvMemoryFree(s.thumbPixels);
    s.thumbPixels = fresh;
  }
  s.thumbWidth = shape.width;
  s.thumbHeight = shape.height;
  s.thumbBytes = shape.bytes;
  if (shape.bytes) std::memcpy(s.thumbPixels, pixels, size_t(shape.bytes));
}

}  // namespace

void AdvSnapshotBlockRegister(int block, const SnapshotBlock& routines) {
  if (block >= 1 && block <= kSnapshotBlockCount) Blocks()[block] = routines;
}

void AdvSnapshotBlocksReset() {
  for (SnapshotBlock& b : g_table) b = {};
  // Set before registering: AdvSnapshotBlockRegister goes through Blocks, which would otherwise
  // call this reset again without end.
  g_tableSet = true;
  AdvSnapshotEngineBlocksRegister();
}

int& AdvHistoryLoadFlag() { return g_historyLoad; }

void AdvSnapshotThumbnailTake(GameContext* ctx) {
  SaveState& s = ctx->save;
  if (!s.thumbPixels) return;
  auto* out = reinterpret_cast<uint32_t*>(s.thumbPixels);
  if (s.mosaic || AdvEngineHooks().system.allMosaicIs(ctx))
    Kuv().KuvThumbnailCreateMosaic(out, s.thumbBytes, s.thumbWidth, s.thumbHeight, 6);
  else
    Kuv().KuvThumbnailCreate(out, s.thumbBytes, s.thumbWidth, s.thumbHeight);
}

// Appends at the current position and does not rewind it, so a caller that wants the image at the
// buffer's start must set the position to 0 first.
void AdvSnapshotCapture(GameContext* ctx) {
  SaveState& s = ctx->save;
  if (s.screenThumbnail && !AdvFastForwardIs(ctx)) AdvSnapshotThumbnailTake(ctx);
  if (s.buffer1) {
    WritePiece(s, [&](host::ByteCursor& c) { HeaderFields(c, s); });
    WritePiece(s, [&](host::ByteCursor& c) { c.Bytes(s.thumbPixels, size_t(std::max(s.thumbBytes, 0))); });
    const SnapshotBlock* blocks = Blocks();
    for (int n = 1; n <= kSnapshotBlockCount; ++n)
      if (blocks[n].save) WritePiece(s, [&](host::ByteCursor& c) { blocks[n].save(ctx, c); });
  }
  s.snapshotValid = 1;
}

void AdvSnapshotRestore(GameContext* ctx) {
  SaveState& s = ctx->save;
  if (s.buffer1) {
    const uint32_t end = std::min(s.lengthMark, kSaveBufferBytes);
    const uint32_t at = std::min(s.position, end);
    host::ByteCursor c = host::ByteCursor::Reader(s.buffer1 + at, end - at);
    ReadHeader(s, c);
    const SnapshotBlock* blocks = Blocks();
    for (int n = 1; n <= kSnapshotBlockCount; ++n)
      if (blocks[n].load) blocks[n].load(ctx, c);
    s.position = at + uint32_t(c.position());
    // This only traces: what the blocks have loaded stays loaded, so bytes from a file need
    // AdvSnapshotCheck beforehand.
    if (c.overrun() || s.position != s.lengthMark) Kuv().KuvDebugPrintf(0, "", "load error");
  }
  // Set last, so the header's script point wins over a program counter that a block's load may
  // have set.
  ctx->cursor.pc = s.scriptPoint;
}

bool AdvSnapshotCheck(const GameContext* ctx, const uint8_t* data, size_t size) {
  if (size < kSnapThumbnailAt || size > kSaveBufferBytes) return false;
  const ThumbnailShape shape = StoredShape(data);
  // A file with another thumbnail size is refused here, although ReadHeader could take one.
  if (!ShapeSound(shape) || shape.bytes != ctx->save.thumbBytes) return false;
  host::ByteCursor c = host::ByteCursor::Reader(data, size);
  c.Skip(kSnapThumbnailAt + size_t(shape.bytes));
  const SnapshotBlock* blocks = Blocks();
  for (int n = 1; n <= kSnapshotBlockCount; ++n)
    if (blocks[n].check && !blocks[n].check(ctx, c)) return false;
  return c.ok() && c.remaining() == 0;
}

uint32_t AdvSaveBufferWrite(SaveState* save, const void* data, uint32_t size) {
  // The position is tested before the subtraction, which would otherwise wrap. With 10 bytes left,
  // a size of 20 is refused whole.
  if (!save->buffer1 || save->position > kSaveBufferBytes || size > kSaveBufferBytes - save->position) {
    TraceOver();
    return 0;
  }
  if (size) std::memcpy(save->buffer1 + save->position, data, size);
  save->position += size;
  return size;
}

void AdvAfterLoadFollow(GameContext* ctx) {
  AdvButtonInputLock(ctx, 100);
  const SaveState& s = ctx->save;
  if (s.afterLoadLabel == -1) {
    ctx->cursor.stop = 1;
    return;
  }
  // The restored position is pushed first, so the label's routine returns to where the snapshot
  // was taken.
  AdvDataEntryPush(ctx, kListReturn, ctx->cursor.pc, kEntryGosub);
  AdvScriptJump(ctx, uint32_t(s.afterLoadLabel));
}

void AdvLoadResume(GameContext* ctx) {
  SaveState& s = ctx->save;
  AdvScriptReset(ctx);
  // Expects the position at the end of the image: 5000 there makes the mark 5000, and reading then
  // starts at 0.
  s.lengthMark = s.position;
  s.position = 0;
  AdvSnapshotRestore(ctx);
  s.snapshotValid = 1;
  AdvAfterLoadFollow(ctx);
}
