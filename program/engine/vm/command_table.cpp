#include "program/engine/vm/command_table.h"

#include "program/engine/run/engine_hooks.h"
#include "program/kuvapi/kuv_api.h"
#include "program/engine/state/script_vars.h"

namespace {

CommandTable& TheTable() {
  static CommandTable* table = [] {
    auto* t = new CommandTable;  // lives until the process ends
    AdvCommandTableBuild(t);
    return t;
  }();
  return *table;
}

}  // namespace

int AdvCommandNotBuilt(GameContext* ctx) {
  // The VM stores the code of the running command before it calls a handler.
  const CommandInfo* info = CommandFind(ctx->cursor.command);
  if (!info) return 0;
  // Pop what the script pushed, so that it goes on with a balanced stack.
  for (int i = 0; i < info->argc; ++i) AdvArgPop(ctx);
  AdvTraceNotBuilt(info->name);
  return 0;
}

int AdvCommandUnnamed(GameContext* ctx) {
  Kuv().KuvDebugPrintf(0, "", "[0x%08X] : no command in this slot", ctx->cursor.command);
  return 0;
}

void AdvCommandTableBuild(CommandTable* table) {
  size_t count = 0;
  const CommandInfo* list = CommandList(&count);
  for (size_t i = 0; i < count; ++i)
    table->Set(list[i].code, list[i].named ? AdvCommandNotBuilt : AdvCommandUnnamed);
}

void AdvCommandTableInstall(void (*registerGroups)(CommandTable& table)) {
  CommandTable& table = TheTable();
  table = CommandTable{};
  AdvCommandTableBuild(&table);
  if (registerGroups) registerGroups(table);
}

const CommandTable& AdvCommandTable() { return TheTable(); }
