// Group 0x17: script messages, a handler label and 8 slots that the main
// update dispatches before anything else of the frame.
#include <cstring>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"

namespace {

int CreateMessage(GameContext* ctx) {
  int32_t label = AdvArgPop(ctx);
  CommandTrace("create_message  %d", label);
  uint32_t offset = 0;
  if (!CommandLabelOffset(ctx, "create_message", label, &offset)) return 0;
  // Messages still waiting are dropped along with the old label. This comes after the label check,
  // so an unknown label leaves them alone, and before the new label is stored, which it would
  // otherwise wipe.
  std::memset(&ctx->messages, 0, sizeof ctx->messages);
  ctx->messages.label = offset;
  return 1;
}

// Takes one message per call, lowest slot first. With slots 2 and 5 flagged, three calls give 2, 5
// and -1. Only the flag is cleared, so get_message_param can still read the slot's parameter
// afterwards.
int GetMessage(GameContext* ctx) {
  MessageState& m = ctx->messages;
  for (int32_t n = 0; n < kMessageSlotCount; ++n) {
    if (!m.slots[n].flag) continue;
    m.slots[n].flag = 0;
    AdvSetResult(ctx, n);
    CommandTrace("get_message  0x%04X", n);
    return 1;
  }
  AdvSetResult(ctx, -1);
  return 1;
}

int GetMessageParam(GameContext* ctx) {
  int32_t slot = AdvArgPop(ctx);
  if (slot < 0 || slot >= kMessageSlotCount) {
    Kuv().KuvDebugPrintf(0, "", "get_message_param : no message slot %d", slot);
    // A refused slot returns 0 and sets no result.
    return 0;
  }
  int32_t parameter = ctx->messages.slots[slot].parameter;
  AdvSetResult(ctx, parameter);
  CommandTrace("get_message_param  0x%08X", parameter);
  return 1;
}

}  // namespace

void RegisterMessageCommands(CommandTable& table) {
  table.Set(CMD_create_message, CreateMessage);
  table.Set(CMD_get_message, GetMessage);
  table.Set(CMD_get_message_param, GetMessageParam);
}
