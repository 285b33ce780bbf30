/*
 * Turns an operand word into a pointer to the cell it names, through which instruction handlers
 * read or write. The top four bits choose an area of the script variables or the Mem.dat image,
 * and most of the memory kinds take their index from a work register. Indices are computed in 64
 * bits and checked before a pointer is formed, so a sum that leaves its area gives null instead of
 * wrapping back into it.
 */
#include "program/engine/vm/operand.h"

#include "program/engine/state/data_format.h"

namespace {

// A cell of an area of count words, or null outside it.
int32_t* Cell(int32_t* area, int64_t index, int64_t count) {
  return index >= 0 && index < count ? area + index : nullptr;
}

// Mem.dat words count from byte 16 of the image.
int64_t TableWords(const DataFileSet& d) {
  // Bytes after the last whole word are not addressable: 26 bytes of image leave 10 after the
  // header, which is 2 words.
  return d.mem && d.memSize >= kDataHeaderSize ? (d.memSize - kDataHeaderSize) / 4 : 0;
}
int32_t* TableCell(const DataFileSet& d, int64_t index) {
  if (index < 0 || index >= TableWords(d)) return nullptr;
  return reinterpret_cast<int32_t*>(d.mem + kDataHeaderSize) + index;
}

}  // namespace

int32_t* AdvOperandResolve(GameContext* ctx, uint32_t word) {
  ScriptVars& v = ctx->vars;
  const uint32_t n = word & 0xFFFFu;
  const uint32_t k = (word >> 16) & 0xFFFu;
  // Every kind with a register base reads W[n] first; n must name a register.
  auto reg = [&](int64_t* out) {
    if (n >= uint32_t(kWorkRegisterCount)) return false;
    *out = v.workRegisters[n];
    return true;
  };
  int64_t w = 0;
  switch (OperandKindOf(word)) {
    case kOperandUserMemory:
      return reg(&w) ? Cell(v.userMemory, w, kUserMemorySize) : nullptr;
    case kOperandSystemMemory:
      return reg(&w) ? Cell(v.systemMemory, w, kSystemMemorySize) : nullptr;
    case kOperandArgSlot:
      return Cell(v.argStack, n, kArgStackSize);
    case kOperandRegister:
      return Cell(v.workRegisters, n, kWorkRegisterCount);
    case kOperandTempMemory: {
      if (!reg(&w)) return nullptr;
      // A k of 0 leaves out the frame base altogether. With W[n] = 3 and frameBase = 20, k = 0
      // gives cell 3 and k = 2 gives cell 25.
      int64_t offset = k == 0 ? 0 : int64_t(k) + v.frameBase;
      return Cell(v.tempMemory, w + offset, kTempMemorySize);
    }
    case kOperandTable:
      return reg(&w) ? TableCell(ctx->data, w + k) : nullptr;
    case kOperandTableIndirect: {
      if (!reg(&w)) return nullptr;
      const int32_t* inner = TableCell(ctx->data, k);
      if (!inner) return nullptr;
      return TableCell(ctx->data, w + ((uint32_t(*inner) >> 16) & 0xFFFu));
    }
    case kOperandFrameLocal:
      // frameTop is one past the newest local, so n = 1 names that one.
      return Cell(v.frameLocals, int64_t(v.frameTop) - n, kFrameLocalCount);
    case kOperandFrameBase:
      return &v.frameBase;
    default:
      // All immediates share this one cell, so the pointer holds its value only until the next
      // immediate is decoded.
      v.scratch = int32_t(word);
      return &v.scratch;
  }
}
