// The four side tables (File.dat, Text.dat, Mem.dat, Point.dat), scrambled
// or plain, loaded as the script loader loads them, and the lookups into
// them: texts, file names, labels, Mem.dat operands and the read and seen
// bit maps sized from the tables' counts.
//
// Input: four 16-bit file lengths, the four files with plain payloads (a
// '$' at byte 0 has the harness scramble the payload, as the builder does),
// then queries of six bytes: kind, a small argument and a 32-bit word.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/support/engine_support.h"
#include "fuzz/support/fuzz_support.h"
#include "host/bytes.h"
#include "program/engine/state/data_format.h"
#include "program/engine/state/entry_file.h"
#include "program/engine/state/script_load.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/system_files.h"
#include "program/engine/vm/operand.h"
#include "tests/support/fake_kuv.h"

namespace {

constexpr uint32_t kScriptBytes = 64;
// Bit maps beyond this many units are not made: the game allocates what the
// count says, and zeroing a huge map says nothing about bounds.
constexpr uint32_t kCountCap = 1u << 20;

uint32_t CountOf(const uint8_t* table, uint32_t size) {
  if (!table || size < kDataHeaderSize) return 0;
  uint32_t n = host::LoadLe32(table + kDataCountOffset);
  return n < kCountCap ? n : kCountCap;
}

void Setup() {
  std::string script(kScriptBytes, '\0');
  std::memcpy(script.data(), kScriptMagic, sizeof kScriptMagic);
  host::StoreLe32(reinterpret_cast<uint8_t*>(script.data()) + kScriptEntryOffset, kCodeBase);
  fuzz::Write("Script.src", script);
}

void Query(GameState* gs, uint8_t kind, uint8_t arg, uint32_t word) {
  GameContext* ctx = &gs->ctx;
  char text[300];
  char name[32];
  switch (kind % 8) {
    case 0: {
      const uint32_t capacity = 1u + arg;
      if (AdvGetText(text, ctx, word, capacity) && text[capacity - 1] != 0) __builtin_trap();
      break;
    }
    case 1:
      AdvGetFileName(ctx, name, word, kind & 8);
      if (name[31] != 0 && IsStringVarOperand(word)) __builtin_trap();
      break;
    case 2: {
      // A string variable filled from Text.dat, as the text commands do.
      char* var = ctx->vars.stringVariables[arg % kStringVariableCount];
      AdvGetText(text, ctx, word, sizeof text);
      std::memcpy(var, text + 4, sizeof text - 4);
      break;
    }
    case 3: {
      uint32_t offset = 0;
      if (AdvLabelGet(ctx, int32_t(word), &offset) && uint64_t(ctx->cursor.codeBase) + offset > ctx->cursor.size)
        __builtin_trap();
      break;
    }
    case 4:
      ctx->vars.workRegisters[arg % kWorkRegisterCount] = int32_t(word);
      break;
    case 5:
      AdvOperandResolve(ctx, OperandWord(kind & 8 ? kOperandTableIndirect : kOperandTable, arg, word));
      break;
    case 6:
      if (kind & 8) {
        AdvFileSeenMark(gs, word);
        if (AdvFileSeenGet(gs, word) & ~3) __builtin_trap();
        AdvFileSeenClear(gs, word);
      } else {
        const int was = AdvTextReadIs(gs, word);
        if (AdvTextReadSet(gs, word) && !AdvTextReadIs(gs, word)) __builtin_trap();
        (void)was;
      }
      break;
    case 7: {
      AdvGetText(text, ctx, word, sizeof name + 4);
      std::memcpy(name, text + 4, sizeof name);
      const int32_t r = AdvFileFind(&ctx->data, name);
      if (r >= 0 && std::memcmp(ctx->data.file + kDataHeaderSize + size_t(r) * kFileRecordSize, name, 32) != 0)
        __builtin_trap();
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  fuzz::Input in(data, size);
  fuzz::WriteSideTables(in);

  FakeKuv kuv;
  kuv.ServeFilesFrom(fuzz::Folder());
  kuv.ServeLists();
  GameState* gs = fuzz::FreshState();
  GameContext* ctx = &gs->ctx;
  if (AdvScriptLoad(ctx)) {
    gs->textReadBytes = AdvTextReadBytes(CountOf(ctx->data.text, ctx->data.textSize));
    gs->fileSeenBytes = AdvFileSeenBytes(CountOf(ctx->data.file, ctx->data.fileSize));
    gs->textReadBits = static_cast<uint8_t*>(std::calloc(gs->textReadBytes, 1));
    gs->fileSeenBits = static_cast<uint8_t*>(std::calloc(gs->fileSeenBytes, 1));
    gs->entryFileList = kuv.table.KuvListCreate();
    while (in.Left() > 0) {
      const uint8_t kind = in.U8(), arg = in.U8();
      Query(gs, kind, arg, in.U32());
    }
    AdvEntryFileRelease(gs);
    std::free(gs->textReadBits);
    std::free(gs->fileSeenBits);
    if (kuv.liveBlocks != 0) __builtin_trap();
  }
  AdvScriptImagesRelease(ctx);
  return 0;
}
