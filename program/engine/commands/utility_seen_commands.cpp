// Group 0x12, seen flags: two bits per file (seen, newly seen) in the
// FileSeenBits for File.dat names and in the entry-file records for others.
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/entry_file.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"

namespace {

// Marks, clears and reads the seen flags of the files that script operands name. Apart from the
// marking, which is left to the name lookup, an operand is first resolved to a File.dat record
// number. With a record the flags are two bits in a shared bit array; a name File.dat does not
// know falls back to its entry-file record. A refused operand changes nothing and adds no flags.
constexpr int kFileFlagOperands = 8;

// The File.dat record a file operand names (-1: a name File.dat does not
// know, -2: refused); the upper-cased name in name.
int32_t SeenRecord(GameContext* ctx, uint32_t operand, char name[32]) {
  if (!AdvGetFileName(ctx, name, operand, 0)) return -2;
  if (!IsStringVarOperand(operand)) return int32_t(operand);
  return AdvFileFind(&ctx->data, name);
}

int SetFileSeen(GameContext* ctx) {
  char name[33] = {};
  // The name itself is dropped: this call, with 1 as its last argument where SeenRecord passes 0,
  // is the command's whole work.
  AdvGetFileName(ctx, name, uint32_t(AdvArgPop(ctx)), 1);
  return 1;
}

int ClearFileSeen(GameContext* ctx) {
  char name[33] = {};
  int32_t r = SeenRecord(ctx, uint32_t(AdvArgPop(ctx)), name);
  if (r >= 0)
    AdvFileSeenClear(AdvGameStateOf(ctx), uint32_t(r));
  else if (r == -1)
    AdvEntryFileClear(AdvGameStateOf(ctx), name);
  return 1;
}

int UpdateAccess(GameContext* ctx) {
  char name[33] = {};
  GameState* gs = AdvGameStateOf(ctx);
  int32_t r = SeenRecord(ctx, uint32_t(AdvArgPop(ctx)), name);
  if (r >= 0) {
    uint32_t byte = uint32_t(r) >> 2;
    // Four files share a byte: record 5 is byte 1, shift 2, so the mask drops bit 3 and leaves the
    // lower flag in bit 2.
    if (gs->fileSeenBits && byte < gs->fileSeenBytes) gs->fileSeenBits[byte] &= uint8_t(~(2u << (2 * (r & 3))));
    CommandTrace("update_access %d", r);
  } else if (r == -1) {
    if (EntryFileRecord* e = AdvEntryFileFind(gs, name)) {
      e->state &= uint8_t(~2u);
      CommandTrace("update_access '%s'", name);
    } else {
      CommandTrace("update_access entry not file '%s'", name);
    }
  }
  return 1;
}

int GetFileFlag(GameContext* ctx) {
  GameState* gs = AdvGameStateOf(ctx);
  int32_t flags = 0;
  for (int i = 0; i < kFileFlagOperands; ++i) {
    // Popped before the kNoText test, so the eight operands leave the stack even when some are
    // unused.
    uint32_t operand = uint32_t(AdvArgPop(ctx));
    if (operand == kNoText) continue;
    char name[33] = {};
    int32_t r = SeenRecord(ctx, operand, name);
    if (r >= 0) {
      // Flags are OR-ed over the operands: 1 from one file and 2 from another give 3.
      flags |= AdvFileSeenGet(gs, uint32_t(r));
    } else if (r == -1) {
      if (const EntryFileRecord* e = AdvEntryFileFind(gs, name)) flags |= e->state;
    }
  }
  AdvSetResult(ctx, flags);
  return 1;
}

}  // namespace

void RegisterUtilitySeenCommands(CommandTable& table) {
  table.Set(CMD_set_file_seen, SetFileSeen);
  table.Set(CMD_clear_file_seen, ClearFileSeen);
  table.Set(CMD_update_access, UpdateAccess);
  table.Set(CMD_get_file_flag, GetFileFlag);
}
