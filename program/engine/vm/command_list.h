// The list of every script command, from commands.def: code, group, name,
// argument count and argument names. The command table, the fixture builder
// and the traces all take their names and counts from here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

enum CommandGroup : uint32_t {
  CMD_GROUP_VM = 0x01,
  CMD_GROUP_TEXT = 0x02,
  CMD_GROUP_GRAPH = 0x03,
  CMD_GROUP_BGM = 0x04,
  CMD_GROUP_SE = 0x05,
  CMD_GROUP_SELECT = 0x06,
  CMD_GROUP_WAIT = 0x07,
  CMD_GROUP_BUTTON = 0x08,
  CMD_GROUP_SYSTEM = 0x09,
  CMD_GROUP_SAVE = 0x0A,
  CMD_GROUP_MOVIE = 0x0B,
  CMD_GROUP_SYSTEM_BUTTON = 0x0C,
  CMD_GROUP_VOICE = 0x0D,
  CMD_GROUP_HISTORY = 0x0E,
  CMD_GROUP_DEBUG = 0x0F,
  CMD_GROUP_SCREEN_EFFECT = 0x10,
  CMD_GROUP_ACTION = 0x11,
  CMD_GROUP_UTILITY = 0x12,
  CMD_GROUP_FX = 0x13,
  CMD_GROUP_CALC = 0x14,
  CMD_GROUP_THREAD = 0x15,
  CMD_GROUP_RUN = 0x16,
  CMD_GROUP_MESSAGE = 0x17,
};
constexpr uint32_t kCommandGroupCount = 24;  // 0 and 1 have no command-table array

// Command codes by identifier: CMD_text, CMD_sp_set, CMD_mov ...
enum CommandCode : uint32_t {
#define CMD(code, group, ident, name, argc, args, named) CMD_##ident = code,
#include "program/engine/vm/commands.def"
#undef CMD
};

struct CommandInfo {
  uint32_t code;
  CommandGroup group;
  const char* name;
  int argc;          // arguments popped (native) or operand words (opcodes)
  const char* args;  // argument names in pop order
  bool named;        // false for the slots that exist without a named command
};

// All commands in code order.
const CommandInfo* CommandList(size_t* count);
const CommandInfo* CommandFind(uint32_t code);
const CommandInfo* CommandFindByName(std::string_view name);
// Handler slots of a group: one past its highest index (0 for groups without
// an array).
uint32_t CommandGroupSlots(uint32_t group);
