// Group 0x12, skipping: skip points and the begin-skip section.
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/state/script_vars.h"

namespace {

// Keeps the script's skip words in the saved script state. A skip point is the current script
// position with two zeroed words, followed by a save point; clearing it zeroes the three words. A
// begin-skip section is a flag with an input latch, and the latch is reset at both ends of the
// section so that input from one section is not reported in the next.
int SkipPointSet(GameContext* ctx) {
  ScriptState& s = ctx->state;
  s.skipPoint[0] = int32_t(ctx->cursor.pc);
  s.skipPoint[1] = 0;
  s.skipPoint[2] = 0;
  CommandSavePoint(ctx);
  return 1;
}

int SkipPointClear(GameContext* ctx) {
  for (int32_t& w : ctx->state.skipPoint) w = 0;
  return 1;
}

int BeginSkip(GameContext* ctx) {
  ctx->state.beginSkip = 1;
  ctx->state.beginSkipLatch = 0;
  CommandTrace("begin_skip");
  return 1;
}

int EndSkip(GameContext* ctx) {
  ctx->state.beginSkip = 0;
  ctx->state.beginSkipLatch = 0;
  CommandTrace("end_skip");
  return 1;
}

int GetBeginSkipKeystate(GameContext* ctx) {
  AdvSkipIs(ctx);  // the latch takes this frame's advance input first
  // Outside a section the answer is 0, whatever the latch holds.
  int32_t value = ctx->state.beginSkip ? int32_t(ctx->state.beginSkipLatch) : 0;
  AdvSetResult(ctx, value);
  CommandTrace("get_begin_skip_keystate %d", value);
  return 1;
}

int GetSkipState(GameContext* ctx) {
  // This is sceneSkip, a different word from the skipState that SetSkipState stores.
  AdvSetResult(ctx, ctx->state.sceneSkip);
  return 1;
}

int SetSkipState(GameContext* ctx) {
  ctx->state.skipState = AdvArgPop(ctx);
  return 1;
}

}  // namespace

void RegisterUtilitySkipCommands(CommandTable& table) {
  table.Set(CMD_skip_point_set, SkipPointSet);
  table.Set(CMD_skip_point_clear, SkipPointClear);
  table.Set(CMD_begin_skip, BeginSkip);
  table.Set(CMD_end_skip, EndSkip);
  table.Set(CMD_get_begin_skip_keystate, GetBeginSkipKeystate);
  table.Set(CMD_get_skip_state, GetSkipState);
  table.Set(CMD_set_skip_state, SetSkipState);
}
