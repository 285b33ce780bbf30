// The gesture recogniser on the UI thread's finger and multi-gesture
// steps: each kind of two-finger gesture, the press and tap with its
// packed offset, and the near misses that are something else.
#include <gtest/gtest.h>

#include <vector>

#include "kuv/core/input/gesture.h"

namespace {

// The callback captures nothing, so a global is the one place where it and the tests can share
// records.
std::vector<KuvGestureRecord> g_got;

class GestureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_got.clear();
    KuvSetGestureCallback([](const KuvGestureRecord* r, void*) { g_got.push_back(*r); }, nullptr);
  }
  void TearDown() override { KuvSetGestureCallback(nullptr, nullptr); }
  // x and y are the centre of the fingers in SDL's 0 to 1 range, while the point 100, 200 is the
  // same for every step.
  static void Step(float dDist, float dTheta, float x, float y) {
    SDL_MultiGestureEvent e{};
    e.numFingers = 2;
    e.dDist = dDist;
    e.dTheta = dTheta;
    e.x = x;
    e.y = y;
    kuv::GestureFeed(e, 100, 200);
  }
  // Both fingers down together, the steps, both up together.
  static std::vector<KuvGestureRecord> TwoFingers(float dDist, float dTheta, float moveX) {
    kuv::GestureFingerDown(0, 100, 200, 1000);
    kuv::GestureFingerDown(1, 140, 200, 1010);
    Step(dDist, dTheta, 0.5f, 0.5f);
    Step(0, 0, 0.5f + moveX, 0.5f);
    kuv::GestureFingerUp(1, 1, 140, 200, 1100);
    kuv::GestureFingerUp(0, 0, 100, 200, 1110);
    // Drops anything recorded so far, so the result holds just what this one GestureDeliver call
    // hands over.
    g_got.clear();
    kuv::GestureDeliver();
    return g_got;
  }
};

TEST_F(GestureTest, TwoFingerGesturesAreZoomRotatePanOrTap) {
  // The last case is jitter: 0.005 of spread, 0.01 of turn and 0.005 of travel still give a tap,
  // where 0.1, 0.5 and 0.1 give a gesture.
  struct Case {
    float dDist, dTheta, moveX;
    uint32_t id;
  } cases[] = {{0.1f, 0, 0, 3}, {0, 0.5f, 0, 5}, {0, 0, 0.1f, 4}, {0, 0, 0, 6}, {0.005f, 0.01f, 0.005f, 6}};
  for (const Case& c : cases) {
    std::vector<KuvGestureRecord> got = TwoFingers(c.dDist, c.dTheta, c.moveX);
    ASSERT_EQ(got.size(), 1u) << c.id;
    EXPECT_EQ(got[0].id, c.id);
    EXPECT_EQ(got[0].flags, 4u) << "the gesture's end";
  }
}

TEST_F(GestureTest, AFingerHeldWhileAnotherTapsIsAPressAndTap) {
  kuv::GestureFingerDown(0, 300, 400, 1000);
  kuv::GestureFingerMove(0, 305, 398);  // held, within a few pixels
  kuv::GestureFingerDown(1, 340, 380, 1500);
  Step(0, 0, 0.5f, 0.5f);  // the tap's own steps make no gesture of their own
  kuv::GestureFingerUp(1, 1, 342, 381, 1650);
  kuv::GestureDeliver();
  ASSERT_EQ(g_got.size(), 1u);
  EXPECT_EQ(g_got[0].id, 7u);
  EXPECT_EQ(g_got[0].x, 305);
  EXPECT_EQ(g_got[0].y, 398);
  // The offset runs from the held finger's last place to where the tap lifts, not where it landed:
  // 342 - 305 = 37 and 381 - 398 = -17. The cast to int16_t restores the sign, as the mask leaves
  // -17 as 65519.
  EXPECT_EQ(int16_t(g_got[0].argument & 0xFFFF), 37);
  EXPECT_EQ(int16_t((g_got[0].argument >> 16) & 0xFFFF), -17);
  kuv::GestureFingerUp(0, 0, 305, 398, 1700);
  g_got.clear();
  kuv::GestureDeliver();
  EXPECT_TRUE(g_got.empty()) << "the held finger's leaving ends nothing more";
}

// Against the press and tap above, each case breaks one condition: the second finger lands after
// 50 ms instead of 500, the tap lasts 500 ms instead of 150, or the held finger moves 40 pixels
// across instead of 5.
TEST_F(GestureTest, NearMissesOfAPressAndTapAreNone) {
  struct Case {
    uint32_t secondDownAt, tapUpAt;
    int32_t heldMovedTo;
    const char* what;
  } cases[] = {
      {1050, 1150, 300, "fingers down together: a two-finger tap"},
      {1500, 2000, 300, "a tap held too long"},
      {1500, 1600, 340, "the held finger moved"},
  };
  for (const Case& c : cases) {
    g_got.clear();
    kuv::GestureFingerDown(0, 300, 400, 1000);
    kuv::GestureFingerMove(0, c.heldMovedTo, 400);
    kuv::GestureFingerDown(1, 340, 380, c.secondDownAt);
    Step(0, 0, 0.5f, 0.5f);
    kuv::GestureFingerUp(1, 1, 340, 380, c.tapUpAt);
    kuv::GestureFingerUp(0, 0, c.heldMovedTo, 400, c.tapUpAt + 10);
    kuv::GestureDeliver();
    ASSERT_EQ(g_got.size(), 1u) << c.what;
    EXPECT_EQ(g_got[0].id, 6u) << c.what;
  }
}

}  // namespace
