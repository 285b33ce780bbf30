// state_reset: steps 1 to 5 always, the choice's removal when one is shown.
#include "program/engine/vm/return_list.h"
#include "tests/program/engine/commands/command_fixture.h"

namespace {

// Runs state_reset with no choice, with a choice and with a choice while skipping, and checks what
// it breaks off and what it reports. Replaced hooks push a name into g_steps when called, so the
// vector holds the order of the steps, and spritesRelease answers g_choiceShown, on which the
// message, the input clear and the button changes depend. The hooks capture nothing and reach the
// test only through these globals, which are therefore set anew for each case.
std::vector<std::string> g_steps;
int g_choiceShown = 0;

TEST(StateReset, BreaksOffThePageAndReportsAShownChoiceAsDecided) {
  struct Case {
    const char* name;
    int choice;
    bool skipping;
  };
  const Case cases[] = {{"no choice", 0, false}, {"a choice", 1, false}, {"a choice while skipping", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandScript t(R"(
      create_message @handler
      state_reset
      get_stack_pos -> W1
    @loop:
      wait_yield
      jmp @loop
    @handler:
      get_message -> W2
      get_message_param W2 -> W3
      ret
    )");
    g_steps.clear();
    g_choiceShown = c.choice;
    EngineHooks& h = AdvEngineHooks();
    h.text.pageEnd = [](GameContext*) { g_steps.push_back("page"); };
    h.action.uninitAll = [](GameContext*) { g_steps.push_back("actions"); };
    h.tips.leaveCall = [](GameContext*) { g_steps.push_back("tips"); };
    h.select.spritesRelease = [](GameContext*) {
      g_steps.push_back("choice");
      return g_choiceShown;
    };
    static int inputClears = 0;
    // The static is initialised once for the whole test, so without this line the third case would
    // count 2 clears instead of 1.
    inputClears = 0;
    t.kuv.table.KuvInputClear = [] { ++inputClears; };
    AdvClickLatch().on = 1;
    AdvClickLatch().bits = 8;
    AdvClickLatch().reporting = 0;
    t.ctx->cursor.points[0] = 0x40;
    t.ctx->cursor.count = 1;
    if (c.skipping) t.ctx->state.skipOn = 1, t.kuv.keyOn = 1u << 3;  // Ctrl held: skip
    // -1 is neither the message nor its parameter, so it stays in W2 and W3 when the handler has
    // not run.
    t.W(2) = t.W(3) = -1;
    t.Frame();
    t.Frame();
    EXPECT_EQ(g_steps, (std::vector<std::string>{"page", "actions", "tips", "choice"}));
    EXPECT_EQ(AdvClickLatch().on, 0);
    EXPECT_EQ(AdvClickLatch().bits, 0u);
    EXPECT_EQ(AdvClickLatch().reporting, 1);
    EXPECT_EQ(t.ctx->cursor.count, 0u) << "the waiting script point is popped";
    EXPECT_EQ(t.W(2), c.choice ? 2 : -1) << "message 2 only for a choice";
    EXPECT_EQ(t.W(3), c.choice ? 1 : -1);
    EXPECT_EQ(inputClears, c.choice);
    int32_t enable[3] = {};
    // The three passes read entries 3, 17 and 18.
    for (int i = 0; i < 3; ++i) enable[i] = t.ctx->systemButtons.entries[i == 0 ? 3 : 16 + i].enabled;
    EXPECT_EQ(enable[0] + enable[1] + enable[2], c.choice ? 3 : 0);
    EXPECT_EQ(AdvButtonHeaderGet(t.ctx).lockLength, c.choice && !c.skipping ? 100 : 0);
  }
}

}  // namespace
