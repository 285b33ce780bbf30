/*
 * Checks the engine's command table against fixed counts, codes and names. A code carries its
 * group in the high 16 bits and its slot in the low 16, and the tests use that split to count
 * handlers per group, to probe gaps in the slot arrays and to compare lookup by code with lookup
 * by name. The expected numbers are tied together, so adding or removing a command means changing
 * several of them in step.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "program/engine/vm/command_list.h"

namespace {

TEST(CommandList, GroupsHoldTheirCommandsAndSlots) {
  size_t count = 0;
  const CommandInfo* list = CommandList(&count);
  // The handler counts in the table below add up to the same 794, the three entries without the
  // named flag included.
  EXPECT_EQ(count, 791u + 3u);
  std::map<uint32_t, int> handlers;
  std::set<std::string> names;
  int unnamed = 0;
  for (size_t i = 0; i < count; ++i) {
    ++handlers[list[i].code >> 16];
    EXPECT_EQ(uint32_t(list[i].group), list[i].code >> 16);
    // insert reports false for a duplicate, so this also requires the entries that are not marked
    // named to have distinct name strings.
    EXPECT_TRUE(names.insert(list[i].name).second) << list[i].name;
    if (!list[i].named) ++unnamed;
  }
  EXPECT_EQ(unnamed, 3);
  // Group: handler slots in use, and the size of its array.
  const std::map<uint32_t, std::pair<int, uint32_t>> expected = {
      {0x01, {33, 34}}, {0x02, {68, 68}},  {0x03, {125, 128}}, {0x04, {29, 29}}, {0x05, {19, 19}},
      {0x06, {11, 11}}, {0x07, {13, 13}},  {0x08, {48, 49}},   {0x09, {69, 69}}, {0x0A, {38, 41}},
      {0x0B, {14, 14}}, {0x0C, {3, 3}},    {0x0D, {34, 34}},   {0x0E, {26, 26}}, {0x0F, {14, 14}},
      {0x10, {6, 6}},   {0x11, {48, 49}},  {0x12, {165, 166}}, {0x13, {5, 5}},   {0x14, {15, 15}},
      {0x15, {5, 5}},   {0x16, {3, 3}},    {0x17, {3, 3}},
  };
  for (auto& [group, want] : expected) {
    EXPECT_EQ(handlers[group], want.first) << std::hex << group;
    EXPECT_EQ(CommandGroupSlots(group), want.second) << std::hex << group;
  }
  EXPECT_EQ(CommandGroupSlots(0), 0u);
  EXPECT_EQ(CommandGroupSlots(0x18), 0u);
}

TEST(CommandList, EmptySlotsAndUnnamedSlots) {
  // These ten codes are the whole gap between slots and handlers above: one each in groups 0x01,
  // 0x08, 0x11 and 0x12, three each in 0x03 and 0x0A.
  for (uint32_t code : {0x00010000u, 0x00030000u, 0x00030001u, 0x0003000Au, 0x00080002u, 0x000A0012u, 0x000A0013u,
                        0x000A0014u, 0x00110016u, 0x00120000u})
    EXPECT_EQ(CommandFind(code), nullptr) << std::hex << code;
  for (uint32_t code : {0x00090040u, 0x0012000Au, 0x00120011u}) {
    const CommandInfo* c = CommandFind(code);
    ASSERT_NE(c, nullptr) << std::hex << code;
    EXPECT_FALSE(c->named);
  }
}

TEST(CommandList, LookupAndArgumentCounts) {
  struct Case {
    const char* name;
    uint32_t code;
    int argc;
  };
  const Case cases[] = {
      {"text", 0x00020002, 4},        {"mov", 0x00010001, 2},           {"AdvCallNative", 0x00010017, 2},
      {"create_message", 0x00170000, 1}, {"action_set_straight", 0x00110005, 6}, {"debug_printf", 0x000F0004, 8},
      {"sp_set_anime_ex", 0x0003005C, 11}, {"frame_leave", 0x00010021, 1},  {"ret", 0x00010018, 0},
  };
  for (const Case& c : cases) {
    const CommandInfo* byName = CommandFindByName(c.name);
    ASSERT_NE(byName, nullptr) << c.name;
    EXPECT_EQ(byName->code, c.code) << c.name;
    EXPECT_EQ(byName->argc, c.argc) << c.name;
    // Pointers are compared, so both lookups must return the same table entry, not just equal
    // contents.
    EXPECT_EQ(CommandFind(c.code), byName);
  }
  EXPECT_EQ(CommandFindByName("no_such_command"), nullptr);
  EXPECT_EQ(uint32_t(CMD_and_), 0x00010006u);
}

}  // namespace
