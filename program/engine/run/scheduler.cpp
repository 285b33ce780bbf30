// The scheduler: decides each frame whether and how the script runs.
#include <atomic>

#include "program/engine/run/engine_hooks.h"
#include "program/kuvapi/kuv_api.h"
#include "program/engine/run/main_task.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/vm/script_thread.h"
#include "program/engine/vm/vm.h"

namespace {

// A button's reaction has pushed its return entry and moved the program
// counter to its label; its routine runs at once.
void RunAfterReaction(GameContext* ctx, int32_t phase) {
  AdvClickLatchClear();
  AdvSchedulerPhaseSet(phase);
  AdvScriptRun(ctx);
}

// Non-zero when a button or system button reacted and its routine ran.
bool ButtonsRun(GameContext* ctx) {
  EngineHooks& hooks = AdvEngineHooks();
  if (hooks.buttons.update(ctx)) {
    RunAfterReaction(ctx, kPhaseButton);
    return true;
  }
  if (hooks.buttons.systemUpdate(ctx)) {
    RunAfterReaction(ctx, kPhaseSystemButton);
    return true;
  }
  return false;
}

}  // namespace

void AdvScheduler(GameContext* ctx) {
  EngineHooks& hooks = AdvEngineHooks();
  // An asynchronous operation takes the scheduler's place.
  if (AdvFrameHookCall(ctx)) return;
  // The work thread holds the script.
  if (std::atomic_ref<uint32_t>(ctx->cursor.busy).load()) return;

  AdvSchedulerPhaseSet(kPhaseMain);
  if (hooks.effect.update(ctx)) return;

  // A sync action list holds the script; only a button moves it on.
  if (hooks.action.syncIs(ctx)) {
    if (hooks.platform.effectIs() || AdvButtonHeaderGet(ctx).runSkip) return;
    if (ButtonsRun(ctx)) return;
    AdvSchedulerPhaseSet(kPhaseMain);
    hooks.text.waitUpdate(ctx);
    return;
  }
  if (hooks.platform.effectIs()) return;

  ButtonSystemHeader header = AdvButtonHeaderGet(ctx);
  if (header.lockLength != 0 && Kuv().KuvtimeGetTime() - header.lockStart >= uint32_t(header.lockLength)) {
    header.lockLength = 0;
    AdvButtonHeaderPut(ctx, header);
  }

  if (!AdvScriptThreadRun(ctx)) return;  // a background run began

  if (!header.runSkip && ButtonsRun(ctx)) return;

  AdvSchedulerPhaseSet(kPhaseMain);
  AdvScriptRun(ctx);
  AdvSchedulerPhaseSet(kPhaseMain);
  hooks.text.waitUpdate(ctx);
}
