/*
 * Lets the script run a routine outside its main line: the current program counter goes on the
 * return list, the script jumps to the routine and the step loop runs, and ret later restores the
 * counter.
 */
#include "program/engine/vm/script_thread.h"

#include "program/kuvapi/kuv_api.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_load.h"
#include "program/engine/vm/vm.h"

// Posting again to a slot before its message is handled overwrites the earlier parameter.
void AdvMessagePost(GameContext* ctx, int32_t slot, int32_t parameter) {
  if (slot < 0 || slot >= kMessageSlotCount) return;
  MessageState& m = ctx->messages;
  m.slots[slot].parameter = parameter;
  m.slots[slot].flag = 1;
  m.pending = 1;
}

bool AdvMessageDispatch(GameContext* ctx) {
  MessageState& m = ctx->messages;
  if (!m.label || !m.pending) return false;
  AdvDataEntryPush(ctx, kListReturn, ctx->cursor.pc, kEntryHook);
  AdvScriptJump(ctx, m.label);
  // Cleared before the run, so a message posted by the handler itself stays pending for a later
  // dispatch.
  m.pending = 0;
  AdvScriptRun(ctx);
  return true;
}

int AdvScriptThreadRun(GameContext* ctx) {
  ScriptThreadState& t = ctx->thread;
  if (!t.created || !t.enabled) return 1;
  // Above 0 the routine is still unfinished and goes on from the current program counter; ret
  // lowers the count.
  if (t.runningCount == 0) {
    AdvDataEntryPush(ctx, kListReturn, ctx->cursor.pc, kEntryThread);
    AdvScriptJump(ctx, t.label);
    t.runningCount = 1;
  }
  AdvSchedulerPhaseSet(kPhaseThread);
  return AdvScriptRun(ctx);
}
