// The end of a history skip with the backlog's arrival label: the engine
// resets the script side (the page's settings with it) and jumps to the
// label with a return entry.
#include <gtest/gtest.h>

#include "program/engine/vm/return_list.h"
#include "tests/program/engine/vm/vm_fixture.h"

namespace {

TEST(HistorySkip, TheArrivalLabelOfTheJumpButtonsIsWhereTheSkipEnds) {
  VmScript s(R"(
.entry @start
.file AAAA
    end           ; a label at the code base has offset 0, which means none
@arrive:
    mov W3, 1
    wait_yield
@start:
    history_set_jump 1, 0, 0
    history_set_jump_button 0, 0, 0, 0, @arrive
    add W1, 1
@target:
    add W2, 1
)");
  EngineHooks& hooks = AdvEngineHooks();
  hooks.snapshot.capture = [](GameContext*) {};
  hooks.snapshot.restore = [](GameContext*) {};
  s.ctx->state.historySkip = 1;
  s.ctx->state.historySkipTarget = s.Label("target");
  s.Frame();
  EXPECT_TRUE(s.Traced(10, "history_skip end"));
  EXPECT_EQ(s.ctx->cursor.pc, s.Label("arrive"));
  EXPECT_EQ(AdvDataEntryCount(s.ctx, kListReturn), 1);
  // The reset on the way zeroed the page's settings: the next skip ends
  // where it stops.
  EXPECT_EQ(s.ctx->history.page.jumpArrivalLabel, 0u);
}

}  // namespace
