// Group 0x12, the formatted traces to the system and history windows.
#include "program/engine/commands/command_helpers.h"
#include "program/engine/vm/command_table.h"

namespace {

int DebugOutputSystem(GameContext* ctx) {
  AdvDebugOutputCore(ctx, 0);
  return 1;
}

int DebugOutputHistory(GameContext* ctx) {
  AdvDebugOutputCore(ctx, 10);
  return 1;
}

}  // namespace

void RegisterUtilityDebugCommands(CommandTable& table) {
  table.Set(CMD_debug_output_system, DebugOutputSystem);
  table.Set(CMD_debug_output_history, DebugOutputHistory);
}
