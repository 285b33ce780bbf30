/*
 * Moves values between the script's data areas and the command handlers: arguments, results,
 * texts, file names, seen and read bits, and saved levels of TempMemory. Text and file operands
 * are either string variable numbers, told apart by their top four bits, or direct references into
 * Text.dat and File.dat. AdvGetFileName joins these parts, since it resolves an operand to a name
 * and can mark the matching record as seen. Bad operands and stack misuse are traced to window 0
 * and leave the state usable, while the bit functions just return 0 outside their tables.
 */
#include "program/engine/state/script_vars.h"

#include <cstring>

#include "host/sjis.h"
#include "program/engine/state/data_format.h"
#include "program/kuvapi/kuv_api.h"

void AdvArgPush(GameContext* ctx, int32_t value) {
  ScriptVars& v = ctx->vars;
  if (v.argIndex < 0) v.argIndex = 0;
  if (v.argIndex < kArgStackSize) v.argStack[v.argIndex++] = value;
  // The trace comes as soon as the stack is full: the 64th value is stored and traced, and further
  // ones are dropped and traced.
  if (v.argIndex >= kArgStackSize) Kuv().KuvDebugPrintf(0, "", "stack over");
}

int32_t AdvArgPop(GameContext* ctx) {
  ScriptVars& v = ctx->vars;
  // An empty stack yields 0, which the caller cannot tell from a pushed 0.
  if (v.argIndex <= 0) {
    v.argIndex = 0;
    Kuv().KuvDebugPrintf(0, "", "not stack");
    return 0;
  }
  // An index above the stack (only a corrupted state holds one) pops from the top slot.
  if (v.argIndex > kArgStackSize) v.argIndex = kArgStackSize;
  return v.argStack[--v.argIndex];
}

void AdvSetResult(GameContext* ctx, int32_t value) {
  ScriptVars& v = ctx->vars;
  if (v.resultIndex < 0 || v.resultIndex >= kWorkRegisterCount) {
    Kuv().KuvDebugPrintf(0, "", "AdvSetResult(%d): Out of Range", v.resultIndex);
    return;
  }
  v.workRegisters[v.resultIndex] = value;
}

const char* AdvGetVarString(const GameContext* ctx, int32_t n) {
  if (n < 0 || n >= kStringVariableCount) {
    Kuv().KuvDebugPrintf(0, "", "AdvGetVarString(%d): Out of Range", n);
    return "";
  }
  // Points into the context itself, so the text changes when the variable does.
  return ctx->vars.stringVariables[n];
}

namespace {

// Length of a string variable's text, bounded by its slot.
size_t VarLength(const char* text) { return strnlen(text, kStringVariableSize); }

}  // namespace

int AdvGetText(char* dest, const GameContext* ctx, uint32_t operand, uint32_t capacity) {
  if (!dest || capacity == 0) return 0;
  std::memset(dest, 0, capacity);
  if (operand == kNoText) return 1;
  if (IsStringVarOperand(operand)) {
    // 0x10000003 becomes 3. The variable form of "none" becomes 0x0FFFFFFF and is refused here,
    // whereas AdvGetFileName takes it as an empty name.
    uint32_t n = operand & ~0xF0000000u;
    if (n >= uint32_t(kStringVariableCount)) {
      // Called only for its out-of-range trace.
      AdvGetVarString(ctx, int32_t(n));
      return 0;
    }
    // A zero word, then the text, as Text.dat entries are laid out.
    if (capacity > 4) {
      const char* text = ctx->vars.stringVariables[n];
      size_t len = VarLength(text);
      // With capacity 16 there is room for 11 bytes at dest[4] to dest[14]; dest[15] keeps the
      // zero from the memset as terminator.
      size_t room = capacity - 4 - 1;
      std::memcpy(dest + 4, text, len < room ? len : room);
    }
    return 1;
  }
  const DataFileSet& d = ctx->data;
  // Texts lie in the payload; the header and anything past the image are refused.
  if (!d.text || operand < kDataHeaderSize || operand >= d.textSize) {
    Kuv().KuvDebugPrintf(0, "", "AdvGetText(%d): Out of Range", int32_t(operand));
    return 0;
  }
  uint32_t avail = d.textSize - operand;
  // The entry's own length is not looked up, so bytes of later entries may follow its text. With
  // 10 bytes left in the table and capacity 64, 10 are copied and the rest stays zero.
  uint32_t n = avail < capacity ? avail : capacity;
  std::memcpy(dest, d.text + operand, n);
  dest[capacity - 1] = 0;
  return 1;
}

uint32_t AdvFileRecordCount(const DataFileSet* data) {
  if (!data->file || data->fileSize < kDataHeaderSize) return 0;
  // Counts by the table's size, rounded down, so each index below the result has a whole record in
  // memory.
  return (data->fileSize - kDataHeaderSize) / kFileRecordSize;
}

int32_t AdvFileFind(const DataFileSet* data, const char name[32]) {
  // Binary search over the half-open range lo to hi. It needs the records in ascending byte order,
  // and name must be padded through all 32 bytes just as they are.
  uint32_t lo = 0, hi = AdvFileRecordCount(data);
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    // memcmp compares as unsigned bytes.
    int c = std::memcmp(data->file + kDataHeaderSize + size_t(mid) * kFileRecordSize, name, kFileRecordSize);
    if (c == 0) return int32_t(mid);
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return -1;
}

int AdvFileSeenMark(GameState* gs, uint32_t record) {
  uint32_t byte = record >> 2;
  if (!gs->fileSeenBits || byte >= gs->fileSeenBytes) return 0;
  unsigned shift = 2 * (record & 3);
  // Record 5 uses byte 1 and shift 2, so its pair is 0x0C. A pair whose low bit is set is left
  // alone: 1 stays 1, while 0 and 2 become 3.
  if (!(gs->fileSeenBits[byte] & (1u << shift))) gs->fileSeenBits[byte] |= uint8_t(3u << shift);
  return 1;
}

int AdvFileSeenClear(GameState* gs, uint32_t record) {
  uint32_t byte = record >> 2;
  if (!gs->fileSeenBits || byte >= gs->fileSeenBytes) return 0;
  // Clears both bits of the pair and keeps the other three records of the byte.
  gs->fileSeenBits[byte] &= uint8_t(~(3u << (2 * (record & 3))));
  return 1;
}

int AdvFileSeenGet(const GameState* gs, uint32_t record) {
  uint32_t byte = record >> 2;
  if (!gs->fileSeenBits || byte >= gs->fileSeenBytes) return 0;
  return (gs->fileSeenBits[byte] >> (2 * (record & 3))) & 3;
}

int AdvTextReadIs(const GameState* gs, uint32_t unit) {
  uint32_t byte = unit >> 3;
  if (!gs->textReadBits || byte >= gs->textReadBytes) return 0;
  // Unit 11 is bit 3 of byte 1.
  return (gs->textReadBits[byte] >> (unit & 7)) & 1;
}

int AdvTextReadSet(GameState* gs, uint32_t unit) {
  uint32_t byte = unit >> 3;
  if (!gs->textReadBits || byte >= gs->textReadBytes) return 0;
  gs->textReadBits[byte] |= uint8_t(1u << (unit & 7));
  return 1;
}

int AdvGetFileName(GameContext* ctx, char name[32], uint32_t operand, int mark) {
  std::memset(name, 0, 32);
  if (operand == kNoText || operand == kNoStringVar) return 1;
  GameState* gs = AdvGameStateOf(ctx);
  if (IsStringVarOperand(operand)) {
    uint32_t n = operand & ~0xF0000000u;
    if (n >= uint32_t(kStringVariableCount)) {
      AdvGetVarString(ctx, int32_t(n));
      return 0;
    }
    const char* text = ctx->vars.stringVariables[n];
    size_t len = VarLength(text);
    // At most 31 bytes are copied into the zeroed buffer, which leaves a terminator and the zero
    // padding that AdvFileFind compares.
    std::memcpy(name, text, len < 31 ? len : 31);
    // Such a text keeps its letter case and is never marked.
    if (std::strncmp(name, "http", 4) == 0) return 1;
    // Upper-casing comes before the search because AdvFileFind compares exact bytes.
    host::UpperCaseName(name, strnlen(name, 32));
    if (mark) {
      int32_t r = AdvFileFind(&ctx->data, name);
      if (r >= 0)
        AdvFileSeenMark(gs, uint32_t(r));
      else
        AdvEntryFileMark(gs, name);
    }
    return 1;
  }
  if (operand >= AdvFileRecordCount(&ctx->data)) {
    Kuv().KuvDebugPrintf(0, "", "AdvGetFileName(%d): Out of Range", int32_t(operand));
    return 0;
  }
  // A direct operand is the record number itself, so no search is needed.
  if (mark) AdvFileSeenMark(gs, operand);
  const uint8_t* rec = ctx->data.file + kDataHeaderSize + size_t(operand) * kFileRecordSize;
  std::memcpy(name, rec, 16);
  std::memcpy(name + 16, rec + 16, 16);
  return 1;
}

void AdvMemoryStackPush(ScriptVars* vars) {
  MemoryStack& m = vars->memoryStack;
  if (m.depth < 0) m.depth = 0;
  if (m.depth >= kMemoryStackDepth) {
    Kuv().KuvDebugPrintf(0, "", "push memory stack over");
    // Nothing is saved here, so a pop meant for this push would restore the level below it.
    return;
  }
  // Saves only the first 256 words of TempMemory; the others are shared by all levels.
  std::memcpy(m.levels[m.depth], vars->tempMemory, sizeof m.levels[0]);
  ++m.depth;
}

void AdvMemoryStackPop(ScriptVars* vars) {
  MemoryStack& m = vars->memoryStack;
  if (m.depth > kMemoryStackDepth) m.depth = kMemoryStackDepth;
  if (m.depth <= 0) {
    m.depth = 0;
    Kuv().KuvDebugPrintf(0, "", "pop memory stack none");
    return;
  }
  --m.depth;
  std::memcpy(vars->tempMemory, m.levels[m.depth], sizeof m.levels[0]);
  // The freed level is zeroed, so no old values remain above depth.
  std::memset(m.levels[m.depth], 0, sizeof m.levels[0]);
}
