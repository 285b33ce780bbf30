// The kind routines on the test clock, over sprites of the platform double:
// what each kind writes while it runs, what it commits at its end or when
// its list is stopped, and its traces.
#include <cstring>
#include <ostream>
#include <string>

#include "host/sjis.h"
#include "program/engine/system/startup_settings.h"
#include "program/graphics/action/action_kinds.h"
#include "program/graphics/action/action_wipe.h"
#include "program/graphics/action/easing.h"
#include "tests/program/graphics/action_fixture.h"

namespace {

// Curve numbers as the eased kinds take them in their section words. Quad-in squares the progress,
// so 0.5 becomes 0.25; back-in first runs below 0, which the ease alpha test needs.
constexpr int32_t kQuadIn = 22;
constexpr int32_t kBackIn = 40;
// Window (0, 500): start in the low 16 bits, end in the high ones.
constexpr int32_t kHalfWindow = 500 << 16;

}  // namespace

// Declared ahead because the function pointer in KindCase takes a reference to the fixture, which
// in turn is parameterised by KindCase.
class KindTest;
// A case is a plain function pointer, so its lambda can't capture anything: what it needs comes
// through the fixture and the object passed in.
struct KindCase {
  const char* name;
  void (*run)(KindTest& t, GraphicObject* o);
};
// GoogleTest finds this by argument lookup and prints the case's text in a failure instead of the
// bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// The case lambdas are not members of the fixture, so they can reach only public names. That is
// why the helpers are public here and the protected ones of the base classes are made public again
// by the using declarations.
class KindTest : public ActionTest, public ::testing::WithParamInterface<KindCase> {
 public:
  // One section of kind on the next line of list 0, word 0 the object; Run
  // starts the list in run mode with a long limit and creates the sections.
  ActionSection& Section(GraphicObject* o, int kind, std::initializer_list<int32_t> words, int32_t time,
                         int32_t window = 1000 << 16) {
    // A fresh line for every call makes the sections run at the same time. Two sections on one
    // line would run one after the other, and the times in the tests would no longer fit.
    ActionLine& l = List(0).lines[nextLine++];
    ActionSection& s = l.sections[l.count++];
    s = {};
    s.words[0] = o->index;
    int n = 1;
    for (int32_t w : words) s.words[n++] = w;
    // The kind, time and window have fixed slots and are written after the free words. The default
    // window, 1000 << 16, is (0, 1000), the whole curve.
    s.words[kSectionKind] = kind;
    s.words[kSectionTime] = time;
    s.words[kSectionWindow] = window;
    return s;
  }
  // The limit is far beyond the section times used here, so the list doesn't end on its own. The
  // frame of 0 ms creates the sections without moving the clock, so a following Frame(500) lands
  // exactly 500 ms into them.
  void Run() {
    Start(0, kActionModeRun, 100000);
    Frame(0);
  }
  // Next free line of list 0. End sets it back to 0, so a test can fill and run the list a second
  // time.
  int nextLine = 0;
  // Stops (stop 1) or ends (stop 0) list 0 as action_clear does.
  void End(int stop) {
    // Both flags have to be set before the uninit call, which acts on them at once without a
    // frame. With stop 0 the whole change is committed even when the time is not up: a scale of 50
    // ended at 500 of 1000 ms still gives 1.5. With stop 1 only the part reached so far stays.
    ctx->actions.stopFlags[0] = stop;
    ctx->actions.clearFlags[0] = 1;
    AdvActionUninitAll(ctx);
    nextLine = 0;
  }
  using ActionTest::Frame;
  using ActionTest::List;
  using GraphicsTest::ctx;
  using GraphicsTest::kuv;
  using GraphicsTest::Layer;
};

// Each case gets a new fixture with layer 0 as its object. The checks look at two places: the
// frame channels while a section runs, and the saved state s after End has folded the result into
// it.
const KindCase kMotionCases[] = {
    {"straight (10, 0, 0) over 1000 gives 5 at 500 ms, -10 gives -5",
     [](KindTest& t, GraphicObject* o) {
       // The half added before truncation follows the sign: 10.5 x 0.5 = 5.25 gives 5 and -10.5 x
       // 0.5 gives -5. Adding a plain +0.5 to -10 would give trunc(-4.75) = -4, which the second
       // object would show.
       GraphicObject* p = t.Layer(1);
       t.Section(o, kActionStraight, {10, 0, 0}, 1000);
       t.Section(p, kActionStraight, {-10, 0, 0}, 1000);
       t.Run();
       t.Frame(500);
       EXPECT_EQ(o->frame.actionPos[0], 5);
       EXPECT_EQ(p->frame.actionPos[0], -5);
     }},
    {"rotate: trunc(r x p) while running, r at its end; rotate_ex rounds",
     [](KindTest& t, GraphicObject* o) {
       // No half is added here, so trunc(9 x 0.5) is 4 while the float channel keeps 4.5. At 1100
       // ms the section is over and the full 9 waits in the velocity until End folds it. The
       // second part turns axis 0, which the first left alone, so the 9 on axis 2 doesn't mix in.
       t.Section(o, kActionRotate, {0, 0, 9}, 1000);
       t.Run();
       t.Frame(500);
       EXPECT_EQ(o->frame.actionRot[2], 4);
       EXPECT_FLOAT_EQ(o->frame.actionFrot[2], 4.5f);
       t.Frame(600);
       EXPECT_EQ(o->velocity.rot[2], 9);
       t.End(0);
       t.Section(o, kActionRotateEx, {0, 9, 0, 0}, 1000);
       t.Run();
       t.Frame(500);
       EXPECT_EQ(o->frame.actionRot[0], 4);  // trunc(9.5 x 0.5)
       t.End(1);
       EXPECT_EQ(o->s.rot[0], 4);
     }},
    {"scale 50 adds 0.25 at half time to the step scale, 0.5 at its end",
     [](KindTest& t, GraphicObject* o) {
       // The running value goes to the step scale and the action scale stays 0. End(0) comes at
       // half time, yet commits the full 0.5 on top of the scale of 1.
       t.Section(o, kActionScale, {50}, 1000);
       t.Run();
       t.Frame(500);
       EXPECT_FLOAT_EQ(o->frame.stepScale[0], 0.25f);
       EXPECT_FLOAT_EQ(o->frame.stepScale[1], 0.25f);
       EXPECT_FLOAT_EQ(o->frame.actionScale[0], 0.0f);
       t.End(0);
       EXPECT_FLOAT_EQ(o->s.scale[0], 1.5f);
     }},
    {"scale_ex, ease move and scale_xy with window (0, 500) and quad-in commit a quarter",
     [](KindTest& t, GraphicObject* o) {
       // At 500 ms half of the window (0, 500) is done, so progress is 0.25 and quad-in makes it
       // 0.0625. At the end progress is 0.5 and the curve gives 0.25: 100 percent adds 0.25, 200
       // percent adds 0.5, and the move of (100, -40) becomes (25, -10).
       GraphicObject* p = t.Layer(1);
       GraphicObject* q = t.Layer(2);
       t.Section(o, kActionScaleEx, {kQuadIn, 100}, 1000, kHalfWindow);
       t.Section(p, kActionEaseMove, {100, -40, 0, kQuadIn, 1000}, 1000, kHalfWindow);
       t.Section(q, kActionScaleXY, {kQuadIn, 100, 200}, 1000, kHalfWindow);
       t.Run();
       t.Frame(500);  // a quarter of the window: 0.0625
       EXPECT_FLOAT_EQ(o->frame.actionScale[0], 0.0625f);
       EXPECT_EQ(p->frame.actionPos[0], 6);  // trunc(100.5 x 0.0625)
       t.Frame(600);
       t.End(0);
       EXPECT_FLOAT_EQ(o->s.scale[0], 1.25f);
       EXPECT_FLOAT_EQ(o->s.scale[1], 1.25f);
       EXPECT_EQ(p->s.pos[0], 25);
       EXPECT_EQ(p->s.pos[1], -10);
       EXPECT_FLOAT_EQ(q->s.scale[0], 1.25f);
       EXPECT_FLOAT_EQ(q->s.scale[1], 1.5f);
     }},
    {"a window ending at 1000 commits the whole delta",
     [](KindTest& t, GraphicObject* o) {
       // The shift binds tighter than the or, so the window is start 500, end 1000. Since it
       // reaches 1000, ending the list at 400 ms commits the full 100 percent, from 1.0 to 2.0.
       t.Section(o, kActionScaleEx, {kQuadIn, 100}, 1000, 500 | 1000 << 16);
       t.Run();
       t.Frame(400);
       t.End(0);
       EXPECT_FLOAT_EQ(o->s.scale[0], 2.0f);
     }},
    {"decele and accele evaluate their curves one ms ahead",
     [](KindTest& t, GraphicObject* o) {
       // The delta is this large so that a single millisecond changes the truncated result; with a
       // small one 300 and 301 could give the same integer and the look-ahead would go unnoticed.
       // A stop commits the value of 301 as well.
       GraphicObject* p = t.Layer(1);
       t.Section(o, kActionDecele, {100000, 0, 0}, 1000);
       t.Section(p, kActionAccele, {100000, 0, 0}, 1000);
       t.Run();
       t.Frame(300);
       EXPECT_EQ(o->frame.actionPos[0], int32_t(100000.5f * AdvEaseCurve2(301, 1000)));
       EXPECT_EQ(p->frame.actionPos[0], int32_t(100000.5f * AdvEaseCurve1(301, 1000)));
       EXPECT_NE(o->frame.actionPos[0], int32_t(100000.5f * AdvEaseCurve2(300, 1000)));
       t.End(1);
       EXPECT_EQ(o->s.pos[0], int32_t(100000.5f * AdvEaseCurve2(301, 1000)));
     }},
    {"straight2 follows the sine curve",
     [](KindTest& t, GraphicObject* o) {
       // The reference value comes from AdvEaseSine itself, so this checks which curve and
       // rounding the kind uses, not the curve's own numbers.
       t.Section(o, kActionStraight2, {0, 100, 0}, 1000);
       t.Run();
       t.Frame(500);
       EXPECT_EQ(o->frame.actionPos[1], int32_t(100.5f * AdvEaseSine(500, 1000)));
       t.End(0);
       EXPECT_EQ(o->s.pos[1], 100);
     }},
    {"straight_decele: the first vector at t1, then quad-out of the second",
     [](KindTest& t, GraphicObject* o) {
       // The words are a vector and its time, then a second vector and its time. At 750 ms the
       // second part is half done and quad-out gives 1 - 0.5 x 0.5 = 0.75, added to the finished
       // 100. The end is the sum of both vectors, 150.
       t.Section(o, kActionStraightDecele, {100, 0, 0, 500, 50, 0, 0, 500}, 1000);
       t.Run();
       t.Frame(500);
       EXPECT_EQ(o->frame.actionPos[0], 100);
       t.Frame(250);
       EXPECT_EQ(o->frame.actionPos[0], 137);  // trunc(50.5 x 0.75 + 100)
       t.Frame(300);
       t.End(0);
       EXPECT_EQ(o->s.pos[0], 150);
     }},
    {"movepos targets the grid: n = 10 gives 440, 21 gives W, -1 gives -w",
     [](KindTest& t, GraphicObject*) {
       // The settings are shared by the whole process, so they are copied first and put back at
       // the end for the tests that follow.
       const StartupSettings saved = AdvStartupSettings();
       AdvStartupSettings().positionAdjust = 1;  // the 20-step grid
       AdvStartupSettings().screenWidth = 1280;
       const int32_t cases[][2] = {{10, 440}, {21, 1280}, {-1, -400}};
       GraphicObject* objects[3];
       for (int i = 0; i < 3; ++i) {
         // The image is 400 wide, so 10 of 20 steps gives 10 x (1280 - 400) / 20 = 440. The start
         // at 30 shows that the kind moves to a target and doesn't add the target to where the
         // object stands.
         GraphicObject* o = objects[i] = t.Layer(10 + i, 400, 100);
         o->s.pos[0] = 30;
         t.Section(o, kActionMovepos, {cases[i][0], 0}, 1000);
       }
       t.Run();
       t.Frame(1100);
       for (int i = 0; i < 3; ++i) EXPECT_EQ(AdvGraphicPosX(objects[i]), cases[i][1]) << cases[i][0];
       AdvStartupSettings() = saved;
     }},
    {"move_rect eases the action rect and commits the deltas",
     [](KindTest& t, GraphicObject* o) {
       // The rect switch has to be on, or the deltas would stay out of the saved rect. At 499 ms
       // the curve is read at 500, so half of (10, 20, -10, -20) is in the action rect.
       o->s.rectOn = 1;
       t.Section(o, kActionMoveRect, {0, 10, 20, -10, -20}, 1000);
       t.Run();
       t.Frame(499);  // evaluated at 500
       EXPECT_EQ(o->frame.actionRect[0], 5);
       EXPECT_EQ(o->frame.actionRect[1], 10);
       EXPECT_EQ(o->frame.actionRect[2], -5);
       EXPECT_EQ(o->frame.actionRect[3], -10);
       t.End(0);
       EXPECT_EQ(o->s.rect.right, -10);
     }},
    {"circle: (70, 70) in the step channel at half time; 18 ends at (100, 0), 19 returns",
     [](KindTest& t, GraphicObject* o) {
       // Kind 18 runs in o and kind 19 in p with the same words. 70 is trunc(100 x 0.7071), the 45
       // degree point of a radius of 100, and it appears in the step channel while the action
       // channel stays 0.
       GraphicObject* p = t.Layer(1);
       ActionSection& a = t.Section(o, kActionCircle, {0, 0, 100, 100, 128, 128, 0, 0, 0}, 1000);
       a.words[10] = 1;
       t.Section(p, kActionCircleReturning, {0, 0, 100, 100, 128, 128, 0, 0, 0}, 1000);
       t.Run();
       t.Frame(500);
       EXPECT_EQ(o->frame.stepPos[0], 70);
       EXPECT_EQ(o->frame.stepPos[1], 70);
       EXPECT_EQ(o->frame.actionPos[0], 0);
       t.Frame(600);
       t.End(0);
       EXPECT_EQ(o->s.pos[0], 100);
       EXPECT_EQ(o->s.pos[1], 0);
       // This frame clears the frame channels, so the position of p now shows only what was
       // committed, and that is no movement.
       t.Frame(20);
       EXPECT_EQ(AdvGraphicPosX(p), 0);
       EXPECT_EQ(AdvGraphicPosY(p), 0);
     }},
    {"a stopped list leaves 5 of 10 for the vector, rotation and scale kinds",
     [](KindTest& t, GraphicObject* o) {
       // Three sections on one object run together because position, rotation and scale have
       // channels of their own. At half time they stand at trunc(10.5 x 0.5), trunc(10 x 0.5) and
       // 0.1 x 0.5.
       t.Section(o, kActionStraight, {10, 0, 0}, 1000);
       t.Section(o, kActionRotate, {10, 0, 0}, 1000);
       t.Section(o, kActionScale, {10, 0, 0}, 1000);
       t.Run();
       t.Frame(500);
       t.End(1);
       EXPECT_EQ(o->s.pos[0], 5);
       EXPECT_EQ(o->s.rot[0], 5);
       EXPECT_FLOAT_EQ(o->s.scale[0], 1.05f);
     }},
};

// GetParam is valid only in TEST_P. The TEST_F tests below use the same fixture without a
// parameter and must not call it.
TEST_P(KindTest, Motion) { GetParam().run(*this, Layer(0)); }
INSTANTIATE_TEST_SUITE_P(Kinds, KindTest, ::testing::ValuesIn(kMotionCases));

// Every motion kind on an object without a sprite: traced each frame, its
// channels untouched, its change still committed.
TEST_F(ActionTest, MissingSpritesAreTracedByKindAndStillCommitted) {
  // The words start after the object index. In the vector and rect kinds the 20 sits where it
  // reaches index 1 of the channel, the index that the checks below read.
  struct Row {
    int kind;
    std::initializer_list<int32_t> words;
    const char* trace;
  };
  const Row rows[] = {
      {kActionStraight2, {0, 20, 0}, "ActionStraight2のレイヤーがない"},
      {kActionAccele, {0, 20, 0}, "ActionAcceleのレイヤーがない"},
      {kActionDecele, {0, 20, 0}, "ActionDeceleのレイヤーがない"},
      {kActionRotate, {0, 20, 0}, "ActionRotateのレイヤーがない"},
      {kActionRotateEx, {0, 0, 20, 0}, "ActionRotateExのレイヤーがない"},
      {kActionScale, {20}, "ActionScaleのレイヤーがない"},
      {kActionScaleEx, {0, 20}, "ActionScaleExのレイヤーがない"},
      {kActionScaleXY, {0, 20, 20}, "ActionScaleXYのレイヤーがない"},
      {kActionMovepos, {10, 0}, "ActionMoveposのレイヤーがない"},
      {kActionMoveRect, {0, 0, 20, 0, 0}, "ActionMoveRectのレイヤーがない"},
      {kActionCircle, {0, 0, 10, 10, 0, 0, 0, 0, 0, 1}, "ActionCircleのレイヤーがない"},
      {kActionEaseMove, {0, 20, 0, 0, 100}, "ActionEaseMoveのレイヤーがない"},
      {kActionStraightDecele, {0, 20, 0, 50, 0, 0, 0, 50}, "ActionStraightDeceleのレイヤーがない"},
      {kActionColor, {-20, 0, 0}, "ActionColorのレイヤーがない"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.trace);
    kuv.traces.clear();
    // Allocating directly gives an object without a sprite, unlike Layer. The rect switch is
    // turned on so that the move_rect row has a change to fold too.
    GraphicObject* o = AdvGraphicAlloc(kSectionLayer, 3);
    o->s.rectOn = 1;
    const GraphicSaved before = o->s;
    ActionLine& l = List(0).lines[0];
    ActionSection& s = l.sections[l.count++];
    s = {};
    s.words[0] = o->index;
    int n = 1;
    for (int32_t w : r.words) s.words[n++] = w;
    s.words[kSectionKind] = r.kind;
    s.words[kSectionTime] = 100;
    s.words[kSectionWindow] = 1000 << 16;
    // The limit equals the section's time, so the frame at 120 ms ends both. The creating frame
    // adds no trace; the frames at 40 and 80 ms add one each, which makes the 2 expected below.
    Start(0, kActionModeRun, 100);
    Frame(0);
    Frame(40);
    Frame(40);
    int traced = 0;
    // The program traces in Shift JIS while this source holds UTF-8, so the expected text is
    // converted before the comparison.
    for (const std::string& t : kuv.TraceTexts(0)) traced += t == host::Utf8ToSjis(r.trace);
    EXPECT_EQ(traced, 2);
    // The or of several channels is 0 only if each of them is 0, so one check covers the kinds
    // that write to different channels.
    EXPECT_EQ(o->frame.actionPos[1] | o->frame.actionRot[1] | o->frame.stepPos[0] | o->frame.actionRect[1], 0);
    EXPECT_EQ(o->frame.actionColour.r, 0);
    EXPECT_EQ(o->frame.stepScale[0] + o->frame.actionScale[0], 0.0f);
    Frame(40);
    EXPECT_EQ(List(0).running, 0);
    EXPECT_NE(std::memcmp(&before, &o->s, sizeof before), 0);  // committed and folded
    // The next row allocates the same layer and has to start from a fresh object without this
    // row's change.
    AdvGraphicRelease(o);
  }
}

TEST_F(KindTest, ShakeAssignsAShrinkingRandomOffset) {
  GraphicObject* o = Layer(0);
  GraphicObject* still = Layer(1);
  // The numbers are drawn in order: the first running frame takes 0 and the next takes 10. The
  // object with word 5 shakes on neither axis and takes no number, or the second draw of o would
  // be 21.
  kuv.ServeRandom({0, 10, 21, 3});
  Section(o, kActionShake, {0, 10}, 1000);
  Section(still, kActionShake, {5, 10}, 1000);
  Run();
  o->frame.shake[1] = 99;  // assignment, not addition
  Frame(0);
  EXPECT_EQ(o->frame.shake[0], 0);
  // An amplitude of 10 gives the modulus 11 and offsets from -5 to 5. At half time the amplitude
  // is 5 and the modulus 6, so 10 % 6 - 3 = 1.
  EXPECT_EQ(o->frame.shake[1], 0 % 11 - 5);
  EXPECT_EQ(still->frame.shake[0] | still->frame.shake[1], 0);
  Frame(500);  // a = 5: offsets in [-3, 2]
  EXPECT_EQ(o->frame.shake[1], 10 % 6 - 3);
  kuv.traces.clear();
  Frame(600);
  // A shake leaves nothing behind: past its time the offset is 0 and no velocity waits to be
  // folded.
  EXPECT_EQ(o->frame.shake[1], 0);
  EXPECT_EQ(o->velocity.pos[1], 0);
}

TEST_F(KindTest, ShakeWithANegativeAmplitudeStaysStill) {
  GraphicObject* o = Layer(0);
  kuv.ServeRandom({7});
  // The modulus is the amplitude plus 1, so a negative amplitude shrinking towards 0 would pass
  // through a modulus of 0. The kind has to give no offset instead of drawing one.
  Section(o, kActionShake, {2, -10}, 1000);
  Run();
  Frame(100);
  EXPECT_EQ(o->frame.shake[0], 0);
  EXPECT_EQ(o->frame.shake[1], 0);
}

TEST_F(KindTest, Shake2SwingsOnceAPeriodAndRestartsItsPhase) {
  GraphicObject* o = Layer(0);
  GraphicObject* fading = Layer(1);
  GraphicObject* zero = Layer(2);
  // The words are the direction, the amplitude and the period. Directions 0 and 3 show the two
  // axes, and 3 also fades over the section's time: at 250 of 5000 ms 0.95 is left. A period of 0
  // must not be divided by and gives no swing.
  Section(o, kActionShake2, {0, 10, 1000}, 5000);
  Section(fading, kActionShake2, {3, 10, 1000}, 5000);
  Section(zero, kActionShake2, {1, 10, 0}, 5000);
  Run();
  Frame(250);
  EXPECT_EQ(o->frame.shake[1], 9);  // the constant 3.141592 falls just short of the peak
  EXPECT_EQ(o->frame.shake[0], 0);
  EXPECT_EQ(fading->frame.shake[0], 8);  // trunc(0.95 x 10) = 9, times s just below 1
  EXPECT_EQ(zero->frame.shake[0] | zero->frame.shake[1], 0);
  Frame(500);
  EXPECT_EQ(o->frame.shake[1], -9);
  // The new cycle starts at 1020 ms, when the frame notices the end, and not at 1000. The peak is
  // therefore checked 250 ms later, at 1270.
  Frame(270);  // 1020 ms: past the cycle, which restarts now
  Frame(250);
  EXPECT_EQ(o->frame.shake[1], 9);
  End(0);
  EXPECT_EQ(o->frame.shake[1], 0);
}

TEST_F(KindTest, AlphaColourAndEaseAlpha) {
  GraphicObject* o = Layer(0);
  GraphicObject* eased = Layer(1);
  Section(o, kActionColor, {-100, 50, 20}, 1000);
  Section(o, kActionAlpha, {-100}, 1000);
  Section(eased, kActionEaseAlpha, {100, kBackIn}, 1000);
  // The ease alpha adds to this saved 100. Back-in gives negative values at first, and the check
  // in the loop proves they are held at 0 and don't lower the alpha under 100.
  eased->s.colour[3] = 100;
  Run();
  for (int i = 0; i < 10; ++i) {
    Frame(50);
    EXPECT_GE(AdvGraphicColourA(eased), 100) << "back-in dips below 0 early on";
  }
  EXPECT_EQ(o->frame.actionColour.r, -50);
  EXPECT_EQ(o->frame.actionColour.g, 25);
  EXPECT_EQ(o->frame.actionColour.b, 10);
  EXPECT_EQ(o->frame.actionColour.a, -50);
  // Stopped at half time, red and alpha keep half of -100, so both go from 255 to 205. In the
  // saved colour red is index 2 and alpha index 3.
  End(1);
  EXPECT_EQ(o->s.colour[2], 255 - 50);
  EXPECT_EQ(o->s.colour[3], 255 - 50);
}

TEST_F(KindTest, SetAlphaUndoesEarlierAlphaWritesOfTheFrameOnly) {
  GraphicObject* o = Layer(0);
  GraphicObject* p = Layer(1);
  // Object o: fade on line 0, set alpha on line 1 (runs after it).
  Section(o, kActionAlpha, {-100}, 1000);
  // Section puts the object's pool index in word 0, but this kind expects a layer number there, so
  // the word is overwritten. Word 1 holds the alpha to set.
  Section(o, kActionSetAlpha, {}, 1000).words[0] = 0;
  List(0).lines[1].sections[0].words[1] = 0x180;  // low 8 bits: 128
  // Object p: set alpha on line 2, fade on line 3 (after it).
  Section(p, kActionSetAlpha, {}, 1000).words[0] = 1;
  List(0).lines[2].sections[0].words[1] = 200;
  Section(p, kActionAlpha, {-100}, 1000);
  // A kept alpha from before must be dropped by the set as well; left in place it would lower the
  // expected 150 by 30.
  p->s.keptColour.a = -30;
  Run();
  Frame(500);
  EXPECT_EQ(AdvGraphicColourA(o), 128);
  // Lines run in order within a frame. For o the fade comes first and its -50 is undone, leaving
  // 128. For p the fade comes after the set and still counts: 200 - 50 = 150.
  EXPECT_EQ(AdvGraphicColourA(p), 150);
  EXPECT_EQ(p->s.keptColour.a, 0);
}

TEST_F(KindTest, SetAlphaWithoutAnImageDoesNothing) {
  // The object exists but has no sprite, so this is the branch for a missing image and not for a
  // missing layer.
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, 4);
  o->s.colour[3] = 77;
  Section(o, kActionSetAlpha, {}, 1000).words[0] = 4;
  Run();
  Frame(100);
  EXPECT_EQ(o->s.colour[3], 77);
  const std::vector<std::string> traces = kuv.TraceTexts(0);
  EXPECT_NE(std::find(traces.begin(), traces.end(), "action_set_alpha not Image"), traces.end());
}

TEST_F(KindTest, SoundPlaysWhatTheChannelHoldsAndSkipsOneShotsWhileSkipping) {
  kuv.ServeSound();
  ctx->sound.seChannels[3].handle = 0x30000003;
  ctx->sound.seChannels[4].handle = 0x30000004;
  kuv.ServeTaskData(gs.get());
  ctx->state.skipOn = 1;
  const int32_t time = 1500;
  // Section can't be used here, because word 0 is a sound channel and not an object. The section's
  // time also serves as the fade time, the 1500 in the expected call.
  auto sound = [&](int32_t ch, int32_t loop, int32_t fade) {
    ActionLine& l = List(0).lines[nextLine++];
    ActionSection& s = l.sections[l.count++];
    s = {};
    s.words[0] = ch;
    s.words[1] = loop;
    s.words[2] = fade;
    s.words[kSectionKind] = kActionSound;
    s.words[kSectionTime] = time;
  };
  sound(3, 1, 1);   // plays: it loops
  sound(4, 0, 0);   // skipped
  sound(16, 1, 0);  // no such channel
  Run();
  // Just one call is made: channel 4 is a one-shot during skipping and channel 16 does not exist.
  // The third line still runs for its time, so a sound that doesn't play leaves the list's timing
  // as it was.
  EXPECT_EQ(kuv.SoundCalls("KuvSoundPlay"), std::vector<std::string>{"KuvSoundPlayFade 30000003 1 1500"});
  EXPECT_EQ(ctx->sound.seChannels[3].flags & (kSeLoop | kSeFade), kSeLoop | kSeFade);
  EXPECT_EQ(List(0).states[2].running, 1) << "the section takes its time";
  End(0);
  ctx->state.skipOn = 0;
  // With skipping off the same one-shot plays through the call without a fade, and neither the
  // loop nor the fade flag is set.
  sound(4, 0, 0);
  Run();
  EXPECT_EQ(kuv.SoundCalls("KuvSoundPlay").back(), "KuvSoundPlay 30000004 0");
  EXPECT_EQ(ctx->sound.seChannels[4].flags, 0u);
}

TEST_F(KindTest, CellsAndRectsLandInTheVelocityRect) {
  GraphicObject* o = Layer(0);
  GraphicObject* on = Layer(1);
  on->s.rectOn = 1;
  on->s.rect = {10, 10, 50, 50};
  // The table holds plain function pointers, so the lambda can't capture. The static string
  // carries the cell's numbers out of it.
  static std::string cell;
  kuv.table.KuvSpriteRectSetPos = [](KuvHandle, int x, int y) {
    cell = std::to_string(x) + " " + std::to_string(y);
    return 1;
  };
  kuv.table.KuvSpriteGetRect = [](KuvHandle, KuvRect* r) {
    *r = {64, 32, 96, 64};
    return 1;
  };
  Section(o, kActionAnimation, {2, 1}, 0);
  // The words are x, y, width and height, so (20, 30, 40, 10) becomes the rect 20 30 60 40. A time
  // of 0 lets both sections finish in the frame that Run makes.
  Section(on, kActionAnimationEx, {20, 30, 40, 10}, 0);
  Run();
  EXPECT_EQ(o->velocity.rect[0], 64) << "the rect switch is off: not folded";
  EXPECT_EQ(o->velocity.rect[3], 64);
  End(0);
  EXPECT_EQ(cell, "2 1");
  // The velocity holds the difference to the rect the object had, and the fold adds it: 10 + 10 =
  // 20 on the left and 50 + 10 = 60 on the right.
  EXPECT_EQ(Ops(on).back(), "SetRect 20 30 60 40");
  EXPECT_EQ(on->s.rect.left, 20);
  EXPECT_EQ(on->s.rect.right, 60);
  EXPECT_EQ(on->s.rect.bottom, 40);
}

TEST_F(KindTest, ShowAndHideWaitForTheLayersObject) {
  // Word 0 is a layer number for these kinds, so the sections can be set before the layer has an
  // object.
  auto view = [&](int kind, int32_t layer) {
    ActionLine& l = List(0).lines[nextLine++];
    ActionSection& s = l.sections[l.count++];
    s = {};
    s.words[0] = layer;
    s.words[kSectionKind] = kind;
    s.words[kSectionTime] = 100;
  };
  view(kActionShow, 5);
  view(kActionHide, 6);
  view(kActionShow, 128);
  Run();
  Frame(200);
  // 200 ms is twice the section's time, yet both lines still stand at their first section: without
  // an object the time doesn't use it up. Layer 128 is out of range and is traced.
  EXPECT_EQ(List(0).states[0].index, 0);
  EXPECT_EQ(List(0).states[1].index, 0);
  EXPECT_EQ(kuv.TraceTexts(0).back(), host::Utf8ToSjis("graph error : 範囲外の値を指定しています。no = 128"));
  GraphicObject* shown = Layer(5);
  GraphicObject* hidden = Layer(6);
  Frame(20);
  EXPECT_EQ(Ops(shown).back(), "ViewCtrl 1");
  EXPECT_EQ(Ops(hidden).back(), "ViewCtrl 0");
  // The section is still running after it found its object, although more than its 100 ms has
  // passed since the list started.
  EXPECT_EQ(List(0).states[0].running, 1);
}

// ---------------------------------------------------------------------------
// Mask wipes.

// One pixel's to alpha after a wipe pass at p, from alpha 255.
uint32_t WipeAlpha(bool reveal, uint8_t blue, float p) {
  // One opaque source pixel over a transparent target of the same colour: the alpha is the only
  // thing a pass may change, and the colour check below holds it to that.
  const uint32_t from = 0xFF102030u, mask = 0xFF000000u | blue;
  uint32_t to = 0x00102030u;
  AdvMaskWipe(MaskImages{&from, 1, &mask, 1, &to, 1, 1, 1}, reveal, p);
  EXPECT_EQ(to & 0xFFFFFFu, 0x102030u);
  return to >> 24;
}

TEST(MaskWipe, AlphaFollowsTheMaskBlueBehindASoftEdge) {
  struct Row {
    float p;
    uint8_t blue;
    uint32_t alpha;
  };
  // The rows fit an edge of 32 levels: blue - (224 - trunc(255 x p)), held to 0..32, times 255 and
  // shifted right by 5. At p = 0.5 blue 100 gives 100 - 97 = 3, and 765 >> 5 = 23. Blue 0 is the
  // exception: it stays at 0 even at p = 1, where the edge alone would give 31 levels.
  const Row rows[] = {{0.0f, 255, 247}, {0.0f, 225, 7}, {0.0f, 224, 0}, {0.5f, 200, 255},
                      {0.5f, 100, 23},  {0.5f, 97, 0},  {1.0f, 1, 255}, {1.0f, 0, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(WipeAlpha(true, r.blue, r.p), r.alpha) << r.p << " " << int(r.blue);
    EXPECT_EQ(WipeAlpha(false, r.blue, r.p), 255 - r.alpha) << "the hide is the complement";
  }
}

class MaskTest : public KindTest {
 protected:
  // A layer whose pixels are all of colour.
  GraphicObject* Image(int layer, int w, int h, uint32_t colour) {
    // Filling the pixels of the platform double directly gives each image a known colour and alpha
    // to compare with.
    GraphicObject* o = Layer(layer, w, h);
    std::fill(kuv.SpriteOf(o->hSprite)->pixels.begin(), kuv.SpriteOf(o->hSprite)->pixels.end(), colour);
    return o;
  }
  std::vector<uint32_t>& Pixels(GraphicObject* o) { return kuv.SpriteOf(o->hSprite)->pixels; }
  // The three words are fixed layer numbers, so a test has to build its source, mask and target on
  // layers 0, 1 and 2.
  void Mask(int kind, int32_t time) {
    ActionLine& l = List(0).lines[nextLine++];
    ActionSection& s = l.sections[l.count++];
    s = {};
    s.words[0] = 0;  // from: layer 0
    s.words[1] = 1;  // mask: layer 1
    s.words[2] = 2;  // to: layer 2
    s.words[kSectionKind] = kind;
    s.words[kSectionTime] = time;
  }
};

TEST_F(MaskTest, ARevealStartsInvisibleAndAStoppedOneEndsWhereItWas) {
  Image(0, 4, 2, 0x80112233u);
  GraphicObject* mask = Image(1, 4, 2, 0xFF000000u);
  GraphicObject* to = Image(2, 4, 2, 0xFFFFFFFFu);
  Pixels(mask)[0] = 0xFF0000FFu;  // blue 255: first to change
  Mask(kActionSetMaskReveal, 1000);
  Run();
  for (uint32_t px : Pixels(to)) EXPECT_EQ(px, 0x00112233u) << "prepared from the from image with alpha 0";
  // Run's frame only prepares the target; the first wipe pass comes in this one, at p = 0. There
  // blue 255 is already 31 of 32 levels in, while the black pixels stay invisible.
  Frame(0);
  EXPECT_EQ(Pixels(to)[1], 0x00112233u);
  EXPECT_EQ(Pixels(to)[0], uint32_t((31 * 0x80) >> 5) << 24 | 0x112233u);
  Frame(500);
  // The end of the wipe is the source's own alpha of 0x80, not 255.
  EXPECT_EQ(Pixels(to)[0], 0x80112233u);
  End(1);
  EXPECT_EQ(Pixels(to)[0], 0x80112233u);
  EXPECT_EQ(Pixels(to)[7], 0x00112233u);
  EXPECT_EQ(AdvActionStateCount(), 0);
}

TEST_F(MaskTest, ReleaseWithStop0RevealsOrHidesAll) {
  for (int kind : {kActionSetMaskReveal, kActionSetMaskHide}) {
    Image(0, 3, 3, 0x80112233u);
    Image(1, 3, 3, 0xFF000000u);
    GraphicObject* to = Image(2, 3, 3, 0xFFFFFFFFu);
    Mask(kind, 1000);
    Run();
    Frame(100);
    // Ended at 100 ms, the wipe still finishes for every pixel. The mask is black, which the
    // passes alone would leave unrevealed, so the full result has to come from the release.
    End(0);
    for (uint32_t px : Pixels(to)) EXPECT_EQ(px, kind == kActionSetMaskReveal ? 0x80112233u : 0x00112233u) << kind;
  }
}

TEST_F(MaskTest, ImagesOfThreeSizesStayInsideEachImage) {
  // The common area is 3 x 3: the width comes from the mask and the height from the source. A size
  // difference is only traced and the wipe goes on, so the rows must be stepped by each image's
  // own width.
  Image(0, 5, 3, 0xFF112233u);
  GraphicObject* mask = Image(1, 3, 6, 0xFF0000FFu);
  GraphicObject* to = Image(2, 7, 4, 0xFFFFFFFFu);
  Mask(kActionSetMaskHide, 1000);
  Run();
  EXPECT_EQ(kuv.TraceTexts(0)[0], "action_set_mask size error w=[3]!=[7] h=[6]!=[4]");
  Frame(500);
  Frame(600);
  EXPECT_EQ(Pixels(to)[0], 0x00112233u);      // inside all three
  EXPECT_EQ(Pixels(to)[3], 0xFFFFFFFFu);      // beyond the mask's width
  EXPECT_EQ(Pixels(to)[3 * 7], 0xFFFFFFFFu);  // below the from image
  EXPECT_EQ(Pixels(mask)[0], 0xFF0000FFu);
}

TEST_F(MaskTest, AMissingImageIsTracedAndTheWipeDoesNothing) {
  // Layer 1 is left without an object. The target keeps its first colour through the preparation,
  // the passes and the release, so a missing image stops all three.
  Image(0, 2, 2, 0x80112233u);
  GraphicObject* to = Image(2, 2, 2, 0xFFFFFFFFu);
  Mask(kActionSetMaskHide, 1000);
  Run();
  Frame(500);
  End(0);
  const std::vector<std::string> traces = kuv.TraceTexts(0);
  EXPECT_NE(std::find(traces.begin(), traces.end(), "action_set_mask not [msak] Image"), traces.end());
  EXPECT_EQ(Pixels(to)[0], 0xFFFFFFFFu);
}
