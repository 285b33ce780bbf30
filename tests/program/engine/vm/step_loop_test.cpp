// What the step loop leaves out: the skip and input word is read where it
// decides something, not after every instruction, and the call traces are
// formatted only for a reader.
#include <algorithm>

#include <gtest/gtest.h>

#include "program/kuvapi/kuv_api.h"
#include "tests/program/engine/vm/vm_fixture.h"

namespace {

int WheelReads(const FakeKuv& kuv) {
  return static_cast<int>(std::count(kuv.calls.begin(), kuv.calls.end(), "KuvInputGetWheel"));
}

TEST(StepLoop, TheSkipWordIsReadWhereAStepStopsNotAfterEveryInstruction) {
  VmScript s(R"(
    mov W1, 0
@loop:
    add W1, 1
    mov W2, W1
    lt W2, 500
    jz @out, W2
    jmp @loop
@out:
    wait_yield
    mov W3, 1
    wait_yield
)");
  s.kuv.ServeInput();
  s.kuv.calls.clear();
  s.Frame();
  EXPECT_EQ(s.W(1), 500);
  EXPECT_EQ(s.W(3), 0);
  const int first = WheelReads(s.kuv);
  EXPECT_GE(first, 1) << "the stop of wait_yield reads the word";
  EXPECT_LE(first, 2500 / 64 + 3) << "2500 instructions ran: one read per 64 plain ones, not one each";
  s.kuv.calls.clear();
  s.Frame();
  EXPECT_EQ(s.W(3), 1);
  EXPECT_LE(WheelReads(s.kuv), 3);
}

TEST(StepLoop, CallTracesAreFormattedOnlyWhenSomeoneReadsThem) {
  const char* source = R"(
.entry @main
@sub:
    add W1, 1
    ret
@main:
    gosub @sub
    wait_yield
)";
  {
    VmScript s(source);
    s.Frame();
    EXPECT_EQ(s.W(1), 1);
    EXPECT_TRUE(s.Traced(10, "gosub "));  // an installed table reads them
    EXPECT_TRUE(s.Traced(10, "ret ["));
  }
  {
    VmScript s(source);
    KuvTracesReadSet(false);
    s.Frame();
    EXPECT_EQ(s.W(1), 1);
    EXPECT_FALSE(s.Traced(10, "gosub "));
    EXPECT_FALSE(s.Traced(10, "ret ["));
  }
}

}  // namespace

namespace {

int g_reads = 0;
void Hold(GameContext*) {}

// A loop of plain instructions that never ends still reads the input now
// and then, so that a frame hook set there returns the step.
TEST(StepLoop, AnEndlessPlainLoopCanBeHeldFromTheInput) {
  VmScript s(R"(
@loop:
    add W1, 1
    jmp @loop
)");
  s.kuv.ServeInput();
  g_reads = 0;
  s.kuv.table.KuvInputGetWheel = [] {
    if (++g_reads == 10) AdvFrameHookSet(Hold);
    return 0;
  };
  s.Frame();
  EXPECT_EQ(g_reads, 10);
  EXPECT_GT(s.W(1), 0);
  AdvFrameHookSet(nullptr);
}

}  // namespace
