// Cell and table animations walked frame by frame on the test clock.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/render_list_fixture.h"

namespace {

using Cells = std::vector<int>;

// The clock is the test clock, so the milliseconds given to Frame decide when an animation steps.
// Both helpers read the rect back from the sprite, so the tests judge what the animation wrote
// there.
class AnimTest : public RenderListTest {
 protected:
  void SetUp() override {
    RenderListTest::SetUp();
    TestClock();
  }
  // The cell column (or row) the sprite shows, from its rect.
  static int Column(KuvHandle s, int cw) { return Rect(s).left / cw; }
  static int Row(KuvHandle s, int ch) { return Rect(s).top / ch; }
};

// A strip 40 wide with cells of 10 has cells 0 to 3. Each pass of the loop adds up to one interval
// of 100 ms, so the columns run 1, 2, 3 and wrap to 0 in the fourth pass, the only one whose loop
// flag reads 1.
TEST_F(AnimTest, StripStepsOneCellPerIntervalAndReportsTheLoopOnce) {
  KuvHandle s = Sprite(40, 10, 10, 10);
  KuvHandle a = KuvAnimation(s, 1, 100);
  ASSERT_NE(a, 0u);
  Frame();  // the first walk reads the strip and starts the clock
  Cells seen;
  std::vector<int> loops;
  for (int i = 0; i < 5; ++i) {
    Frame(50);  // half an interval: no step
    Frame(50);
    seen.push_back(Column(s, 10));
    loops.push_back(KuvAnimationLoopIs(a));
  }
  EXPECT_EQ(seen, (Cells{1, 2, 3, 0, 1}));
  EXPECT_EQ(loops, (std::vector<int>{0, 0, 0, 1, 0}));
  EXPECT_EQ(KuvAnimationLoopIs(a), 0);  // cleared by the read
  EXPECT_EQ(KuvAnimationGetTime(a), 100);
}

// The column moves unless bit 1 is set and bit 0 is clear: mode 2 and mode 6 go down the rows,
// while 3 has both bits and goes across.
TEST_F(AnimTest, ModesPickTheAxisAndBitZeroWins) {
  struct Case {
    int mode;
    bool vertical;
  };
  for (Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, false}, Case{6, true}}) {
    SCOPED_TRACE(c.mode);
    // The sheet has three cells along both axes, so two steps land on index 2 just before a wrap,
    // and the other axis must stay at 0.
    KuvHandle s = Sprite(30, 30, 10, 10);
    KuvAnimation(s, c.mode, 10);
    Frame();
    Frame(10);
    Frame(10);
    EXPECT_EQ(c.vertical ? Row(s, 10) : Column(s, 10), 2);
    EXPECT_EQ(c.vertical ? Column(s, 10) : Row(s, 10), 0);
  }
}

// After the first walk, which only starts the clock, every Frame moves one cell whatever time has
// passed: three cells give 1, 2, 0, 1.
TEST_F(AnimTest, IntervalZeroStepsInEveryWalk) {
  KuvHandle s = Sprite(30, 10, 10, 10);
  KuvAnimation(s, 1, 0);
  Frame();
  Cells seen;
  for (int i = 0; i < 4; ++i) {
    Frame();
    seen.push_back(Column(s, 10));
  }
  EXPECT_EQ(seen, (Cells{1, 2, 0, 1}));
}

TEST_F(AnimTest, StopKeepsTheTimingSoTheFirstWalkAfterStartSteps) {
  KuvHandle s = Sprite(40, 10, 10, 10);
  KuvHandle a = KuvAnimation(s, 1, 100);
  Frame();
  EXPECT_EQ(KuvAnimationStop(a), 1);
  // This is fifty intervals. Catching up would move fifty cells, which is column 2 of four, but
  // the first walk after the start moves one cell only, to column 1.
  Frame(5000);
  EXPECT_EQ(Column(s, 10), 0);
  EXPECT_EQ(KuvAnimationStart(a), 1);
  Frame();
  EXPECT_EQ(Column(s, 10), 1);
  // SetTime restarts the interval from now; Reset goes back to cell 0.
  EXPECT_EQ(KuvAnimationSetTime(a, 200), 1);
  // 150 ms is past the old interval of 100 but short of the new 200, so the column holds until the
  // next 50 ms complete it.
  Frame(150);
  EXPECT_EQ(Column(s, 10), 1);
  Frame(50);
  EXPECT_EQ(Column(s, 10), 2);
  // The reset shows cell 0 at once, without a walk, and leaves the interval at 200: 199 ms later
  // there is still no step.
  EXPECT_EQ(KuvAnimationReset(a), 1);
  EXPECT_EQ(Column(s, 10), 0);
  Frame(199);
  EXPECT_EQ(Column(s, 10), 0);
}

// With interval 0 every walk would step if the cell had a width. The whole rect is compared
// because Column would divide by the zero width.
TEST_F(AnimTest, CellWidthZeroNeverSteps) {
  KuvHandle s = Sprite(40, 10, 0, 10);
  KuvRect before = Rect(s);
  KuvHandle a = KuvAnimation(s, 1, 0);
  for (int i = 0; i < 5; ++i) Frame(10);
  KuvRect after = Rect(s);
  EXPECT_EQ(std::vector<int>({after.left, after.top, after.right, after.bottom}),
            std::vector<int>({before.left, before.top, before.right, before.bottom}));
  EXPECT_EQ(KuvAnimationLoopIs(a), 0);
}

// Builds a 10 x 10 cell at the given left edge, its duration in ms and the index of the entry that
// follows it.
AnimationFrame Entry(int left, uint32_t ms, int next) { return {{left, 0, left + 10, 10}, ms, next}; }

// The entries last 100, 200 and 200 ms, so the changes fall at 100, 300 and 500 ms. At 500 ms a
// negative next index ends the table: the point reads -1 and the last rect stays. A next index of
// 0 shows entry 0 again, and entry 1 at 600 ms.
TEST_F(AnimTest, TableFollowsEntriesWithTheirOwnDurations) {
  struct Case {
    const char* name;
    int lastNext;
    Cells lefts;  // after each 100 ms frame
    Cells points;
  };
  const Case cases[] = {
      {"stops on -1", -1, {10, 10, 20, 20, 20, 20}, {1, 1, 2, 2, -1, -1}},
      {"loops to 0", 0, {10, 10, 20, 20, 0, 10}, {1, 1, 2, 2, 0, 1}},
      {"an index below -1 stops", -7, {10, 10, 20, 20, 20, 20}, {1, 1, 2, 2, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AnimationFrame table[] = {Entry(0, 100, 1), Entry(10, 200, 2), Entry(20, 200, c.lastNext)};
    KuvHandle s = Sprite(30, 10, 10, 10);
    KuvHandle a = KuvAnimationEx(s, table);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(Rect(s).left, 0);  // entry 0 at once
    EXPECT_EQ(Rect(s).right, 10);
    Frame();
    Cells lefts, points;
    for (size_t i = 0; i < c.lefts.size(); ++i) {
      Frame(100);
      lefts.push_back(Rect(s).left);
      points.push_back(KuvAnimationGetAnimationPoint(a));
    }
    EXPECT_EQ(lefts, c.lefts);
    EXPECT_EQ(points, c.points);
    // The release and one more frame come while the table is still in scope, so no walk can reach
    // the array after it is gone.
    KuvAnimationRelease(a);
    Frame();
  }
}

TEST_F(AnimTest, TableStopStartAndResetToANewTable) {
  const AnimationFrame first[] = {Entry(0, 100, 1), Entry(10, 100, -1)};
  const AnimationFrame second[] = {Entry(20, 50, 1), Entry(0, 50, 0)};
  KuvHandle s = Sprite(30, 10, 10, 10);
  KuvHandle a = KuvAnimationEx(s, first);
  Frame();
  EXPECT_EQ(KuvAnimationStopEx(a), 1);
  Frame(1000);
  EXPECT_EQ(KuvAnimationGetAnimationPoint(a), 0);
  EXPECT_EQ(KuvAnimationStartEx(a), 1);
  // The time that passed while stopped counts, so the first walk after the start leaves entry 0 at
  // once, but by one entry only.
  Frame();
  EXPECT_EQ(KuvAnimationGetAnimationPoint(a), 1);
  Frame(100);
  EXPECT_EQ(KuvAnimationGetAnimationPoint(a), -1);
  // A reset revives a finished table.
  EXPECT_EQ(KuvAnimationResetEx(a, second), 1);
  EXPECT_EQ(Rect(s).left, 20);
  Frame(50);
  EXPECT_EQ(Rect(s).left, 0);
  EXPECT_EQ(KuvAnimationResetEx(a, nullptr), 0);
}

TEST_F(AnimTest, HandlesOfOtherTasksOrKindsAreRefused) {
  KuvHandle s = Sprite(30, 10, 10, 10);
  const AnimationFrame table[] = {Entry(0, 100, -1)};
  KuvHandle cell = KuvAnimation(s, 1, 10);
  KuvHandle tab = KuvAnimationEx(s, table);
  KuvHandle other = KuvTaskCreate([](void*) {}, nullptr, 64, nullptr, 1, 0, "Other");
  EXPECT_EQ(KuvAnimation(0, 1, 10), 0u);
  EXPECT_EQ(KuvAnimationEx(s, nullptr), 0u);
  // Being a live handle is not enough: the cell calls refuse a table animation and an ordinary
  // task just as they refuse 0, and the loop below does the same for the table calls with a cell
  // animation.
  for (KuvHandle h : {KuvHandle{0}, other, tab}) {
    EXPECT_EQ(KuvAnimationStart(h), 0);
    EXPECT_EQ(KuvAnimationReset(h), 0);
    EXPECT_EQ(KuvAnimationGetTime(h), -1);
    EXPECT_EQ(KuvAnimationSetTime(h, 5), 0);
  }
  for (KuvHandle h : {KuvHandle{0}, other, cell}) {
    EXPECT_EQ(KuvAnimationStartEx(h), 0);
    EXPECT_EQ(KuvAnimationGetAnimationPoint(h), -1);
  }
  // The release takes both kinds of animation but no other task, which must still be in state 1
  // afterwards.
  EXPECT_EQ(KuvAnimationRelease(other), 0);
  EXPECT_EQ(KuvAnimationRelease(0), 0);
  EXPECT_EQ(KuvTaskGetState(other), 1);

  // Counted while both animations are alive. Each one gives back one block, checked after a
  // further frame, and its old handle then reads as absent.
  int blocks = KuvGetAllocCount();
  EXPECT_EQ(KuvAnimationRelease(cell), 1);
  EXPECT_EQ(KuvAnimationRelease(tab), 1);
  Frame();
  EXPECT_EQ(KuvGetAllocCount(), blocks - 2);
  EXPECT_EQ(KuvAnimationGetTime(cell), -1);
  EXPECT_EQ(KuvAnimationGetAnimationPoint(tab), -1);
}

// The animation is a child of the task that made it: it runs before it and
// goes with it.
KuvHandle g_made = 0;
// Plain globals, because the task function captures nothing. They outlive a test, so the test sets
// them again before it creates the parent.
KuvHandle g_sprite = 0;
std::vector<int> g_columnsSeenByParent;
void Parent(void*) {
  // Made inside the running task, and only on its first run, so that this task becomes the parent.
  // Interval 0 gives a step in every walk after the first.
  if (!g_made) g_made = KuvAnimation(g_sprite, 1, 0);
  KuvRect r{};
  KuvSpriteGetRect(g_sprite, &r);
  g_columnsSeenByParent.push_back(r.left / 10);
}

// The third reading is what proves the order: the animation steps before the parent reads, so it
// sees column 1. Run after the parent, the step would show one frame later and the reading would
// be 0.
TEST_F(AnimTest, AnimationIsTheFirstChildOfTheCurrentTask) {
  g_made = 0;
  g_sprite = Sprite(30, 10, 10, 10);
  g_columnsSeenByParent.clear();
  KuvHandle parent = KuvTaskCreate(Parent, nullptr, 4, nullptr, 1, 0, "Parent");
  Frame();  // the parent makes it
  Frame();  // its first walk, before the parent
  Frame();  // a step, before the parent reads
  EXPECT_EQ(g_columnsSeenByParent, (Cells{0, 0, 1}));
  KuvTaskFree(parent);
  Frame();
  EXPECT_EQ(KuvAnimationGetTime(g_made), -1);
}

}  // namespace
