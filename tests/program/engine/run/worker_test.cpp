// The work-thread workers: a run fills the result and sets done last; a
// second run starts by resetting both.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/worker.h"
#include "tests/support/fake_kuv.h"

namespace {

// Runs the shared voice worker through AdvWorkerEntry, on a real thread or by a direct call, with
// small read functions put into the engine hooks. The worker's context reaches the read function
// as its request, and the returned number becomes the result. This gate lets a test hold a run in
// the middle of its read.
std::atomic<int> g_gate{0};

int32_t ReadVoice(void* request) { return *static_cast<int32_t*>(request) + 1; }

int32_t GatedRead(void* request) {
  while (g_gate.load() == 0) std::this_thread::yield();
  return *static_cast<int32_t*>(request);
}

struct Workers : ::testing::Test {
  FakeKuv kuv;  // takes the stand-ins' trace
  ~Workers() override {
    AdvEngineHooksReset();
    AdvVoiceLoadWorker().Reset();
    // The context points at a local of the finished test, so it must not stay in the shared
    // worker.
    AdvVoiceLoadWorker().SetContext(nullptr);
  }
};

TEST_F(Workers, TheVoiceWorkerStartsEmptyAndLoadsItsContextOnTheWorkThread) {
  VoiceLoadWorker& w = AdvVoiceLoadWorker();
  EXPECT_EQ(w.GetDone(), 0);
  EXPECT_EQ(w.GetResult(), 0);
  EXPECT_EQ(w.GetContext(), nullptr);
  AdvEngineHooks().sound.voiceRead = ReadVoice;
  int32_t request = 41;
  w.SetContext(&request);
  std::thread work(AdvWorkerEntry, static_cast<void*>(&w));
  work.join();
  EXPECT_EQ(w.GetDone(), 1);
  EXPECT_EQ(w.GetResult(), 42);
}

TEST_F(Workers, WithoutAVoiceModuleTheLoadGivesNothingAndSaysSoOnce) {
  VoiceLoadWorker& w = AdvVoiceLoadWorker();
  for (int run = 0; run < 2; ++run) {
    // A planted 5 shows that the 0 below comes from the run itself.
    w.SetResult(5);
    AdvWorkerEntry(&w);
    EXPECT_EQ(w.GetDone(), 1);
    EXPECT_EQ(w.GetResult(), 0);
  }
  EXPECT_EQ(kuv.TraceTexts(0), std::vector<std::string>{"AdvVoiceRead : not built"});
}

TEST_F(Workers, ASecondRunResetsDoneUntilItEnds) {
  VoiceLoadWorker& w = AdvVoiceLoadWorker();
  AdvEngineHooks().sound.voiceRead = ReadVoice;
  int32_t request = 1;
  w.SetContext(&request);
  AdvWorkerEntry(&w);
  ASSERT_EQ(w.GetDone(), 1);

  // The gate must be shut before the thread starts, or the read could end before the poller looks.
  g_gate = 0;
  AdvEngineHooks().sound.voiceRead = GatedRead;
  request = 9;
  std::thread work(AdvWorkerEntry, static_cast<void*>(&w));
  // The poller sees the reset before the second result.
  while (w.GetDone() != 0 || w.GetResult() != 0) std::this_thread::yield();
  // Opened only after the poller has seen both zeros; opened earlier, done could already be 1
  // again and the loop above would never end.
  g_gate = 1;
  work.join();
  EXPECT_EQ(w.GetDone(), 1);
  EXPECT_EQ(w.GetResult(), 9);
}

}  // namespace
