#include "program/engine/state/script_load.h"

#include <cstdlib>
#include <cstring>

#include "program/engine/state/data_format.h"
#include "host/file.h"
#include "program/kuvapi/kuv_api.h"

namespace {

// Reads the data window of a file opened by the platform into a new
// zero-filled block (one spare byte keeps a last unterminated text bounded).
// *read is the byte count actually read. Null when the file does not open or
// the memory is missing.
uint8_t* ReadWhole(const char* name, uint32_t* size, uint32_t* read) {
  FileWindow window{};
  KuvFile h = Kuv().KuvFileCreate(name, &window);
  if (h == KUV_INVALID_FILE) return nullptr;
  uint8_t* block = static_cast<uint8_t*>(std::calloc(size_t(window.size) + 1, 1));
  if (!block) {
    host::CloseHandle(h);
    return nullptr;
  }
  uint32_t total = 0;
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

int Fail(const char* message) {
  Kuv().KuvDebugPrintf(0, "", "%s", message);
  return 0;
}

// A side table: opened, read whole, unscrambled when marked. A table shorter
// than its header is refused like a missing one.
bool LoadTable(const char* name, uint8_t** image, uint32_t* size) {
  uint32_t bytes = 0, read = 0;
  uint8_t* block = ReadWhole(name, &bytes, &read);
  if (!block) return false;
  if (bytes < kDataHeaderSize) {
    std::free(block);
    return false;
  }
  if (block[0] == kDataScrambledMark) AdvDataUnscramble(block + kDataHeaderSize, bytes - kDataHeaderSize);
  *image = block;
  *size = bytes;
  return true;
}

}  // namespace

int AdvScriptLoad(GameContext* ctx) {
  ScriptCursor& c = ctx->cursor;
  uint32_t size = 0, read = 0;
  uint8_t* image = ReadWhole("Script.src", &size, &read);
  // The image must be read whole, carry the magic and name an entry inside it.
  if (!image || read != size || size < kScriptHeaderSize ||
      std::memcmp(image, kScriptMagic, sizeof kScriptMagic) != 0) {
    std::free(image);
    return Fail("script load error");
  }
  uint32_t entry = host::LoadLe32(image + kScriptEntryOffset);
  if (entry < kCodeBase || entry > size) {
    std::free(image);
    return Fail("script load error");
  }
  c.image = image;
  c.size = size;
  c.pc = entry;
  c.codeBase = kCodeBase;
  c.entryPc = entry;

  DataFileSet& d = ctx->data;
  if (!LoadTable("File.dat", &d.file, &d.fileSize)) return Fail("filelist load error");
  if (!LoadTable("Text.dat", &d.text, &d.textSize)) return Fail("textlist load error");
  if (!LoadTable("Mem.dat", &d.mem, &d.memSize)) return Fail("tablelist load error");
  if (!LoadTable("Point.dat", &d.point, &d.pointSize)) return Fail("pointlist load error");
  return 1;
}

void AdvScriptImagesRelease(GameContext* ctx) {
  std::free(ctx->cursor.image);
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
  if (n == 0) {
    *offset = 0;
    return true;
  }
  const DataFileSet& d = ctx->data;
  if (n < 0 || !d.point) return false;
  // Label n lies at size - 4n and must stay inside the payload.
  uint64_t back = uint64_t(n) * 4;
  if (back > d.pointSize || d.pointSize - back < kDataHeaderSize) return false;
  uint32_t value = host::LoadLe32(d.point + (d.pointSize - back));
  // The target codeBase + value must lie inside the script image.
  if (uint64_t(ctx->cursor.codeBase) + value > ctx->cursor.size) return false;
  *offset = value;
  return true;
}
