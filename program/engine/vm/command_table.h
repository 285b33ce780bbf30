// The two-level table from a native command code to its handler: one fixed
// array of handler slots per command group (0x02-0x17), sized by the command
// list. Groups 0 and 1 have no array (group 1 is the VM's opcode table).
//
// Every listed command starts on a placeholder that pops the command's
// arguments, traces "<name> : not built" and returns 0. Each command group's
// file has a Register...Commands function that sets its handlers over them;
// start-up installs every group once (program/main/modules.cpp).
#pragma once
#include <cstdint>

#include "program/engine/vm/command_list.h"
#include "program/engine/state/game_state.h"

// 1 when the command ran, 0 on an internal error.
using CommandHandler = int (*)(GameContext* ctx);

namespace command_table_detail {
constexpr uint32_t kCodes[] = {
#define CMD(code, ...) code,
#include "program/engine/vm/commands.def"
#undef CMD
};
struct Layout {
  uint32_t slots[kCommandGroupCount];  // one past the highest listed index
  uint32_t first[kCommandGroupCount];  // where the group's array starts
  uint32_t total;
};
constexpr Layout MakeLayout() {
  Layout l{};
  for (uint32_t code : kCodes) {
    uint32_t group = code >> 16, index = code & 0xFFFFu;
    if (group > CMD_GROUP_VM && group < kCommandGroupCount && index + 1 > l.slots[group]) l.slots[group] = index + 1;
  }
  for (uint32_t g = 0; g < kCommandGroupCount; ++g) {
    l.first[g] = l.total;
    l.total += l.slots[g];
  }
  return l;
}
inline constexpr Layout kLayout = MakeLayout();
}  // namespace command_table_detail

class CommandTable {
 public:
  CommandTable() = default;  // every slot empty

  // Slots of a group's array; 0 for groups without one.
  static constexpr uint32_t GroupSlots(uint32_t group) {
    return group < kCommandGroupCount ? command_table_detail::kLayout.slots[group] : 0;
  }

  // Sets the handler of one code; false, and nothing set, for a code that
  // names no slot.
  bool Set(uint32_t code, CommandHandler handler) {
    uint32_t at = 0;
    if (!SlotOf(code, &at)) return false;
    handlers_[at] = handler;
    return true;
  }

  // The handler of a code, or null for a group without an array, an index
  // beyond the group's slots or an empty slot.
  CommandHandler Find(uint32_t code) const {
    uint32_t at = 0;
    return SlotOf(code, &at) ? handlers_[at] : nullptr;
  }

 private:
  static bool SlotOf(uint32_t code, uint32_t* at) {
    uint32_t group = code >> 16, index = code & 0xFFFFu;
    if (index >= GroupSlots(group)) return false;
    *at = command_table_detail::kLayout.first[group] + index;
    return true;
  }
  CommandHandler handlers_[command_table_detail::kLayout.total] = {};
};

// Fills a table with the placeholders of every listed command.
void AdvCommandTableBuild(CommandTable* table);

// Rebuilds the table the VM dispatches through: the placeholders, then every
// group that registerGroups sets. Start-up calls it before the first frame.
void AdvCommandTableInstall(void (*registerGroups)(CommandTable& table));

// The table the VM dispatches through; the placeholders alone until the
// groups are installed.
const CommandTable& AdvCommandTable();

// Placeholder of a listed command whose module is not built: pops the
// command's arguments, traces "<name> : not built" and returns 0.
int AdvCommandNotBuilt(GameContext* ctx);
// The slots that exist without a named command and have no handler: trace
// and return 0.
int AdvCommandUnnamed(GameContext* ctx);
