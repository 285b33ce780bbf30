/*
 * Expands commands.def into one constant array in code order and answers lookups from it, by code
 * with a binary search and by name with a linear scan; the pointers it gives out stay valid for
 * the whole run.
 */
#include "program/engine/vm/command_list.h"

#include <algorithm>

namespace {

constexpr CommandInfo kCommands[] = {
#define CMD(code, group, ident, name, argc, args, named) {code, CMD_GROUP_##group, name, argc, args, named != 0},
#include "program/engine/vm/commands.def"
#undef CMD
};
constexpr size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

// Equal neighbours fail as well as descending ones, so a code listed twice stops the build.
// CommandFind's binary search depends on this order.
constexpr bool SortedByCode() {
  for (size_t i = 1; i < kCommandCount; ++i)
    if (kCommands[i - 1].code >= kCommands[i].code) return false;
  return true;
}
static_assert(SortedByCode(), "commands.def lists each code once, in code order");

}  // namespace

const CommandInfo* CommandList(size_t* count) {
  *count = kCommandCount;
  return kCommands;
}

const CommandInfo* CommandFind(uint32_t code) {
  auto it = std::lower_bound(std::begin(kCommands), std::end(kCommands), code,
                             [](const CommandInfo& c, uint32_t v) { return c.code < v; });
  return it != std::end(kCommands) && it->code == code ? &*it : nullptr;
}

const CommandInfo* CommandFindByName(std::string_view name) {
  for (const CommandInfo& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

uint32_t CommandGroupSlots(uint32_t group) {
  if (group == 0 || group >= kCommandGroupCount) return 0;
  uint32_t slots = 0;
  // Gaps count as slots: if a group's highest code were 0x030005, it would have 6 slots even with
  // indices missing below it.
  for (const CommandInfo& c : kCommands)
    if (c.code >> 16 == group) slots = std::max(slots, (c.code & 0xFFFFu) + 1);
  return slots;
}
