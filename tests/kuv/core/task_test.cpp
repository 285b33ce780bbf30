// Tasks walked frame by frame on the test thread, as the game thread walks them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/clock.h"
#include "tests/support/core_fixture.h"
#include "host/error.h"
#include "host/sjis.h"
#include "kuv/core/task.h"
#include "kuv/core/debug/trace.h"

namespace {

// Shared record of a walk: a run adds the task's name, a release adds the name with ~ in front, so
// one vector shows the order of both.
std::vector<std::string> g_log;

// Lives in the data block of a task. The tests rely on the block starting as zeros: `runs` counts
// from 0 and the name needs its terminator.
struct Tag {
  char name[16];
  int runs;
  KuvHandle wait;  // a wait the task made
};

Tag* TagOf(void* d) { return static_cast<Tag*>(d); }
void RunTag(void* d) {
  TagOf(d)->runs++;
  g_log.push_back(TagOf(d)->name);
}
void ReleaseTag(void* d) { g_log.push_back(std::string("~") + TagOf(d)->name); }

class TaskTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    g_log.clear();
    Start();
  }
  // Flag 1 links the task as a sibling behind the anchor, 2 as first child of the anchor, and 0
  // leaves it unlinked. With flag 1 and anchor 0 the task goes behind the current one; between
  // walks it becomes the first top-level task. A failed create returns 0, so the name is copied
  // only when h is set.
  KuvHandle Make(const char* name, int flags, KuvHandle anchor, TaskFunc next = RunTag) {
    void* data = nullptr;
    KuvHandle h = KuvTaskCreate(next, ReleaseTag, sizeof(Tag), &data, flags, anchor, name);
    if (h) std::strncpy(TagOf(data)->name, name, sizeof(Tag::name) - 1);
    return h;
  }
  Tag* Data(KuvHandle h) { return TagOf(KuvTaskGetTaskData(h)); }
  std::vector<std::string> Walk() {
    g_log.clear();
    kuv::TaskFrameWalk();
    return g_log;
  }
  using Log = std::vector<std::string>;
};

TEST_F(TaskTest, ChildrenRunBeforeTheirParentNewestChildFirst) {
  KuvHandle p = Make("P", 1, 0);
  KuvHandle q = Make("Q", 1, p);
  Make("C1", 2, p);
  Make("C2", 2, p);
  Make("D", 2, q);
  EXPECT_EQ(Walk(), (Log{"C2", "C1", "P", "D", "Q"}));
  EXPECT_EQ(Walk(), (Log{"C2", "C1", "P", "D", "Q"}));
}

TEST_F(TaskTest, EndingTaskRunsItsReleaseInTheNextWalkAndGivesItsSlotsBack) {
  int base = KuvGetAllocCount();
  KuvHandle t = Make("T", 1, 0);
  EXPECT_EQ(KuvGetAllocCount(), base + 1);  // the data block
  EXPECT_EQ(KuvTaskGetState(t), 1);
  EXPECT_EQ(KuvTaskFree(t), 1);
  EXPECT_EQ(KuvTaskGetState(t), 2);
  EXPECT_EQ(Walk(), (Log{"~T"}));
  EXPECT_EQ(KuvGetAllocCount(), base);
  host::SetLastError(0);
  EXPECT_EQ(KuvTaskGetState(t), 0);
  EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);
  EXPECT_EQ(KuvTaskFree(t), 0);
  EXPECT_EQ(Walk(), Log{});
}

TEST_F(TaskTest, PoolHolds256TasksAndRefusesStaleHandlesOfReusedSlots) {
  std::vector<KuvHandle> tasks;
  for (int i = 0; i < 256; ++i) {
    KuvHandle h = Make("t", 1, 0);
    ASSERT_NE(h, 0u) << i;
    tasks.push_back(h);
  }
  void* data = reinterpret_cast<void*>(1);
  EXPECT_EQ(KuvTaskCreate(RunTag, nullptr, 8, &data, 1, 0, "full"), 0u);
  EXPECT_EQ(data, nullptr);

  KuvHandle old = tasks[100];
  KuvTaskFree(old);
  Walk();
  KuvHandle fresh = Make("N", 1, 0);  // the only free slots are the old task's
  ASSERT_NE(fresh, 0u);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(fresh & 0xFFFF, old & 0xFFFF);  // same slot, new generation
  EXPECT_EQ(KuvTaskFree(old), 0);
  EXPECT_EQ(KuvTaskGetState(fresh), 1);
  EXPECT_EQ(KuvTaskGetTaskData(old), nullptr);
  EXPECT_EQ(Data(fresh)->name, std::string("N"));
}

TEST_F(TaskTest, CreateFailuresTakeNothing) {
  void* data = reinterpret_cast<void*>(1);
  EXPECT_EQ(KuvTaskCreate(nullptr, ReleaseTag, 8, &data, 1, 0, "x"), 0u);
  EXPECT_EQ(data, nullptr);
  int base = KuvGetAllocCount();
  kuv::test::FailAllocationsAfter(0);
  EXPECT_EQ(Make("x", 1, 0), 0u);
  kuv::test::FailAllocationsAfter(-1);
  EXPECT_EQ(KuvGetAllocCount(), base);
  EXPECT_EQ(Make("x", 1, 0x7FFF0003u), 0u);  // an anchor that is no task
  int made = 0;
  while (Make("t", 1, 0)) ++made;
  EXPECT_EQ(made, 256);  // the failed creates gave their slots back
}

TEST_F(TaskTest, FreeingAParentEndsItsChildrenFirst) {
  KuvHandle p = Make("P", 1, 0);
  Make("C", 2, p);
  Make("S", 1, p);
  EXPECT_EQ(KuvTaskFree(p), 1);
  // S is P's sibling, not its child, so it runs on while C and P are released in the same walk,
  // child first.
  EXPECT_EQ(Walk(), (Log{"~C", "~P", "S"}));
  EXPECT_EQ(Walk(), (Log{"S"}));
}

// A makes one wait in its first run; B is its sibling behind it.
int g_waitArg = 0;
enum WaitKind { kFrames, kTime, kTimeEx };
WaitKind g_waitKind = kFrames;
void RunAndWait(void* d) {
  RunTag(d);
  // RunTag has already counted this run, so 1 is the first. Without the test A would add another
  // wait in every frame.
  if (TagOf(d)->runs != 1) return;
  switch (g_waitKind) {
    case kFrames: TagOf(d)->wait = KuvWait(g_waitArg); break;
    case kTime: TagOf(d)->wait = KuvWaitTime(g_waitArg); break;
    case kTimeEx: TagOf(d)->wait = KuvWaitTimeEx(g_waitArg, 0); break;
  }
}

TEST_F(TaskTest, WaitsHoldTheSiblingsBehindThemUntilTheyAreReleased) {
  struct Case {
    WaitKind kind;
    int arg;
    int clockStep;
    int firstWalkOfB;  // 1-based walk in which B runs again
  };
  const Case cases[] = {
      {kFrames, 2, 0, 4},   // held in the creating walk and the two after it
      {kFrames, 1, 0, 3},
      {kTime, 0, 0, 3},     // ends in its first checking step
      {kTime, 10, 5, 4},    // 10 ms at 5 ms a frame
      {kTimeEx, 10, 4, 5},  // 12 ms after three frames
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " arg " << c.arg);
    host::SetTestClock(1000);
    g_waitKind = c.kind;
    g_waitArg = c.arg;
    KuvHandle a = Make("A", 1, 0, RunAndWait);
    Make("B", 1, a);
    int seen = 0;
    // The cap of 8 walks bounds a wait that never ends; seen then stays 0 and the check fails.
    for (int walk = 1; walk <= 8 && !seen; ++walk) {
      // The clock moves only at the end of the loop, so walk n sees 1000 + (n - 1) * clockStep.
      // For the 10 ms wait at 5 ms a frame, walk 3 sees 1010, the wait ends there, and B runs in
      // walk 4.
      KuvUpdateTime();
      Log log = Walk();
      if (std::find(log.begin(), log.end(), "B") != log.end()) seen = walk;
      host::AdvanceTestClock(static_cast<uint32_t>(c.clockStep));
    }
    EXPECT_EQ(seen, c.firstWalkOfB);
    // The next case must start without these tasks. A is only marked here; the reset keeps it as
    // the first top-level task, and the walk after that releases it.
    KuvTaskFree(a);
    KuvTaskReset();  // releases what is behind A
    Walk();          // releases A
  }
}

TEST_F(TaskTest, WaitOfZeroFramesWaitsUntilFreed) {
  g_waitKind = kFrames;
  g_waitArg = 0;
  KuvHandle a = Make("A", 1, 0, RunAndWait);
  Make("B", 1, a);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Walk(), (Log{"A"}));
  KuvHandle wait = Data(a)->wait;
  EXPECT_EQ(KuvTaskGetState(wait), 1);
  EXPECT_EQ(KuvTaskFree(wait), 1);
  EXPECT_EQ(Walk(), (Log{"A", "B"}));
}

TEST_F(TaskTest, ExclusiveTaskReleasesEndingSiblingsAndTheirChildren) {
  void* data = nullptr;
  // The low 1 links A as a sibling, and 0x10000 keeps the tasks behind it from running, though
  // ending ones are still released.
  KuvHandle a = KuvTaskCreate(RunTag, ReleaseTag, sizeof(Tag), &data, 0x10001, 0, "A");
  std::strcpy(TagOf(data)->name, "A");
  KuvHandle b = Make("B", 1, a);
  Make("BC", 2, b);
  int base = KuvGetAllocCount();
  EXPECT_EQ(Walk(), (Log{"A"}));
  KuvTaskFree(b);
  EXPECT_EQ(Walk(), (Log{"A", "~BC", "~B"}));
  EXPECT_EQ(KuvGetAllocCount(), base - 2);
}

TEST_F(TaskTest, TasksLinkedBehindTheWalkRunInItAndFirstChildrenInTheNext) {
  static KuvHandle parent;
  parent = Make("P", 1, 0);
  auto spawner = [](void* d) {
    RunTag(d);
    if (TagOf(d)->runs != 1) return;
    void* nd = nullptr;
    KuvTaskCreate(RunTag, ReleaseTag, sizeof(Tag), &nd, 1, 0, "behind");  // next sibling of the current task
    std::strcpy(TagOf(nd)->name, "behind");
    KuvTaskCreate(RunTag, ReleaseTag, sizeof(Tag), &nd, 2, parent, "child");  // first child of P, walked already
    std::strcpy(TagOf(nd)->name, "child");
  };
  Make("S", 1, parent, spawner);
  // The walk reaches "behind" after S, while P's children were passed before S ran, so "child"
  // waits for the next walk.
  EXPECT_EQ(Walk(), (Log{"P", "S", "behind"}));
  EXPECT_EQ(Walk(), (Log{"child", "P", "S", "behind"}));
}

TEST_F(TaskTest, MessagesStatesAndImmediateChanges) {
  KuvHandle t = Make("T", 1, 0);
  KuvTaskSetMessage(t, 7);
  EXPECT_EQ(KuvTaskGetMessage(t), 7);
  EXPECT_EQ(KuvTaskGetMessage(t), 0);  // reading clears it

  KuvHandle u = Make("U", 1, t);
  KuvTaskChangeState(t, 3);  // skipped by the walk, keeps its place
  EXPECT_EQ(Walk(), (Log{"U"}));
  KuvTaskChangeState(t, 0);  // a state of 0 does not give the slot away
  EXPECT_EQ(KuvTaskGetState(t), 0);
  EXPECT_EQ(KuvTaskFree(t), 1);
  EXPECT_EQ(Walk(), (Log{"~T", "U"}));

  static std::vector<std::string>* log = &g_log;
  // The new function runs in the same walk as the change and stays in place, so both walks log one
  // "imm". The unary plus turns the inner lambda into a function pointer.
  auto first = [](void*) { KuvTaskChangeNextImm(+[](void*) { log->push_back("imm"); }); };
  Make("I", 1, u, first);
  EXPECT_EQ(Walk(), (Log{"U", "imm"}));
  EXPECT_EQ(Walk(), (Log{"U", "imm"}));
}

TEST_F(TaskTest, RegisteredTaskDataIsReturnedForNullFromAnyThread) {
  KuvHandle t = Make("T", 1, 0);
  Make("U", 1, t);
  KuvTaskSetTaskData(t);
  void* seen = nullptr;
  // Handle 0 stands for the registered task here, although this thread runs no task of its own.
  std::thread other([&] { seen = KuvTaskGetTaskData(0); });
  other.join();
  EXPECT_EQ(seen, KuvTaskGetTaskData(t));
  EXPECT_NE(seen, nullptr);
}

TEST_F(TaskTest, ResetKeepsTheFirstTopLevelTaskAndItsChildren) {
  KuvHandle main = Make("M", 1, 0);
  Make("MC", 2, main);
  KuvHandle x = Make("X", 1, main);
  Make("XC", 2, x);
  Make("Y", 1, x);
  // The reset releases at once rather than in a walk, so the log is cleared by hand and read right
  // after the call.
  g_log.clear();
  KuvTaskReset();
  EXPECT_EQ(g_log, (Log{"~XC", "~X", "~Y"}));
  EXPECT_EQ(Walk(), (Log{"MC", "M"}));
}

TEST_F(TaskTest, ReProcessWalksFromTheTaskOnAndRestoresTheCurrentTask) {
  static KuvHandle b;
  KuvHandle a = Make("A", 1, 0);
  b = Make("B", 1, a);
  Make("BC", 2, b);
  Make("C", 1, b);
  auto again = [](void* d) {
    RunTag(d);
    // Only the first run starts the inner walk, which goes from B to the end of the level; R and A
    // come before B and are not in it.
    if (TagOf(d)->runs == 1) KuvTaskReProcess(b);
    KuvTaskSetMessage(0, 5);  // still addressed to this task
  };
  KuvHandle r = Make("R", 1, 0, again);  // the current task is still the root
  // R is the first top-level task now: R, A, B, C.
  EXPECT_EQ(Walk(), (Log{"R", "BC", "B", "C", "A", "BC", "B", "C"}));
  EXPECT_EQ(KuvTaskGetMessage(r), 5);
}

TEST_F(TaskTest, UnlinkedTasksNeverRunAndTheLastWalkFreesThem) {
  StartupParams p = Defaults();
  KuvUninit();
  p.debug = 1;
  ASSERT_EQ(KuvInit(&p), 1);
  // Flags of 0 link the task nowhere, so no walk reaches it, and its release is not logged below
  // either.
  Make("lost", 0, 0);
  KuvHandle m = Make("M", 1, 0);
  Make("MC", 2, m);
  EXPECT_EQ(Walk(), (Log{"MC", "M"}));
  kuv::TraceClear();
  g_log.clear();
  EXPECT_EQ(KuvUninit(), 1);
  EXPECT_EQ(g_log, (Log{"~MC", "~M"}));
  // The window text is Shift-JIS, so it is converted before the search for the words that report a
  // forgotten release.
  for (const std::string& line : kuv::TraceLines(kuv::kErrorLogWindow))
    EXPECT_EQ(host::SjisToUtf8(line).find("解放忘れ"), std::string::npos) << host::SjisToUtf8(line);
}

}  // namespace
