// With the modules installed as start-up installs them, the scheduler asks
// the platform whether a screen transition runs and steps no script
// instruction while one does.
#include "tests/program/engine/run/main_task_fixture.h"

namespace {

int g_running = 0;

TEST(TransitionHold, NoScriptStepWhileThePlatformSaysATransitionRuns) {
  MainTask t(R"(
  @loop:
    add W1, 1
    wait_yield
    jmp @loop
  )");
  AdvModulesInstall();  // the platform hooks as the game has them
  g_running = 1;
  t.kuv.table.KuvEffectIs = [] { return g_running; };
  t.Frames(3);
  EXPECT_EQ(t.W(1), 0);
  g_running = 0;
  t.Frame();
  EXPECT_EQ(t.W(1), 1);
}

}  // namespace
