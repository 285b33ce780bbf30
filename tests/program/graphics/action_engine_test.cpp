// The runner and the list ends on the test clock, over objects with sprites
// of the platform double.
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "host/sjis.h"
#include "tests/program/graphics/action_fixture.h"

// Declared ahead because EdgeCase takes the fixture in its function pointer, while the fixture
// needs EdgeCase as its parameter type.
class EngineEdge;
struct EdgeCase {
  const char* name;
  void (*run)(EngineEdge& t);
};

// googletest finds this by argument lookup and prints the case's name in a failure instead of its
// raw bytes.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

// The fixture of the table below, its pieces open to the cases.
class EngineEdge : public ActionTest, public ::testing::WithParamInterface<EdgeCase> {
 public:
  using ActionTest::Add;
  using ActionTest::Frame;
  using ActionTest::List;
  using ActionTest::Start;
  using ActionTest::Straight;
  using ActionTest::X;
  using GraphicsTest::ctx;
  using GraphicsTest::kuv;
  // The case functions are not members of the fixture, so they need a public way to make an
  // object.
  GraphicObject* Object(int layer) { return Layer(layer); }
};

// The functions capture nothing, which lets them convert to plain pointers, and each case runs on
// a fixture of its own. A Frame call without an argument moves the clock by 20 ms.
const EdgeCase kEdgeCases[] = {
    {"zero-time sections are created and released in one pass, never updated",
       [](EngineEdge& t) {
         GraphicObject* o = t.Object(0);
         for (int dx : {10, 20, 30}) t.Straight(0, 0, o, dx, 0);
         t.Start(0, kActionModeRun, 1000);
         t.Frame(0);
         // One frame walks through all three sections: 10 + 20 + 30 = 60 is committed to velocity.
         // The list's limit of 1000 has not come, so the sum is not folded into the object's
         // stored position yet.
         EXPECT_EQ(t.List(0).states[0].index, 3);
         EXPECT_EQ(o->velocity.pos[0], 60);
         EXPECT_EQ(o->frame.actionPos[0], 0);
         EXPECT_EQ(AdvActionStateCount(), 0);
       }},
      {"a run list with limit 0 commits every section in its first frame",
       [](EngineEdge& t) {
         GraphicObject* o = t.Object(0);
         GraphicObject* p = t.Object(1);
         t.Straight(0, 0, o, 100, 1000);
         t.Straight(0, 0, o, 50, 500);
         t.Straight(0, 7, p, -30, 300);
         t.Start(0, kActionModeRun, 0);
         t.Frame(0);
         EXPECT_EQ(t.List(0).running, 0);
         EXPECT_EQ(o->s.pos[0], 150);
         EXPECT_EQ(p->s.pos[0], -30);
         EXPECT_EQ(o->frame.actionPos[0], 0);
       }},
      {"limit -1 never expires in run or sync mode",
       [](EngineEdge& t) {
         GraphicObject* o = t.Object(0);
         t.Straight(0, 0, o, 100, 100);
         t.Start(0, kActionModeRun, -1);
         t.Start(1, kActionModeSync, -1);
         for (int i = 0; i < 100; ++i) t.Frame(100000);
         EXPECT_EQ(t.List(0).running, 1);
         EXPECT_EQ(t.List(1).running, 1);
         // X includes committed changes that are not folded yet, so it reads 100 while the list is
         // still running.
         EXPECT_EQ(t.X(o), 100);  // its only section ended long ago; the list idles on
       }},
      {"a sync list ends with full commits and pops its point once skipping starts",
       [](EngineEdge& t) {
         GraphicObject* o = t.Object(0);
         t.Straight(2, 0, o, 100, 1000);
         t.Straight(2, 0, o, 40, 1000);
         // Stands in for the saved point that a sync command leaves on the cursor; the end of the
         // list is expected to take it off.
         t.ctx->cursor.points[0] = 0x40;
         t.ctx->cursor.count = 1;
         t.Start(2, kActionModeSync, 5000);
         t.Frame(0);
         t.Frame();
         EXPECT_EQ(AdvActionSyncIs(t.ctx), 1);
         EXPECT_EQ(t.ctx->cursor.count, 1u);
         t.ctx->state.skipOn = 1;
         t.Frame();
         EXPECT_EQ(AdvActionSyncIs(t.ctx), 0);
         EXPECT_EQ(t.ctx->cursor.count, 0u);
         // Only 40 ms have passed, so the 140 comes from finishing the current section and the one
         // that never started.
         EXPECT_EQ(o->s.pos[0], 140);
         t.ctx->state.skipOn = 0;
       }},
      {"a sync list ends at its limit",
       [](EngineEdge& t) {
         t.Start(3, kActionModeSync, 100);
         t.ctx->cursor.count = 1;
         // Four frames reach 80 ms and the fifth reaches exactly 100, so a list ends when its time
         // equals the limit.
         for (int i = 0; i < 4; ++i) t.Frame();
         EXPECT_EQ(t.List(3).running, 1);
         t.Frame();
         EXPECT_EQ(t.List(3).running, 0);
         EXPECT_EQ(t.ctx->cursor.count, 0u);
       }},
      {"an endless loop sets its pass flag at the end of each pass",
       [](EngineEdge& t) {
         t.Add(0, 0, 3, {}, 40);
         t.Start(0, kActionModeLoop, -1);
         std::string flags;
         for (int i = 0; i < 8; ++i) {
           t.Frame(i == 0 ? 0 : 20);
           flags += char('0' + t.List(0).passFlag);
         }
         // The 40 ms section fills two frames of 20 ms, so the passes end at 40, 80 and 120 ms.
         // The flag is up for that one frame and drops in the next.
         EXPECT_EQ(flags, "00101010");
         EXPECT_EQ(t.List(0).running, 1);
       }},
      {"a loop list without sections ends after its count of frames",
       [](EngineEdge& t) {
         t.Start(0, kActionModeLoop, 3);
         t.Frame();
         t.Frame();
         EXPECT_EQ(t.List(0).running, 1);
         // In loop mode the limit counts passes instead of milliseconds, and without sections a
         // pass takes one frame: 3 is down to 1 after two.
         EXPECT_EQ(t.List(0).limit, 1);
         t.Frame();
         EXPECT_EQ(t.List(0).running, 0);
       }},
      {"the stop flag leaves 5 of 10 at half time and drops the sections not started",
       [](EngineEdge& t) {
         GraphicObject* o = t.Object(0);
         GraphicObject* p = t.Object(1);
         t.Straight(0, 0, o, 10, 1000);
         t.Straight(0, 0, o, 100, 1000);
         t.Add(0, 1, 2, {p->index, -100}, 1000);
         // A stop flag makes the end of the list keep only what has been reached so far. It serves
         // one ending and is then cleared, as the last check shows.
         t.ctx->actions.stopFlags[0] = 1;
         t.Start(0, kActionModeRun, 5000);
         t.Frame(0);
         t.Frame(500);
         action_uninit(t.ctx, &t.List(0));
         // Half of the first move is kept, 5 of 10, and the second move of 100 has not started, so
         // it adds nothing. The fade on the other line is cut at half as well, -50 of -100.
         EXPECT_EQ(o->s.pos[0], 5);
         EXPECT_EQ(p->s.colour[3], 255 - 50);
         EXPECT_EQ(t.ctx->actions.stopFlags[0], 0);
       }},
      {"without the stop flag every object ends where its last section puts it",
       [](EngineEdge& t) {
         GraphicObject* o = t.Object(0);
         t.Straight(0, 0, o, -10, 1000);
         t.Straight(0, 0, o, 100, 1000);
         t.Start(0, kActionModeRun, 5000);
         t.Frame(0);
         t.Frame(500);
         EXPECT_EQ(t.X(o), -5);  // trunc(-10.5 x 0.5)
         action_uninit(t.ctx, &t.List(0));
         // The ending completes the running -10 and adds the 100 that had not started, giving 90.
         EXPECT_EQ(o->s.pos[0], 90);
       }},
      {"a show section waits for its layer's object",
       [](EngineEdge& t) {
         t.Add(0, 0, 22, {5}, 0);
         t.Add(0, 0, 3, {}, 100);
         t.Start(0, kActionModeRun, -1);
         t.Frame(0);
         t.Frame();
         // The section neither starts nor is passed over while layer 5 has no object, and it holds
         // back the rest of its line.
         EXPECT_EQ(t.List(0).states[0].index, 0);
         EXPECT_EQ(t.List(0).states[0].running, 0);
         GraphicObject* o = t.Object(5);
         t.Frame();
         // Once the object exists, the section of 0 ms starts and ends in one frame, and the line
         // stops at the 100 ms wait behind it.
         EXPECT_EQ(t.List(0).states[0].index, 1);
         EXPECT_EQ(t.kuv.SpriteOf(o->hSprite)->ops.back(), "ViewCtrl 1");
       }},
      {"a section of a kind not built yet only takes its time",
       [](EngineEdge& t) {
         t.Add(0, 0, 4, {-1, 90}, 100);
         t.Start(0, kActionModeRun, -1);
         t.Frame(0);
         // At 99 ms the section is still current; the next millisecond makes its time equal to 100
         // and ends it.
         t.Frame(99);
         EXPECT_EQ(t.List(0).states[0].index, 0);
         t.Frame(1);
         EXPECT_EQ(t.List(0).states[0].index, 1);
       }},
};

TEST_P(EngineEdge, Holds) { GetParam().run(*this); }
// The index serves as the test's name because googletest allows no spaces or punctuation there,
// and the case names are full of them.
INSTANTIATE_TEST_SUITE_P(Action, EngineEdge, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::to_string(info.index); });

TEST_F(ActionTest, AStraightMovePushesTheRoundedChangeFrameByFrame) {
  GraphicObject* o = Layer(0);
  Straight(0, 0, o, 100, 1000);
  Start(0, kActionModeRun, 2000);
  Frame(0);
  for (int k = 1; k <= 60; ++k) {
    Frame();
    AdvGraphicApplyAll();
    // Half a unit is added to the distance before scaling and the result is truncated: frame 25
    // gives 100.5 * 25 / 50 = 50.25, so 50. From frame 50 on the 1000 ms are over and the position
    // holds at 100.
    const int expected = k < 50 ? int(100.5 * k / 50) : 100;
    ASSERT_EQ(X(o), expected) << "frame " << k;
    const std::string pushed = "SetPos " + std::to_string(expected) + " 0 0";
    // Searching only the newest five operations makes sure the position was sent lately and is not
    // a match from far back.
    ASSERT_NE(std::find(Ops(o).rbegin(), Ops(o).rbegin() + 5, pushed), Ops(o).rbegin() + 5) << pushed;
  }
  EXPECT_EQ(o->frame.actionPos[0], 0);
  EXPECT_EQ(o->velocity.pos[0], 100);  // committed, folded when the list ends
}

// A quarter of the time gives a quarter of the fade, 50 of 200, seen through the getter while the
// stored colour is still unchanged. The section and the list both end at 400 ms, so the last frame
// also folds the change into the stored colour: 255 - 200 = 55.
TEST_F(ActionTest, AnAlphaFadeMovesTheAlphaOffsetAndCommitsItsDelta) {
  GraphicObject* o = Layer(0);
  Add(0, 0, 2, {o->index, -200}, 400);
  Start(0, kActionModeRun, 400);
  Frame(0);
  Frame(100);
  EXPECT_EQ(AdvGraphicColourA(o), 255 - 50);
  Frame(300);
  EXPECT_EQ(ctx->actions.lists[0].running, 0);
  EXPECT_EQ(o->s.colour[3], 55);
}

TEST_F(ActionTest, AMissingSpriteIsTracedEachFrameAndItsChangeStillCommitted) {
  // Allocated by hand instead of through Layer, so the object has no sprite.
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, 3);
  Straight(0, 0, o, 40, 100);
  Start(0, kActionModeRun, 100);
  Frame(0);
  Frame(50);
  Frame(20);
  EXPECT_EQ(o->frame.actionPos[0], 0);
  int traced = 0;
  for (const std::string& t : kuv.TraceTexts(0)) traced += t == SJ("ActionStraightのレイヤーがない");
  // The frame at time 0 only starts the section. The updates at 50 and 70 ms each leave a trace
  // and no offset, and the frame that reaches 100 ms then commits the full 40.
  EXPECT_EQ(traced, 2);
  Frame(30);
  EXPECT_EQ(o->s.pos[0], 40);
}

// The call ends only lists whose clear flag is set. List 1 also has its stop flag, so it gives the
// object half of its 20. List 0 goes on running, and its own half way of 5 stays out of the stored
// position.
TEST_F(ActionTest, ClearFlagsStopAndEmptyOnlyTheirLists) {
  GraphicObject* o = Layer(0);
  Straight(0, 0, o, 10, 1000);
  Straight(1, 0, o, 20, 1000);
  Start(0, kActionModeRun, 5000);
  Start(1, kActionModeRun, 5000);
  ctx->actions.clearFlags[1] = 1;
  ctx->actions.stopFlags[1] = 1;
  Frame(0);
  Frame(500);
  AdvActionUninitAll(ctx);
  EXPECT_EQ(List(0).running, 1);
  EXPECT_EQ(List(1).running, 0);
  EXPECT_EQ(List(1).lines[0].count, 0);
  EXPECT_EQ(ctx->actions.clearFlags[1], 0);
  EXPECT_EQ(o->s.pos[0], 10);  // list 1 stopped halfway
}

// The text has one character for each of the 16 lists, with a dash for an idle one. Mode 7 is none
// of the known modes and is shown as R, like a plain run.
TEST_F(ActionTest, TheStatusTextNamesEachListsMode) {
  kuv.table.DebugSetActionList = [](const char* text) { FakeKuv::Current()->calls.push_back(text); };
  Start(1, kActionModeSync, -1);
  Start(2, kActionModeLoop, -1);
  Start(3, kActionModeRun, -1);
  Start(4, 7, -1);
  Frame();
  EXPECT_EQ(kuv.calls.back(), "-SLRR-----------");
}

// The list that runs and the idle list 5 both commit in full, 10 + 7 = 17. The ease window is
// shared state outside the game context, so it must go back to 0..1000 here or later sections
// would pick up the old range.
TEST_F(ActionTest, ReleaseEndsEveryListAndResetsTheWindow) {
  GraphicObject* o = Layer(0);
  Straight(0, 0, o, 10, 1000);
  Straight(5, 3, o, 7, 1000);  // idle, finished all the same
  Start(0, kActionModeRun, 5000);
  Frame(0);
  AdvEaseWindow() = {100, 200};
  AdvActionRelease(ctx);
  EXPECT_EQ(o->s.pos[0], 17);
  EXPECT_EQ(AdvEaseWindow().start, 0);
  EXPECT_EQ(AdvEaseWindow().end, 1000);
  EXPECT_EQ(AdvActionStateCount(), 0);
}
