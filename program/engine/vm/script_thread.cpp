// Command groups 0x15 (the script thread) and 0x17 (script messages).
#include "program/engine/vm/script_thread.h"

#include <cstring>

#include "program/engine/vm/command_table.h"
#include "program/kuvapi/kuv_api.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_load.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/vm.h"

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
  m.pending = 0;
  AdvScriptRun(ctx);
  return true;
}

int AdvScriptThreadRun(GameContext* ctx) {
  ScriptThreadState& t = ctx->thread;
  if (!t.created || !t.enabled) return 1;
  if (t.runningCount == 0) {
    AdvDataEntryPush(ctx, kListReturn, ctx->cursor.pc, kEntryThread);
    AdvScriptJump(ctx, t.label);
    t.runningCount = 1;
  }
  AdvSchedulerPhaseSet(kPhaseThread);
  return AdvScriptRun(ctx);
}

namespace {

void Trace(const char* format, int32_t value = 0) { Kuv().KuvDebugPrintf(10, "", format, value); }

// The code offset of a label number; a label outside the table is refused
// with a trace.
bool LabelOffset(GameContext* ctx, const char* command, int32_t label, uint32_t* offset) {
  if (AdvLabelGet(ctx, label, offset)) return true;
  Kuv().KuvDebugPrintf(0, "", "%s : label %d is not in the script", command, label);
  return false;
}

int CreateMessage(GameContext* ctx) {
  int32_t label = AdvArgPop(ctx);
  Trace("create_message  %d", label);
  uint32_t offset = 0;
  if (!LabelOffset(ctx, "create_message", label, &offset)) return 0;
  std::memset(&ctx->messages, 0, sizeof ctx->messages);
  ctx->messages.label = offset;
  return 1;
}

int GetMessage(GameContext* ctx) {
  MessageState& m = ctx->messages;
  for (int32_t n = 0; n < kMessageSlotCount; ++n) {
    if (!m.slots[n].flag) continue;
    m.slots[n].flag = 0;
    AdvSetResult(ctx, n);
    Trace("get_message  0x%04X", n);
    return 1;
  }
  AdvSetResult(ctx, -1);
  return 1;
}

int GetMessageParam(GameContext* ctx) {
  int32_t slot = AdvArgPop(ctx);
  if (slot < 0 || slot >= kMessageSlotCount) {
    Kuv().KuvDebugPrintf(0, "", "get_message_param : no message slot %d", slot);
    return 0;
  }
  int32_t parameter = ctx->messages.slots[slot].parameter;
  AdvSetResult(ctx, parameter);
  Trace("get_message_param  0x%08X", parameter);
  return 1;
}

int CreateThread(GameContext* ctx) {
  int32_t label = AdvArgPop(ctx);
  Trace("create_thread %d", label);
  uint32_t offset = 0;
  if (!LabelOffset(ctx, "create_thread", label, &offset)) return 0;
  ScriptThreadState& t = ctx->thread;
  t.created = 1;
  t.enabled = 1;
  t.label = offset;
  t.labelNumber = label;
  return 1;
}

int ExitThread(GameContext* ctx) {
  std::memset(&ctx->thread, 0, sizeof ctx->thread);
  Trace("exit_thread");
  return 1;
}

int EnableThread(GameContext* ctx) {
  int32_t flag = AdvArgPop(ctx);
  AdvSetResult(ctx, ctx->thread.enabled);
  ctx->thread.enabled = flag;
  Trace("enable_thread %d", flag);
  return 1;
}

int GetThread(GameContext* ctx) {
  AdvSetResult(ctx, ctx->thread.labelNumber);
  Trace("[%d] get_thread", ctx->thread.labelNumber);
  return 1;
}

int GetScriptThreadId(GameContext* ctx) {
  int32_t phase = AdvSchedulerPhase();
  AdvSetResult(ctx, phase);
  Trace("[%d] get_script_thread_id", phase);
  return 1;
}

}  // namespace

void RegisterThreadCommands(CommandTable& table) {
  table.Set(CMD_create_thread, CreateThread);
  table.Set(CMD_exit_thread, ExitThread);
  table.Set(CMD_enable_thread, EnableThread);
  table.Set(CMD_get_thread, GetThread);
  table.Set(CMD_get_script_thread_id, GetScriptThreadId);
}

void RegisterMessageCommands(CommandTable& table) {
  table.Set(CMD_create_message, CreateMessage);
  table.Set(CMD_get_message, GetMessage);
  table.Set(CMD_get_message_param, GetMessageParam);
}
