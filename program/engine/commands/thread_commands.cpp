// Group 0x15: the script thread, a routine that the scheduler enters each
// frame before the main step while it is created and enabled.
#include <cstring>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"

namespace {

int CreateThread(GameContext* ctx) {
  int32_t label = AdvArgPop(ctx);
  CommandTrace("create_thread %d", label);
  uint32_t offset = 0;
  // Returns 0 before touching the thread state, so an unknown label leaves an existing thread as
  // it was.
  if (!CommandLabelOffset(ctx, "create_thread", label, &offset)) return 0;
  ScriptThreadState& t = ctx->thread;
  t.created = 1;
  t.enabled = 1;
  // Both forms are kept: the resolved offset, and the script's own number, which get_thread
  // reports.
  t.label = offset;
  t.labelNumber = label;
  return 1;
}

int ExitThread(GameContext* ctx) {
  // Clears the whole state, so get_thread gives 0 afterwards and the enabled flag must be set
  // anew.
  std::memset(&ctx->thread, 0, sizeof ctx->thread);
  CommandTrace("exit_thread");
  return 1;
}

int EnableThread(GameContext* ctx) {
  int32_t flag = AdvArgPop(ctx);
  // The old flag is returned before it is replaced, so a script can restore it later. The new one
  // is stored as given.
  AdvSetResult(ctx, ctx->thread.enabled);
  ctx->thread.enabled = flag;
  CommandTrace("enable_thread %d", flag);
  return 1;
}

int GetThread(GameContext* ctx) {
  AdvSetResult(ctx, ctx->thread.labelNumber);
  CommandTrace("[%d] get_thread", ctx->thread.labelNumber);
  return 1;
}

int GetScriptThreadId(GameContext* ctx) {
  // Comes from the scheduler, not from the thread state, so creating or ending a thread does not
  // itself set it.
  int32_t phase = AdvSchedulerPhase();
  AdvSetResult(ctx, phase);
  CommandTrace("[%d] get_script_thread_id", phase);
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
