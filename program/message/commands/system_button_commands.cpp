// Group 0x0C: system buttons. An entry outside 0-31 (other than "all"
// where the command has one) is refused without a line.
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_load.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/message/button/system_buttons.h"

namespace {

bool IsEntry(int32_t entry) { return uint32_t(entry) < uint32_t(kSystemButtonCount); }

// Entries [first, last] of an entry argument, none for one out of range.
bool EntryRange(int32_t entry, int* first, int* last) {
  if (entry == kSystemButtonAll) {
    *first = 0;
    *last = kSystemButtonCount - 1;
    return true;
  }
  *first = *last = entry;
  return IsEntry(entry);
}

int SystemBtnSet(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  const int32_t label = AdvArgPop(ctx);
  const int32_t repeat = AdvArgPop(ctx);
  CommandTrace("system_btn_set  %d, %d, %d", entry, label, repeat);
  if (!IsEntry(entry)) return 1;
  uint32_t offset = 0;
  if (!CommandLabelOffset(ctx, "system_btn_set", label, &offset)) return 1;
  SystemButtonEntry& e = ctx->systemButtons.entries[entry];
  e.set = 1;
  e.enabled = 1;
  e.repeatMask = repeat ? 0xFFFFFFFFu : 0u;
  e.label = offset;
  return 1;
}

int SystemBtnRelease(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  CommandTrace("system_btn_release  %d", entry);
  int first = 0, last = 0;
  if (!EntryRange(entry, &first, &last)) return 1;
  for (int i = first; i <= last; ++i) {
    SystemButtonEntry& e = ctx->systemButtons.entries[i];
    e.set = 0;
    e.enabled = 0;
    e.label = 0;
  }
  return 1;
}

int SystemBtnEnable(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  const int32_t flag = AdvArgPop(ctx);
  CommandTrace("system_btn_enable %d, %d", entry, flag);
  int first = 0, last = 0;
  if (!EntryRange(entry, &first, &last)) return 1;
  for (int i = first; i <= last; ++i) ctx->systemButtons.entries[i].enabled = flag;
  return 1;
}

}  // namespace

void RegisterSystemButtonCommands(CommandTable& table) {
  table.Set(CMD_system_btn_set, SystemBtnSet);
  table.Set(CMD_system_btn_release, SystemBtnRelease);
  table.Set(CMD_system_btn_enable, SystemBtnEnable);
}
