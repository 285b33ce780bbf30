// Group 0x12, state_reset: breaks off the page, the waiting script point,
// the actions and a shown choice, and reports it as a decided choice.
#include <cstring>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/vm/script_thread.h"

namespace {

constexpr uint32_t kChoiceInputLockMs = 100;
constexpr int kChoiceSystemButtons[] = {3, 17, 18};
constexpr int32_t kChoiceMessage = 2;

int StateReset(GameContext* ctx) {
  EngineHooks& hooks = AdvEngineHooks();
  hooks.text.pageEnd(ctx);
  ClickLatch& latch = AdvClickLatch();
  latch.on = 0;
  latch.bits = 0;
  latch.reporting = 1;
  AdvScriptPointPop(ctx);
  hooks.action.uninitAll(ctx);
  hooks.tips.leaveCall(ctx);
  if (!hooks.select.spritesRelease(ctx)) return 1;
  if (!AdvSkipIs(ctx)) AdvButtonInputLock(ctx, kChoiceInputLockMs);
  for (int entry : kChoiceSystemButtons) ctx->systemButtons.entries[entry].enabled = 1;
  Kuv().KuvInputClear();
  AdvMessagePost(ctx, kChoiceMessage, 1);
  return 1;
}

}  // namespace

void RegisterUtilityResetCommands(CommandTable& table) { table.Set(CMD_state_reset, StateReset); }
