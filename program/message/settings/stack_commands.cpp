// The memory stack, the return points of lpush and lpop, the user memory,
// date and time.
#include <cstring>

#include "host/local_time.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/return_list.h"
#include "program/message/settings/settings_commands.h"

namespace {

int PushMemoryStack(GameContext* ctx) {
  AdvMemoryStackPush(&ctx->vars);
  return 1;
}

int PopMemoryStack(GameContext* ctx) {
  AdvMemoryStackPop(&ctx->vars);
  return 1;
}

// A return point at a label (label 0: the code base) for a later lpop or ret;
// a label outside the script pushes nothing.
int LPush(GameContext* ctx) {
  const int32_t label = AdvArgPop(ctx);
  uint32_t offset = 0;
  if (!CommandLabelOffset(ctx, "lpush", label, &offset)) return 1;
  // The resolved offset is relative to the code base, while the list holds values comparable with
  // the program counter: base 0x100 and offset 0x40 push 0x140.
  const uint32_t point = ctx->cursor.codeBase + offset;
  AdvDataEntryPush(ctx, kListReturn, point, kEntryGosub);
  CommandTrace("lpush %d", int32_t(point));
  return 1;
}

int LPop(GameContext* ctx) {
  const int32_t count = AdvArgPop(ctx);
  // One less than the count, with 0 kept at 0: lpop 3 sets 2 and pops three entries, while lpop 1
  // and lpop 0 both set 0 and pop one. It is set before the loop and keeps that value even if the
  // list runs out early.
  ctx->state.unwindFramePairs = count == 0 ? 0 : count - 1;
  const int32_t pops = count > 1 ? count : 1;
  for (int32_t i = 0; i < pops; ++i) {
    DataEntry* e = AdvDataEntryPop(ctx, kListReturn);
    // An empty list ends the loop with a trace; entries already popped stay popped.
    if (!e) {
      CommandTraceTo(0, "error : lpop non stack");
      break;
    }
    CommandTrace("lpop [%d]", int32_t(e->value));
    // The popped entry belongs to this handler, so it is freed here, after its value has been
    // traced.
    Kuv().KuvMemoryFree(e);
  }
  return 1;
}

int LSize(GameContext* ctx) {
  const int32_t n = AdvDataEntryCount(ctx, kListReturn);
  AdvSetResult(ctx, n);
  CommandTrace("[%d]lsize", n);
  return 1;
}

int ClearUserMemory(GameContext* ctx) {
  std::memset(ctx->vars.userMemory, 0, sizeof ctx->vars.userMemory);
  return 1;
}

int GetDate(GameContext* ctx) {
  const int32_t yearVar = AdvArgPop(ctx);
  const int32_t monthVar = AdvArgPop(ctx);
  const int32_t dayVar = AdvArgPop(ctx);
  // One clock reading serves all three fields, so a change of day between the stores cannot mix
  // two dates.
  const host::LocalTime t = host::LocalTimeNow();
  AdvSettingsStore(ctx, yearVar, t.year);
  AdvSettingsStore(ctx, monthVar, t.month);
  AdvSettingsStore(ctx, dayVar, t.day);
  return 1;
}

int GetDateInt(GameContext* ctx) {
  const host::LocalTime t = host::LocalTimeNow();
  // Decimal digits as yyyymmdd: 9 March 2024 gives 20240309, so later dates compare greater.
  AdvSetResult(ctx, t.year * 10000 + t.month * 100 + t.day);
  return 1;
}

int GetTimeInt(GameContext* ctx) {
  const host::LocalTime t = host::LocalTimeNow();
  // Digits as hhmmssmmm without leading zeros: 5 seconds and 20 ms after midnight give 5020. The
  // largest ordinary value, 235959999, fits in 32 bits.
  AdvSetResult(ctx, (t.hour * 10000 + t.minute * 100 + t.second) * 1000 + t.milliseconds);
  return 1;
}

}  // namespace

void RegisterSettingsStackCommands(CommandTable& table) {
  table.Set(CMD_push_memory_stack, PushMemoryStack);
  table.Set(CMD_pop_memory_stack, PopMemoryStack);
  table.Set(CMD_lpush, LPush);
  table.Set(CMD_lpop, LPop);
  table.Set(CMD_lsize, LSize);
  table.Set(CMD_clear_user_memory, ClearUserMemory);
  table.Set(CMD_get_date, GetDate);
  table.Set(CMD_get_date_int, GetDateInt);
  table.Set(CMD_get_time_int, GetTimeInt);
}
