/*
 * Reads the script image and its four side tables into zero-filled heap blocks that the context
 * owns, and resolves label numbers against them. AdvScriptLoad and AdvScriptDataCheck share
 * LoadAll, which checks each file and stops at the first failure. Blocks stored by then stay in
 * the context, so AdvScriptImagesRelease has to follow a failed load as well as a finished one.
 * Loading overwrites the pointers without freeing them, so release comes before a second load. The
 * remaining functions read words, byte ranges or whole files through the same platform layer.
 */
#include "program/engine/state/script_load.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "host/bytes.h"
#include "host/file.h"
#include "program/engine/state/data_format.h"
#include "program/engine/system/game_end.h"
#include "program/kuvapi/kuv_api.h"

namespace {

// Blocks come from calloc because AdvScriptImagesRelease gives them back with std::free.
uint8_t* HeapBlock(uint32_t bytes) { return static_cast<uint8_t*>(std::calloc(size_t(bytes), 1)); }

uint8_t* ReadWhole(const char* name, uint32_t* size, uint32_t* read) {
  return AdvPlatformFileRead(name, HeapBlock, size, read);
}

// A side table: opened, read whole, unscrambled when marked. A table shorter
// than its header is refused like a missing one, and so is a count that the
// table cannot hold (unitSize 0: the table has no count).
bool LoadTable(const char* name, uint32_t unitSize, uint8_t** image, uint32_t* size) {
  uint32_t bytes = 0, read = 0;
  uint8_t* block = ReadWhole(name, &bytes, &read);
  if (!block) return false;
  if (bytes < kDataHeaderSize) {
    std::free(block);
    return false;
  }
  // The header stays outside the unscrambled range, so its mark and count are read as stored.
  if (block[0] == kDataScrambledMark) AdvDataUnscramble(block + kDataHeaderSize, bytes - kDataHeaderSize);
  *image = block;
  *size = bytes;
  // The block already belongs to the context here. A refused count must not free it, or the later
  // release would free it twice.
  return !unitSize || AdvDataCountFits(host::LoadLe32(block + kDataCountOffset), bytes, unitSize);
}

// Loads the five files into ctx; the load error of the first that fails, or
// null.
const char* LoadAll(GameContext* ctx) {
  ScriptCursor& c = ctx->cursor;
  uint32_t size = 0, read = 0;
  uint8_t* image = ReadWhole("Script.src", &size, &read);
  // The image must be read whole, carry the magic and name an entry inside it.
  if (!image || read != size || size < kScriptHeaderSize ||
      std::memcmp(image, kScriptMagic, sizeof kScriptMagic) != 0) {
    // Also reached when no block was returned; free accepts null.
    std::free(image);
    return "script load error";
  }
  uint32_t entry = host::LoadLe32(image + kScriptEntryOffset);
  if (entry < kCodeBase || entry > size) {
    std::free(image);
    return "script load error";
  }
  // The cursor is filled only after every check on the image has passed, so a refused image leaves
  // it as it was.
  c.image = image;
  c.size = size;
  c.pc = entry;
  c.codeBase = kCodeBase;
  c.entryPc = entry;

  DataFileSet& d = ctx->data;
  if (!LoadTable("File.dat", kFileRecordSize, &d.file, &d.fileSize)) return "filelist load error";
  if (!LoadTable("Text.dat", kTextEntryMinSize, &d.text, &d.textSize)) return "textlist load error";
  if (!LoadTable("Mem.dat", 0, &d.mem, &d.memSize)) return "tablelist load error";
  if (!LoadTable("Point.dat", 0, &d.point, &d.pointSize)) return "pointlist load error";
  return nullptr;
}

}  // namespace

int AdvScriptLoad(GameContext* ctx) {
  const char* error = LoadAll(ctx);
  if (!error) return 1;
  Kuv().KuvDebugPrintf(0, "", "%s", error);
  AdvGameFail(GameFailure::kNotStarted, error);
  return 0;
}

const char* AdvScriptDataCheck() {
  // A context takes over nine megabytes, too much for an ordinary stack. Zero-filling gives the
  // release null pointers for the tables that a failed load did not reach.
  auto* ctx = static_cast<GameContext*>(std::calloc(1, sizeof(GameContext)));
  if (!ctx) return "script load error";
  const char* error = LoadAll(ctx);
  // The error outlives the context because LoadAll returns string literals.
  AdvScriptImagesRelease(ctx);
  std::free(ctx);
  return error;
}

uint8_t* AdvPlatformFileRead(const char* name, uint8_t* (*allocate)(uint32_t bytes), uint32_t* size, uint32_t* read) {
  FileWindow window{};
  KuvFile h = Kuv().KuvFileCreate(name, &window);
  if (h == KUV_INVALID_FILE) return nullptr;
  // At the largest 32-bit size, adding the spare byte would wrap to an allocation of 0 bytes.
  uint8_t* block = window.size < UINT32_MAX ? allocate(window.size + 1) : nullptr;
  if (!block) {
    host::CloseHandle(h);
    return nullptr;
  }
  uint32_t total = 0;
  // One read may deliver less than asked, so 100 bytes can arrive as 60 and then 40. A failed or
  // empty read ends the loop, and the block is still returned; the caller compares *read with
  // *size.
  while (total < window.size) {
    uint32_t got = 0;
    if (!host::ReadFile(h, block + total, window.size - total, &got) || got == 0) break;
    total += got;
  }
  host::CloseHandle(h);
  *size = window.size;
  *read = total;
  return block;
}

bool AdvPlatformFileBytes(const char* name, uint32_t offset, uint8_t* out, uint32_t count, uint32_t* size) {
  FileWindow window{};
  KuvFile h = Kuv().KuvFileCreate(name, &window);
  if (h == KUV_INVALID_FILE) return false;
  uint32_t got = 0;
  // The sum is taken in 64 bits: offset 0xFFFFFFFC with count 8 would wrap to 4 in 32 bits and
  // pass.
  bool ok = uint64_t(window.size) >= uint64_t(offset) + count &&
            host::SetFilePointer(h, int64_t(window.start) + offset, host::kFileBegin) >= 0 &&
            host::ReadFile(h, out, count, &got) && got == count;
  host::CloseHandle(h);
  if (ok && size) *size = window.size;
  return ok;
}

bool AdvPlatformFileWord(const char* name, uint32_t offset, uint32_t* value, uint32_t* size) {
  uint8_t bytes[4] = {};
  if (!AdvPlatformFileBytes(name, offset, bytes, 4, size)) return false;
  *value = host::LoadLe32(bytes);
  return true;
}

bool AdvTableCount(const char* name, uint32_t unitSize, uint32_t* count) {
  uint32_t size = 0;
  // The first call fills size before the second uses it. *count is written even when it is then
  // refused, so only the return value tells whether it counts.
  return AdvPlatformFileWord(name, kDataCountOffset, count, &size) && AdvDataCountFits(*count, size, unitSize);
}

void AdvScriptImagesRelease(GameContext* ctx) {
  std::free(ctx->cursor.image);
  // Cleared pointers make a repeated release harmless.
  ctx->cursor.image = nullptr;
  ctx->cursor.size = 0;
  DataFileSet& d = ctx->data;
  std::free(d.file);
  std::free(d.text);
  std::free(d.mem);
  std::free(d.point);
  d = DataFileSet{};
}

bool AdvLabelGet(const GameContext* ctx, int32_t n, uint32_t* offset) {
  // Label 0 needs no table and works before Point.dat is loaded.
  if (n == 0) {
    *offset = 0;
    return true;
  }
  const DataFileSet& d = ctx->data;
  if (n < 0 || !d.point) return false;
  // Label n lies at size - 4n and must stay inside the payload.
  uint64_t back = uint64_t(n) * 4;
  // The first test keeps the subtraction from wrapping. With a 16-byte header and a size of 28,
  // labels 1 to 3 lie at 24, 20 and 16; label 4 would lie at 12, inside the header, and is
  // refused.
  if (back > d.pointSize || d.pointSize - back < kDataHeaderSize) return false;
  uint32_t value = host::LoadLe32(d.point + (d.pointSize - back));
  // The target codeBase + value must lie inside the script image.
  if (uint64_t(ctx->cursor.codeBase) + value > ctx->cursor.size) return false;
  *offset = value;
  return true;
}

bool AdvPlatformFileRead(const char* name, std::string* out) {
  FileWindow window{};
  KuvFile h = Kuv().KuvFileCreate(name, &window);
  if (h == KUV_INVALID_FILE) return false;
  bool ok = false;
  // Catching the failed allocation here lets the handle still be closed.
  try {
    out->assign(window.size, '\0');
    uint32_t got = 0;
    ok = host::SetFilePointer(h, window.start, host::kFileBegin) >= 0 &&
         host::ReadFile(h, out->data(), window.size, &got) && got == window.size;
  } catch (const std::bad_alloc&) {
  }
  host::CloseHandle(h);
  return ok;
}
