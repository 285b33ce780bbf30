// The generator, its per-thread state and the table that start-up fills.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>
#include <vector>

#include "kuv/core/system_core.h"
#include "kuv/random/random.h"
#include "tests/support/core_fixture.h"

namespace {

using Values = std::vector<int>;

const Values kSeedOne = {41, 18467, 6334, 26500, 19169};

Values Draw(int n, int (*next)()) {
  Values v;
  for (int i = 0; i < n; ++i) v.push_back(next());
  return v;
}

int Next() { return kuv::RandomNext(); }

class RandomTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    setenv("KUV_RANDOM_SEED", "1", 1);
  }
  void TearDown() override {
    CoreTest::TearDown();
    unsetenv("KUV_RANDOM_SEED");
    kuv::RandomSeed(1);
  }
  void StartWith(int count, int debug = 0) {
    StartupParams p = Defaults();
    p.randomCount = count;
    p.debug = debug;
    Start(&p);
  }
};

TEST_F(RandomTest, EachThreadRunsTheClassicSequenceFromOne) {
  Values fresh;
  std::thread([&] { fresh = Draw(5, Next); }).join();
  EXPECT_EQ(fresh, kSeedOne);
  kuv::RandomSeed(1);
  EXPECT_EQ(Draw(5, Next), kSeedOne);
}

TEST_F(RandomTest, StartUpFillsTheTableFromTheSeedAndTheTableWraps) {
  StartWith(5);
  EXPECT_EQ(Draw(5, KuvRandomEx), kSeedOne);
  EXPECT_EQ(KuvRandomEx(), 41);  // randomCount + 1 calls: the first value again
  // Outside debug mode KuvRandom is this thread's generator, not the table.
  kuv::RandomSeed(1);
  EXPECT_EQ(Draw(3, KuvRandom), (Values{41, 18467, 6334}));
  EXPECT_EQ(KuvRandomEx(), 18467);
}

TEST_F(RandomTest, DebugModeKuvRandomReadsTheTable) {
  StartWith(5, 1);
  kuv::RandomSeed(77);
  EXPECT_EQ(Draw(5, KuvRandom), kSeedOne);
}

TEST_F(RandomTest, ResetRefillsFromTheCallingThreadAndRestartsTheIndex) {
  StartWith(4);
  KuvRandomEx();
  kuv::RandomSeed(1);
  KuvRandomReset();
  EXPECT_EQ(Draw(4, KuvRandomEx), (Values{41, 18467, 6334, 26500}));
}

TEST_F(RandomTest, SeedsReadOutAndWrittenBackReplayTheSequence) {
  StartWith(6);
  Values first = Draw(6, KuvRandomEx);
  std::vector<int> saved(6, 0);
  EXPECT_EQ(KuvRandomGetSeed(saved.data(), 6), 6);
  kuv::RandomSeed(99);
  KuvRandomReset();
  EXPECT_NE(Draw(6, KuvRandomEx), first);
  KuvRandomEx();  // the index is somewhere inside
  EXPECT_EQ(KuvRandomSetSeed(saved.data(), 6), 5);  // the number copied minus one
  EXPECT_EQ(Draw(6, KuvRandomEx), first);

  // Counts are min(n, count); a negative n compares unsigned: the whole table.
  std::vector<int> big(10, -5);
  EXPECT_EQ(KuvRandomGetSeed(big.data(), 10), 6);
  EXPECT_EQ(big[6], -5);
  EXPECT_EQ(KuvRandomGetSeed(big.data(), -1), 6);
  EXPECT_EQ(KuvRandomSetSeed(Values{7, 8}.data(), 2), 1);
  EXPECT_EQ(Draw(3, KuvRandomEx), (Values{7, 8, first[2]}));
  EXPECT_EQ(KuvRandomSetSeed(nullptr, 3), 0);
  EXPECT_EQ(KuvRandomGetSeed(nullptr, 3), 0);
}

TEST_F(RandomTest, EmptyTableGivesTheGeneratorsValues) {
  StartWith(0);
  kuv::RandomSeed(1);
  EXPECT_EQ(Draw(3, KuvRandomEx), (Values{41, 18467, 6334}));
  int out = -1;
  EXPECT_EQ(KuvRandomGetSeed(&out, 1), 0);
  EXPECT_EQ(KuvRandomSetSeed(&out, 1), 0);
  KuvRandomReset();
  KuvUninit();
  // No core at all: the generator too.
  kuv::RandomSeed(1);
  EXPECT_EQ(KuvRandomEx(), 41);
  EXPECT_EQ(KuvRandom(), 18467);
}

// The game thread is new in every run, so its own sequence (used outside
// debug mode) repeats from start to start while the table follows the seed.
std::vector<int> g_gameValues;
void GameFrame(void*) {
  g_gameValues = Draw(3, KuvRandom);
  KuvEnd();
}
int CreateGameTask() { return KuvTaskCreate(GameFrame, nullptr, 4, nullptr, 1, 0, "StartFunc") ? 1 : 0; }

TEST_F(RandomTest, GameThreadSequenceIsTheSameInEveryStart) {
  kuv::test::SetPacingSleep([](uint32_t) {});
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    unsetenv("KUV_RANDOM_SEED");
    g_gameValues.clear();
    StartupParams p = Defaults();
    p.startCallback = CreateGameTask;
    ASSERT_EQ(KuvInit(&p), 1);
    EXPECT_EQ(KuvRun(), 0);
    EXPECT_EQ(g_gameValues, (Values{41, 18467, 6334}));
    EXPECT_EQ(KuvUninit(), 1);
  }
}

}  // namespace
