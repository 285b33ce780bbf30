// Group 0x16: run, run_no_wait and run_stack apply the display queue and
// start the full-screen transition from the old picture to the new one.
#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/display/display_queue.h"

namespace {

// The check against this bound is unsigned, so 0 to 100 pass and -1, read as 4294967295, is
// refused just like 101.
constexpr uint32_t kEffectLast = 100;
constexpr uint32_t kRunInputLockMs = 100;

// run_stack's words of the ScriptState.
enum RunStackWord { kRecording, kPending, kEffect, kTime, kParameter };
// Only one command can be pending: a later run or run_no_wait replaces the earlier one instead of
// queuing behind it.
enum PendingKind { kPendingNone, kPendingRun, kPendingRunNoWait };

int32_t* Words(GameContext* ctx) { return ctx->state.deferredRun; }

// After a flush: the transition from the captured screen, unless skipping.
bool Transition(GameContext* ctx, int32_t effect, int32_t time, int32_t parameter) {
  // The callers have flushed the queue by now, so skipping drops only the input lock and the
  // effect; the new picture is applied all the same.
  if (AdvSkipIs(ctx) != 0) return false;
  AdvButtonInputLock(ctx, kRunInputLockMs);
  Kuv().KuvEffectEx(effect, uint32_t(time), parameter, 0);
  return true;
}

int Run(GameContext* ctx) {
  // All three arguments come off before the range check, so a refused effect number leaves none of
  // them behind on the argument stack.
  const int32_t effect = AdvArgPop(ctx), time = AdvArgPop(ctx), parameter = AdvArgPop(ctx);
  if (uint32_t(effect) > kEffectLast) {
    CommandTraceTo(0, SJ("run error : 範囲外の値を指定しています。no = %d").c_str(), effect);
    return 0;
  }
  Kuv().KuvUpdateTime();
  int32_t* w = Words(ctx);
  // While recording, the display requests stay queued and the script isn't stopped; RunStack does
  // both later from these saved words.
  if (w[kRecording]) {
    w[kEffect] = effect;
    w[kTime] = time;
    w[kParameter] = parameter;
    w[kPending] = kPendingRun;
    return 1;
  }
  AdvDisplayQueueRun(ctx);
  if (Transition(ctx, effect, time, parameter))
    CommandTrace("run  %d, %d", effect, time);
  else
    CommandTrace("run  skip");
  // The scheduler holds the script while the platform reports a transition.
  ctx->cursor.stop = 1;
  return 1;
}

void NoWaitFlush(GameContext* ctx) {
  // Must come before the flush, which reads the flag for each layer transition and clears it when
  // done.
  AdvDisplayNoWait() = true;
  AdvDisplayQueueRun(ctx);
}

int RunNoWait(GameContext* ctx) {
  int32_t* w = Words(ctx);
  if (w[kRecording]) {
    w[kPending] = kPendingRunNoWait;
    return 1;
  }
  CommandTrace("run_no_wait");
  NoWaitFlush(ctx);
  return 1;
}

int RunStack(GameContext* ctx) {
  const int32_t on = AdvArgPop(ctx);
  int32_t* w = Words(ctx);
  if (on) {
    w[kRecording] = 1;
    return 1;
  }
  w[kRecording] = 0;
  // After a recorded run with effect 5 and time 300, then a run_no_wait, kPending is 2: only
  // NoWaitFlush happens, and 5 and 300 stay unread.
  switch (w[kPending]) {
    case kPendingRun:
      AdvDisplayQueueRun(ctx);
      if (Transition(ctx, w[kEffect], w[kTime], w[kParameter]))
        CommandTrace("run_stack[1][%d][%d][%d]", w[kEffect], w[kTime], w[kParameter]);
      else
        CommandTrace("run_stack[1][skip]");
      ctx->cursor.stop = 1;
      break;
    case kPendingRunNoWait:
      NoWaitFlush(ctx);
      CommandTrace("run_stack[2]");
      break;
    default:
      break;
  }
  // Without this, a second run_stack 0 would perform the same command again.
  w[kPending] = kPendingNone;
  return 1;
}

}  // namespace

void RegisterRunCommands(CommandTable& table) {
  table.Set(CMD_run, Run);
  table.Set(CMD_run_no_wait, RunNoWait);
  table.Set(CMD_run_stack, RunStack);
}
