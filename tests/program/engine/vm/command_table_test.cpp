/*
 * Checks how command codes lead to handlers, first by asking the table directly and then by
 * running short scripts that call commands. A code holds the group in its upper 16 bits and the
 * slot in its lower 16. A slot can be absent, unnamed, a placeholder or built, and the tests tell
 * these apart by handler address, by trace text and by the state of the argument stack. Scripts
 * must go on after a failed call, so most of them end with a mov whose effect is checked.
 */
#include "program/engine/vm/command_table.h"
#include "tests/program/engine/vm/vm_fixture.h"

namespace {

// Compares the slot count per group with fixed numbers, then walks the command list and looks up
// each entry. Groups outside the table, such as 0x18, answer 0 slots.
TEST(CommandTable, GroupsHaveTheirSlotsAndEveryListedCommandAHandler) {
  const std::pair<uint32_t, uint32_t> slots[] = {
      {0x00, 0},  {0x01, 0},   {0x02, 68}, {0x03, 128}, {0x04, 29}, {0x05, 19}, {0x06, 11}, {0x07, 13},
      {0x08, 49}, {0x09, 69},  {0x0A, 41}, {0x0B, 14},  {0x0C, 3},  {0x0D, 34}, {0x0E, 26}, {0x0F, 14},
      {0x10, 6},  {0x11, 49},  {0x12, 166}, {0x13, 5},  {0x14, 15}, {0x15, 5},  {0x16, 3},  {0x17, 3},
      {0x18, 0},  {0xFFFF, 0},
  };
  for (auto [group, n] : slots) EXPECT_EQ(CommandTable::GroupSlots(group), n) << std::hex << group;

  // The modules put their handlers into the shared table, so this must come before the lookups.
  AdvModulesInstall();
  const CommandTable& table = AdvCommandTable();
  size_t count = 0;
  const CommandInfo* list = CommandList(&count);
  for (size_t i = 0; i < count; ++i) {
    // Opcodes are in the command list too, but this table must have no handler for them.
    if (list[i].group == CMD_GROUP_VM) {
      EXPECT_EQ(table.Find(list[i].code), nullptr) << list[i].name;
      continue;
    }
    CommandHandler h = table.Find(list[i].code);
    ASSERT_NE(h, nullptr) << list[i].name;
    // Of the slots without a name, 0x00120011 has a handler of its own.
    EXPECT_EQ(h == AdvCommandUnnamed, !list[i].named && list[i].code != 0x00120011u) << list[i].name;
  }
  // Some of these codes lie inside their group but have no handler, such as 0x00030000. Others lie
  // outside: group 2 has 68 slots, 0 to 0x43, so 0x00020044 is the first one past its end.
  for (uint32_t code : {0x00030000u, 0x00030001u, 0x0003000Au, 0x00080002u, 0x000A0012u, 0x000A0013u, 0x000A0014u,
                        0x00110016u, 0x00120000u, 0x00020044u, 0x00180000u})
    EXPECT_EQ(table.Find(code), nullptr) << std::hex << code;
  // The engine's own groups are built.
  for (uint32_t code : {uint32_t(CMD_wait), uint32_t(CMD_wait_is_clear), uint32_t(CMD_create_thread),
                        uint32_t(CMD_get_script_thread_id), uint32_t(CMD_create_message), uint32_t(CMD_get_message_param)})
    EXPECT_NE(table.Find(code), AdvCommandNotBuilt) << std::hex << code;
}

TEST(CommandTable, LaterModulesSetTheirHandlersOverThePlaceholders) {
  // A table of its own, so that replacing a handler does not change the shared one.
  CommandTable table;
  AdvCommandTableBuild(&table);
  EXPECT_EQ(table.Find(CMD_text), AdvCommandNotBuilt);
  CommandHandler mine = [](GameContext*) { return 1; };
  EXPECT_TRUE(table.Set(CMD_text, mine));
  EXPECT_EQ(table.Find(CMD_text), mine);
  // A refused Set is reported by its result.
  EXPECT_FALSE(table.Set(0x00020044, mine));  // beyond the group
  EXPECT_FALSE(table.Set(CMD_mov, mine));     // opcodes have no array here
}

TEST(CommandTable, CallsThatFindNoHandlerAreInternalErrors) {
  VmScript s(R"(
    call 0x00030000 -> W9
    call 0x00080002
    call 0x00010016
    call 0x00180001
    call 0x0012000A
    mov W1, 1
)");
  s.Frame();
  EXPECT_EQ(s.W(1), 1);
  // The last call names no result register, so the index is back at 0 and does not keep the 9 of
  // the first call.
  EXPECT_EQ(s.ctx->vars.resultIndex, 0);
  EXPECT_EQ(s.W(9), 0);
  std::vector<std::string> errors = s.kuv.TraceTexts(0);
  const char* codes[] = {"0x00030000", "0x00080002", "0x00010016", "0x00180001"};
  // The first four calls trace one error each. The fifth reaches the handler for unnamed slots,
  // which traces two: its own text and then the error with the code.
  ASSERT_EQ(errors.size(), 6u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(errors[i].find(SJ("内部エラー code = [")), std::string::npos) << errors[i];
    EXPECT_NE(errors[i].find(codes[i]), std::string::npos) << errors[i];
  }
  EXPECT_NE(errors[4].find("no command in this slot"), std::string::npos) << errors[4];
  EXPECT_NE(errors[5].find("0x0012000A"), std::string::npos) << errors[5];
}

TEST(CommandTable, TheUnnamedSlot00120011AnswersZero) {
  VmScript s("mov W5, 7\ncall 0x00120011 -> W5\nmov W1, 1\n");
  s.Frame();
  EXPECT_EQ(s.W(1), 1);
  EXPECT_EQ(s.W(5), 0) << "the result register is written, not left stale";
  EXPECT_TRUE(s.kuv.TraceTexts(0).empty()) << "no internal error";
}

TEST(CommandTable, ResultRegisterComesFromTheCallEvenWithoutAResult) {
  VmScript s("call 0x00030000 -> W9\nwait_yield -> W17\n");
  s.Frame();
  // The second call overwrites the 9 of the first, although wait_yield is not expected to produce
  // a value.
  EXPECT_EQ(s.ctx->vars.resultIndex, 17);
}

TEST(CommandTable, PlaceholdersPopTheirArgumentsTraceAndLetTheScriptGoOn) {
  VmScript s(R"(
    push 5                 ; stays below the command's arguments
    sp_hole_wind_init 1, 2, 3, 4, 5, 6
    sp_set_pos 1, 2 -> W4
    mov W1, 1
)");
  AdvCommandTableInstall(nullptr);  // the placeholders alone
  s.Frame();
  EXPECT_EQ(s.W(1), 1);
  // The placeholders must pop exactly what was pushed for them, six and two values. One too few
  // would leave rubbish on the stack, one too many would take the 5.
  EXPECT_EQ(s.ctx->vars.argIndex, 1);
  EXPECT_EQ(s.ctx->vars.argStack[0], 5);
  EXPECT_TRUE(s.Traced(0, "sp_hole_wind_init : not built"));
  EXPECT_TRUE(s.Traced(0, SJ("内部エラー code = [0x00030071]")));
}

// Commands whose argument cells hold a ';' inside parentheses: the script
// pushes every argument the command pops, and nothing is left behind.
TEST(CommandTable, ArgumentsPushedAsTheListCountsThemLeaveTheStackEmpty) {
  // Arguments are pushed last to first, so the hand-written form starts with the final one. The
  // file(...) cell counts as a single argument, for which the hand-written form pushes 0.
  const struct {
    const char* name;
    int argc;
    const char* call;    // as the builder writes it
    const char* pushes;  // the same by hand
  } cases[] = {
      {"set_se_info", 4, "set_se_info 2, file(SE), 80, 1", "push 1\npush 80\npush 0\npush 2\ncall set_se_info"},
      {"set_cursor", 3, "set_cursor file(ARROW), 3, 4", "push 4\npush 3\npush 0\ncall set_cursor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommandFindByName(c.name)->argc, c.argc);
    // Both forms must behave alike; if only the first fails, the builder's argument count is the
    // place to look.
    for (const char* form : {c.call, c.pushes}) {
      VmScript s(std::string(form) + "\nmov W1, 1\n");
      s.Frame();
      EXPECT_EQ(s.W(1), 1) << form;
      EXPECT_EQ(s.ctx->vars.argIndex, 0) << form;
    }
  }
}

}  // namespace
