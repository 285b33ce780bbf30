// Group 0x12, the script's run: the background run on the work thread, the
// last-process label and the data entries that end a script-thread run.
#include <atomic>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/state/script_load.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/vm.h"

namespace {

std::atomic_ref<uint32_t> Busy(GameContext* ctx) { return std::atomic_ref<uint32_t>(ctx->cursor.busy); }

int WorkProcessStart(GameContext* ctx) {
  // While skipping, or with effects off, the script goes on in this frame.
  if (AdvSkipIs(ctx) != 0 || !AdvEngineHooks().platform.effectEnableIs() || Busy(ctx).load()) return 1;
  Busy(ctx).store(1);
  ctx->cursor.stop = 1;
  // Without a work thread nobody would ever clear the busy word.
  if (!Kuv().KuvAttachWorkProcess(AdvScriptRunWork, ctx)) Busy(ctx).store(0);
  return 1;
}

int WorkProcessClear(GameContext* ctx) {
  Busy(ctx).store(0);
  return 1;
}

int SetLastProcess(GameContext* ctx) {
  int32_t label = AdvArgPop(ctx);
  uint32_t offset = 0;
  if (!CommandLabelOffset(ctx, "set_last_process", label, &offset)) return 0;
  ctx->cursor.lastProcessLabel = offset;
  CommandTrace("set_last_process 0x%08X", int32_t(offset));
  return 1;
}

int PushDataEntry(GameContext* ctx) {
  int32_t label = AdvArgPop(ctx);
  AdvDataEntryPush(ctx, kListDataEntry, ctx->cursor.pc, kEntryGosub);
  uint32_t offset = 0;
  if (AdvLabelGet(ctx, label, &offset)) {
    ctx->thread.label = offset;
    ctx->thread.labelNumber = label;
  }
  return 1;
}

}  // namespace

void RegisterUtilityRunCommands(CommandTable& table) {
  table.Set(CMD_work_process_start, WorkProcessStart);
  table.Set(CMD_work_process_clear, WorkProcessClear);
  table.Set(CMD_set_last_process, SetLastProcess);
  table.Set(CMD_push_data_entry, PushDataEntry);
}
