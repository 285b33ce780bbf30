// The .ani player's programs on the test clock, its load results and what
// hostile programs cannot do.
#include <algorithm>
#include <fstream>

#include "host/sjis.h"
#include "program/engine/run/engine_hooks.h"
#include "program/graphics/later/later_entries.h"
#include "tests/program/graphics/ani_fixture.h"

namespace {

// RecordCell goes into the platform's function table and carries no test state, so its calls land
// in this global. A test that installs it clears the list first.
std::vector<std::pair<int, int>> g_cells;
int g_random = 0;

int RecordCell(KuvHandle, int x, int y) {
  g_cells.emplace_back(x, y);
  return 1;
}

// One turn takes 1100 ms on 100 ms frames: the wait ends at 1000 and the jump runs one frame
// later.
constexpr char kLoop[] = R"(
top:
  move 100 0 0 1000
  wait 1000
  jump 0
label 0 top
start top
)";

}  // namespace

TEST_F(AniTest, MoveAndWaitRunSideBySideAndEachMoveLandsInTheAniChannel) {
  const int32_t slot = Play(kLoop);
  ASSERT_GT(slot, 0);
  uint32_t moveStart = 0;
  // With the clock at 300 the step is 30 and nothing has landed. At 1000 the move lands as 100 in
  // the ani channel and the step returns to 0. At 1100 the jump starts the next move, still at
  // step 0, and at 1200 its step is 10.
  for (int frame = 1; frame <= 35; ++frame) {
    Frame(100);
    // This is taken before moveStart changes, so in the frame of the jump it is still 1100 and the
    // check for a zero step applies.
    const uint32_t t = kuv.now - moveStart;
    const int cycles = int(kuv.now / 1100);
    if (kuv.now % 1100 == 0) moveStart = kuv.now;  // the jump runs in this frame
    SCOPED_TRACE(kuv.now);
    EXPECT_EQ(o->ani.pos[0] % 100, 0);
    if (t < 1000) {
      EXPECT_EQ(o->frame.stepPos[0], kuv.now % 1100 == 0 ? 0 : int32_t(t / 10));
    } else {
      EXPECT_EQ(o->frame.stepPos[0], 0);
    }
    EXPECT_EQ(X(), o->ani.pos[0] + o->frame.stepPos[0]);
    // Full turns count 100 each, plus 100 once the current move has landed: 2100 is one full turn
    // and a remainder of 1000, so 200.
    EXPECT_EQ(o->ani.pos[0], 100 * (cycles + (kuv.now % 1100 >= 1000 ? 1 : 0)));
  }
  EXPECT_EQ(AdvAnimState(slot), kAniWaiting);
}

// Both rounds reach 40 in the ani channel. The release empties that channel either way, and keep
// decides whether the 40 moves into the kept offset or is lost.
TEST_F(AniTest, ReleaseDropsOrKeepsTheProgramsResult) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    o->s.keptPos[0] = 0;
    std::string source = "move 40 0 0 500\nwait 500\n";
    if (keep) source += "keep\n";
    source += "end\n";
    const int32_t slot = Play(source);
    Frame(250);
    EXPECT_EQ(X(), 20);
    Frame(250);
    EXPECT_EQ(o->ani.pos[0], 40);
    // The wait ended in the frame before, but the opcodes behind it run one frame later, so the
    // release needs this extra pass.
    Frame(16);
    EXPECT_EQ(AdvAnimState(slot), -1);
    EXPECT_EQ(o->dwAnimeNo, 0);
    EXPECT_EQ(o->ani.pos[0], 0);
    EXPECT_EQ(o->s.keptPos[0], keep ? 40 : 0);
    EXPECT_FLOAT_EQ(o->s.keptFpos[0], keep ? 40.0f : 0.0f);
  }
}

TEST_F(AniTest, SceneSkipEndsWaitsAndSlicesLoopsOneJumpPerFrame) {
  ctx->state.sceneSkip = 1;
  // Loaded while skipping it runs at once: waits finish, the program ends.
  EXPECT_EQ(Load("wait 1000\nmove 10 0 0 500\nwait 0xFFFFFFFF\nalpha -20 300\nkeep\nend\n"), 1);
  // Load reported success although the player was already released, so a caller can't take 1 to
  // mean that a slot is still held.
  EXPECT_EQ(AdvAnimLoadedCount(), 0);
  EXPECT_EQ(o->s.keptPos[0], 10);
  EXPECT_EQ(o->s.colour[3], 235);

  // The load itself runs one turn and leaves 1. The jump ends the slice, so four frames add four
  // more and give 5; without that cut the loop would never return while waits are skipped.
  EXPECT_EQ(Load("top:\nwait 1000\noffset 1 0 0\njump 0\nlabel 0 top\n"), 1);
  EXPECT_EQ(o->ani.pos[0], 1);
  for (int i = 0; i < 4; ++i) Frame(16);
  EXPECT_EQ(o->ani.pos[0], 5);
}

TEST_F(AniTest, AChildStartsInTheNextPassAndRunsBeforeItsParent) {
  g_cells.clear();
  kuv.table.KuvSpriteRectSetPos = RecordCell;
  const int32_t slot = Play(R"(
parent:
  child 0 1
  child 9 1       // no such slot: nothing
loop:
  cell 1 1
  wait 0
  jump 2
kid:
  child 1 1       // a child starts no children
  cell 7 7
  wait 0
  jump 1
label 0 parent
label 1 kid
label 2 loop
start parent
)");
  // The start ran the parent alone up to its wait. The kid is registered but has drawn nothing
  // yet.
  EXPECT_EQ(g_cells, (std::vector<std::pair<int, int>>{{1, 1}}));
  for (int f = 0; f < 3; ++f) Frame(16);
  // Pass 1: the child's first run while its parent's wait ends; then the
  // child before the parent in every pass.
  EXPECT_EQ(g_cells, (std::vector<std::pair<int, int>>{{1, 1}, {7, 7}, {7, 7}, {1, 1}, {7, 7}, {1, 1}}));
  EXPECT_TRUE(AdvAnimChildLive(slot, 0));
  // Slot 1 is the one the kid asked for itself, so this loop also proves that its request was
  // ignored.
  for (int c = 1; c < kAniChildren; ++c) EXPECT_FALSE(AdvAnimChildLive(slot, c));
}

TEST_F(AniTest, ZeroTimesRectsAndRandomWaits) {
  // A wait of 0 ends in the update that created it; the program goes on next frame.
  const int32_t slot = Play("wait 0\noffset 5 0 0\nkeep\nend\n");
  Frame(0);
  EXPECT_EQ(AdvAnimState(slot), kAniRunning);
  EXPECT_EQ(o->ani.pos[0], 0);
  Frame(0);
  EXPECT_EQ(AdvAnimState(slot), -1);
  EXPECT_EQ(o->s.keptPos[0], 5);

  // A rect of width 0 is empty.
  Play("rect 10 20 0 5\nend\n");
  // The rect is given as x, y, width and height but set as edges: 10 + 0 on the right and 20 + 5
  // at the bottom.
  EXPECT_EQ(Ops(o).back(), "SetRect 10 20 10 25");
  Frame(0);

  kuv.table.KuvRandom = [] { return g_random; };
  struct Case {
    int low, high, random;
    uint32_t waits;
  };
  // 250 modulo the span of 200 is 50, and 50 + 100 gives 150; counting the upper bound in would
  // give 149. An empty or reversed range falls back to the low value, whatever the random number
  // is.
  for (const Case c : {Case{100, 300, 250, 150}, Case{500, 500, 7, 500}, Case{500, 200, 7, 500}}) {
    SCOPED_TRACE(c.waits);
    g_random = c.random;
    const int32_t s = Play("waitrand " + std::to_string(c.low) + " " + std::to_string(c.high) + "\nend\n");
    // One millisecond short must still wait, and the next one must end it, which pins the exact
    // length.
    Frame(c.waits - 1);
    EXPECT_EQ(AdvAnimState(s), kAniWaiting);
    Frame(1);
    EXPECT_EQ(AdvAnimState(s), kAniRunning);
    // Runs the end opcode, so the player is released before the next case loads.
    Frame(0);
  }
}

TEST_F(AniTest, WalksEndAtTheirTargetEvenWhereRoundingMissesIt) {
  struct Case {
    int x, y, frames;
  };
  // The point 3, 4 lies 5 units away and takes five frames of 10 ms, one unit a frame. The
  // distance to -1, -10 is about 10.05 and takes twelve frames. A walk of no distance still uses
  // one frame.
  for (const Case c : {Case{3, 4, 5}, Case{-1, -10, 12}, Case{0, 0, 1}}) {
    SCOPED_TRACE(c.frames);
    const int32_t slot = Play("walk " + std::to_string(c.x) + " " + std::to_string(c.y) + " 10\nkeep\nend\n");
    // The case before left its target in the kept offset. It is cleared before this walk's own
    // release adds to it.
    o->s.keptPos[0] = o->s.keptPos[1] = 0;
    int frames = 0;
    // The limit of 100 frames turns a walk that never arrives into a failed count instead of a
    // hanging test.
    while (AdvAnimState(slot) == kAniWaiting && frames < 100) {
      Frame(10);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
    // The walk ended in the last counted frame; keep and end run in this one.
    Frame(10);
    EXPECT_EQ(o->s.keptPos[0], c.x);
    EXPECT_EQ(o->s.keptPos[1], c.y);
  }
}

TEST_F(AniTest, MoveCurvesScaleAlphaRotationAndCircles) {
  // Decelerating and accelerating moves start fast or slow and all end exact.
  const int32_t slot = Play(R"(
  moveout 100 0 0 1000
  movein 0 100 0 1000
  scale 50 1000
  alpha -100 1000
  rotate 0 0 90 1000
  circle 0 0 10 10 128 0 0 0 1000
  wait 1000
  keep
  end
)");
  Frame(500);
  // Steps that run together add up in one channel. log10(0.5) is about -0.301, so the decelerating
  // move stands at 0.759 of 100, cut to 75, and the circle adds 10 * 0.707, cut to 7.
  EXPECT_EQ(o->frame.stepPos[0], 75 + 7);  // 1 + 0.8 log10(0.5); the circle at an eighth turn
  EXPECT_EQ(o->frame.stepPos[1], 16 + 10);  // -0.55 log10(0.5); the circle's y at its start angle
  EXPECT_FLOAT_EQ(o->frame.stepScale[0], 0.25f);
  EXPECT_EQ(o->frame.stepColour.a, -50);
  EXPECT_EQ(o->frame.stepRot[2], 45);
  Frame(500);
  Frame(16);
  EXPECT_EQ(AdvAnimState(slot), -1);
  // The moves end on their full 100 although the curves were cut to whole units on the way.
  EXPECT_EQ(o->s.keptPos[0], 100 + 10);
  EXPECT_EQ(o->s.keptPos[1], 100 + 10);
  EXPECT_FLOAT_EQ(o->s.keptScale[0], 0.5f);
  EXPECT_EQ(o->s.keptRot[2], 90);
  EXPECT_EQ(o->s.colour[3], 155);
}

TEST_F(AniTest, ReleaseFinishesRunningStepsAndUnloadClearsTheSlot) {
  const int32_t slot = Play("move 100 0 0 1000\nwait 5000\n");
  Frame(300);
  // The unload comes 300 ms into a move of 1000. Finishing the step takes it out of the frame
  // channel, and the 100 it lands is then dropped, so X is neither 30 nor 100.
  AdvAnimUnload(slot);
  EXPECT_EQ(AdvAnimState(slot), -1);
  EXPECT_EQ(o->dwAnimeNo, 0);
  EXPECT_EQ(o->frame.stepPos[0], 0);
  EXPECT_EQ(X(), 0) << "keep flag 1: the finished move is dropped";
}

TEST_F(AniTest, PrologueRunsAtLoadAndThePlayerWaitsForItsStart) {
  g_cells.clear();
  kuv.table.KuvSpriteRectSetPos = RecordCell;
  ASSERT_EQ(Load("go:\nprologue\ncell 2 0\nyield\ncell 3 0\nend\nstart go\n"), 1);
  // The load ran the code from prologue up to yield, and nothing behind it.
  EXPECT_EQ(g_cells, (std::vector<std::pair<int, int>>{{2, 0}}));
  EXPECT_EQ(AdvAnimState(o->dwAnimeNo), kAniLoaded);
  // A pass must leave a player alone that is loaded but not started, so no further cell appears.
  Frame(16);
  EXPECT_EQ(g_cells.size(), 1u);
  const int32_t slot = o->dwAnimeNo;
  AdvAnimPlayerStart(slot);
  EXPECT_EQ(g_cells.back(), std::make_pair(3, 0));
  EXPECT_EQ(AdvAnimState(slot), kAniRunning) << "an end reported at start is released by the pass";
  Frame(16);
  EXPECT_EQ(AdvAnimState(slot), -1);
}

TEST_F(AniTest, LoadFailuresLeaveTheObjectWithoutAPlayer) {
  // A stale slot number, which a failed load must overwrite with 0.
  o->dwAnimeNo = 77;
  EXPECT_EQ(AdvAnimLoad("missing", o), 0);
  EXPECT_EQ(o->dwAnimeNo, 0);
  EXPECT_EQ(kuv.TraceTexts(0).back(), SJ("[missing.ani] の読み込みに失敗"));

  // The length is passed because the bytes contain zeros, at which a plain string literal would
  // end.
  WriteFile("short", std::string("\xFF\0\0\0\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(AdvAnimLoad("short", o), 0);
  EXPECT_EQ(o->dwAnimeNo, 0);
  EXPECT_EQ(kuv.TraceTexts(0).back(), "Read Error [short.ani]");

  // Slots run out after 128; the 129th writes nothing.
  WriteFile("idle", Assemble("wait 0xFFFFFFFF\n"));
  // All players belong to one object, which holds the number of the last one. Slots count from 1,
  // so that number equals kAniSlots.
  for (int i = 1; i <= kAniSlots; ++i) ASSERT_EQ(AdvAnimLoad("idle", o), 1);
  EXPECT_EQ(o->dwAnimeNo, kAniSlots);
  EXPECT_EQ(AdvAnimLoad("idle", o), 0);
  EXPECT_EQ(AdvAnimLoadedCount(), kAniSlots);
  EXPECT_EQ(kuv.TraceTexts(0).back(), SJ("[idle.ani] の読み込みに失敗"));
  AdvAnimPlayerStart(kAniSlots + 1);
  EXPECT_EQ(kuv.TraceTexts(0).back(), "*** ERROR AdvAnimStart 129 (1-128)");
}

// Programs that would hang a frame, grow without bound or read outside the
// file: every frame returns, memory stays bounded, the fault ends quietly.
TEST_F(AniTest, HostileProgramsReturnFromEveryFrameWithBoundedMemory) {
  struct Case {
    const char* name;
    std::string source;
    bool ends;  // the program ends (and is released) within the frames
  };
  // The two jump loops never end by themselves and must still be alive after the frames; the other
  // five must be gone. The move in the second loop lasts 100000 ms, so its steps can't finish
  // within the test and pile up until the step limit holds them.
  const Case cases[] = {
      {"jump to itself", "top:\njump 0\nlabel 0 top\n", false},
      {"move and jump", "top:\nmove 1 0 0 100000\njump 0\nlabel 0 top\n", false},
      {"label 1000000", "nop\njump 1000000\nlabel 0 0\n", true},
      {"label past the code", "jump 0\nlabel 0 0x7FFFFFF0\n", true},
      {"start at the size", "nop\nnop\nnop\nnop\nend\nstart 13\n", true},
      {"operand past the end", "bytes 0x00 1 2 3 4 5 6 7\nword 0\nnotail\n", true},
      {"unknown opcode", "bytes 0x05 0 0 0\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Load(c.source), 1);
    const int32_t slot = o->dwAnimeNo;
    AdvAnimPlayerStart(slot);
    for (int f = 0; f < 4; ++f) {
      Frame(16);
      EXPECT_LE(AdvAnimStepCount(slot), kAniStepLimit);
    }
    EXPECT_EQ(AdvAnimState(slot) == -1, c.ends);
    // The looping players are still alive here and must go before the next case.
    AdvAnimReleaseAll();
  }
  const auto traces = kuv.TraceTexts(0);
  // Both loops hit the opcode limit in more than one frame, yet the text appears once for each of
  // the two players.
  EXPECT_EQ(std::count_if(traces.begin(), traces.end(),
                          [](const std::string& t) { return t.find("opcodes in one frame") != std::string::npos; }),
            2)
      << "once per player";

  // Every truncation of a valid program loads or is refused, and runs safely.
  const std::string whole = Assemble(std::string(kLoop) + "label 1 top\nchild 0 1\nwalk 5 5 1\ncircle 1 2 3 4 5 6 7 8 9\n");
  // The cut runs from no bytes at all to one byte short of the whole program.
  for (size_t n = 0; n < whole.size(); ++n) {
    WriteFile("cut", whole.substr(0, n));
    if (AdvAnimLoad("cut", o)) {
      AdvAnimPlayerStart(o->dwAnimeNo);
      // Two frames of 700 ms pass the loop's wait of 1000, so the third reaches the code behind it
      // as well.
      for (int f = 0; f < 3; ++f) Frame(700);
    }
    AdvAnimReleaseAll();
  }
}

TEST_F(AniTest, ALinkedChildKeepsItsColourAsOffsetsOthersFoldIntoTheirBytes) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked);
    ctx->layers[1].childOps[0] = LayerChildOp{};
    if (linked) {
      // Layer 1 now names layer 3, the fixture's object, as its source, and this makes the object
      // a linked child.
      ctx->layers[1].childOps[0].mode = kChildLinkBit;
      ctx->layers[1].childOps[0].source = 3;
    }
    o->s.colour[3] = 255;
    o->s.keptColour = ColourOffset{-10, 0, 0, 0};
    Play("alpha -50 100\nkeep\nend\n");
    Frame(100);
    Frame(16);
    EXPECT_EQ(o->dwAnimeNo, 0);
    // Linked, the program's -50 joins the -10 already kept, and the colour byte stays 255.
    // Otherwise the byte takes the -50 and becomes 205, and the kept offset is cleared.
    EXPECT_EQ(o->s.keptColour.a, linked ? -60 : 0);
    EXPECT_EQ(o->s.colour[3], linked ? 255 : 205);
  }
}

TEST_F(AniTest, ATargetMoveGoesToItsPointAndAChildSlotUsedAgainReplacesItsChild) {
  // The object stands at 30 + 20 = 50, so a move to 100 has to cover only 50. Added to the kept 20
  // this gives 70, and 30 + 70 reaches the target. The float position is set alike because it is
  // checked too.
  o->s.pos[0] = 30;
  o->s.keptPos[0] = 20;
  o->s.fpos[0] = 30.0f;
  o->s.keptFpos[0] = 20.0f;
  const int32_t slot = Play(R"(
main:
  child 0 1
  child 0 1
  moveto 4 100 -40 0 400
  wait 400
  keep
  end
kid:
  wait 0xFFFFFFFF
label 0 main
label 1 kid
start main
)");
  EXPECT_TRUE(AdvAnimChildLive(slot, 0));
  Frame(400);
  Frame(16);
  EXPECT_EQ(AdvAnimState(slot), -1);
  EXPECT_EQ(AdvGraphicPosX(o), 100);
  EXPECT_EQ(AdvGraphicPosY(o), -40);
  EXPECT_FLOAT_EQ(AdvGraphicFPosX(o), 100.0f);
}

namespace {

// What the button commands ask of a player through the later entries.
TEST_F(AniTest, TheButtonEntriesSeeAPlayersUseAndStateAndReleaseIt) {
  AdvAnimHooksInstall(AdvEngineHooks());
  GraphicLaterEntries& later = AdvGraphicLater();
  ASSERT_EQ(Load("move 40 0 0 500\nwait 5000\nend\n"), 1);
  const int32_t slot = o->dwAnimeNo;
  EXPECT_EQ(later.animInUse(slot), 1);
  EXPECT_EQ(later.animStatus(slot), kAniLoaded);
  EXPECT_EQ(later.animInUse(0), 0);
  // A slot above the 128 that exist answers 0, as a free one does.
  EXPECT_EQ(later.animStatus(200), 0);
  AdvAnimPlayerStart(slot);
  Frame(250);
  // The flag has to be set before the release, which decides by it what happens to the
  // half-finished move.
  later.animKeepSet(slot, 1);
  later.animRelease(slot);
  EXPECT_EQ(later.animInUse(slot), 0);
  EXPECT_EQ(later.animStatus(slot), 0);
  EXPECT_EQ(o->dwAnimeNo, 0);
  EXPECT_EQ(X(), 0) << "keep flag 1: what the program did is dropped";
}

}  // namespace
