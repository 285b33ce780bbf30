// Operand words of the script VM and the words of its instructions, shared by
// the VM, which decodes them, and the fixture builder, which encodes them.
#pragma once
#include <cstdint>

#include "program/engine/state/data_format.h"
#include "program/engine/state/game_state.h"

// Bits 28-31 kind, bits 16-27 offset k, bits 0-15 index n. W = WorkRegisters.
enum OperandKind : uint32_t {
  kOperandUserMemory = 0x1,    // UserMemory[W[n]]
  kOperandSystemMemory = 0x2,  // SystemMemory[W[n]]
  kOperandArgSlot = 0x3,       // ArgStack[n], an absolute slot
  kOperandRegister = 0x4,      // W[n]
  kOperandTempMemory = 0x5,    // TempMemory[W[n] + (k ? k + frame base : 0)]
  kOperandTable = 0x6,         // Mem.dat word W[n] + k
  kOperandTableIndirect = 0x7, // Mem.dat word W[n] + bits 16-27 of Mem.dat word k
  kOperandFrameLocal = 0x8,    // FrameLocals[frame top - n]
  kOperandFrameBase = 0x9,     // the frame-base word
  // 0x0 and 0xA-0xF: the whole word is an immediate value.
};

constexpr uint32_t OperandKindOf(uint32_t word) { return word >> 28; }
constexpr bool OperandIsImmediate(uint32_t word) {
  return OperandKindOf(word) == 0 || OperandKindOf(word) >= 0xA;
}
constexpr uint32_t OperandWord(uint32_t kind, uint32_t n, uint32_t k = 0) {
  return kind << 28 | (k & 0xFFFu) << 16 | (n & 0xFFFFu);
}

// Group 1 holds the opcodes; a native call is three words: the call opcode,
// the command code and the result register.
constexpr uint32_t kOpcodeGroup = 0x0001;
constexpr uint32_t CommandGroupOf(uint32_t code) { return code >> 16; }
constexpr uint32_t CommandIndexOf(uint32_t code) { return code & 0xFFFFu; }
constexpr uint32_t kCallNativeLength = 12;

// The cell an operand word names, or null when the word names a cell
// outside its area (an index beyond a table, a Mem.dat word beyond the
// image). An immediate is copied into the scratch cell.
int32_t* AdvOperandResolve(GameContext* ctx, uint32_t word);

// Reads the plain word at pc and advances pc by 4 (raw operands such as the
// label word of jz). False when the word lies outside the image. Inline: the
// step loop fetches every word through it.
inline bool AdvFetchWord(GameContext* ctx, uint32_t* word) {
  ScriptCursor& c = ctx->cursor;
  if (!c.image || c.pc > c.size || c.size - c.pc < 4) return false;
  *word = host::LoadLe32(c.image + c.pc);
  c.pc += 4;
  return true;
}

// Reads the operand word at pc, advances pc by 4 and resolves it. Null when
// the word lies outside the image (pc unchanged) or is refused.
// Registers and immediates, most operands, are resolved here in line.
inline int32_t* AdvOperandDecode(GameContext* ctx) {
  uint32_t word = 0;
  if (!AdvFetchWord(ctx, &word)) return nullptr;
  if (OperandKindOf(word) == kOperandRegister) {
    const uint32_t n = word & 0xFFFFu;
    return n < uint32_t(kWorkRegisterCount) ? &ctx->vars.workRegisters[n] : nullptr;
  }
  if (OperandIsImmediate(word)) {
    ctx->vars.scratch = int32_t(word);
    return &ctx->vars.scratch;
  }
  return AdvOperandResolve(ctx, word);
}
