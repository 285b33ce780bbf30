#include "program/engine/commands/command_helpers.h"

#include "program/engine/state/script_load.h"

bool CommandLabelOffset(GameContext* ctx, const char* command, int32_t label, uint32_t* offset) {
  if (AdvLabelGet(ctx, label, offset)) return true;
  Kuv().KuvDebugPrintf(0, "", "%s : label %d is not in the script", command, label);
  return false;
}
