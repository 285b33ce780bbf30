// Sprite cross-fades on both devices: the mix read back at its start, half
// way and end, the handle's states and refusals, the cancel, and sprites
// released or of other heights under a running fade.
#include "host/error.h"
#include "tests/kuv/render/transition/transition_fixture.h"

namespace {

class SpriteFadeTest : public TransitionTest {
 protected:
  void TearDown() override {
    for (KuvHandle s : sprites_) KuvSpriteRelease(list_, s);
    if (handle_) KuvSpriteReleaseTransitionHandle(handle_);
    TransitionTest::TearDown();
  }
  KuvHandle Sprite(int w, int h, uint32_t colour, float x = 100, float y = 100) {
    KuvHandle s = KuvSpriteCreate(list_, w, h, 100);
    EXPECT_NE(s, 0u);
    KuvSpritePaint(s, nullptr, colour);
    KuvSpriteSetPos(s, x, y, 0);
    KuvSpriteViewCtrl(s, 1);
    sprites_.push_back(s);
    return s;
  }
  KuvHandle Handle() {
    handle_ = KuvSpriteCreateTransitionHandle();
    EXPECT_NE(handle_, 0u);
    EXPECT_EQ(host::GetLastError(), host::kErrorSuccess);
    return handle_;
  }
  // Red and blue of a pixel.
  static int Red(const Image& img, int x, int y) { return static_cast<int>((img.At(x, y) >> 16) & 0xFF); }

  std::vector<KuvHandle> sprites_;
  KuvHandle handle_ = 0;
};

TEST_P(SpriteFadeTest, RedFadesToBlueWithTheIncomingAlphaRising) {
  KuvHandle red = Sprite(200, 100, 0xFFFF0000), blue = Sprite(200, 100, 0xFF0000FF);
  KuvHandle h = Handle();
  ASSERT_EQ(KuvSpriteSetTransition(list_, blue, red, 1, KuvtimeGetTime(), 1000, h), 1);
  EXPECT_EQ(KuvSpriteGetTransitionState(h), 1);
  Image start = FrameAndScreen();
  EXPECT_GE(Red(start, 150, 150), 250) << "the old sprite alone";
  EXPECT_EQ(Blue(start, 150, 150), 0) << "the new one's own draw draws nothing";
  // Half way: incoming 127, outgoing 128. The GPU device's stages give
  // red 128 x 255 / 255 and blue 127; the software mix gives red
  // (255 x 128) >> 8 = 127, blue (255 x 127) >> 8 = 126 at alpha 253, blitted
  // over black as 124 and 123.
  Image half = Step(500);
  EXPECT_EQ(KuvSpriteGetTransitionState(h), 1);
  if (Gpu()) {
    EXPECT_NEAR(Red(half, 150, 150), 128, 1);
    EXPECT_NEAR(Blue(half, 150, 150), 127, 1);
  } else {
    EXPECT_EQ(Red(half, 150, 150), 124);
    EXPECT_EQ(Blue(half, 150, 150), 123);
  }
  EXPECT_EQ(half.At(99, 150) & 0xFFFFFF, 0u) << "nothing beside the sprites";
  Image end = Step(500);
  EXPECT_EQ(KuvSpriteGetTransitionState(h), 2);
  EXPECT_LE(Red(end, 150, 150), 1);
  EXPECT_GE(Blue(end, 150, 150), 250);
  EXPECT_EQ(host::GetLastError(), host::kErrorSuccess);
}

TEST_P(SpriteFadeTest, ADurationOfZeroDrawsTheIncomingSpriteInTheFirstFrame) {
  KuvHandle red = Sprite(200, 100, 0xFFFF0000), blue = Sprite(200, 100, 0xFF0000FF);
  KuvHandle h = Handle();
  ASSERT_EQ(KuvSpriteSetTransition(list_, blue, red, 1, KuvtimeGetTime(), 0, h), 1);
  Image img = FrameAndScreen();
  EXPECT_EQ(KuvSpriteGetTransitionState(h), 2);
  EXPECT_EQ(Red(img, 150, 150), 0);
  EXPECT_GE(Blue(img, 150, 150), 250);
}

TEST_P(SpriteFadeTest, NullHandlesAndNoSpritesAreRefused) {
  EXPECT_EQ(KuvSpriteGetTransitionState(0), 3);
  EXPECT_EQ(KuvSpriteSetTransition(list_, 0, 0, 1, 0, 100, 0), 0);
  EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);
  EXPECT_EQ(KuvSpriteCancelTransition(0), 0);
  EXPECT_EQ(KuvSpriteReleaseTransitionHandle(0), 0);

  // A running fade started again with no sprites: cancelled (its old sprite
  // released, the new one drawn by itself again), state 1, no node drawing.
  KuvHandle red = Sprite(200, 100, 0xFFFF0000), blue = Sprite(200, 100, 0xFF0000FF);
  KuvHandle h = Handle();
  ASSERT_EQ(KuvSpriteSetTransition(list_, blue, red, 1, KuvtimeGetTime(), 1000, h), 1);
  Frame();
  EXPECT_EQ(KuvSpriteSetTransition(list_, 0, 0, 1, KuvtimeGetTime(), 1000, h), 0);
  EXPECT_EQ(host::GetLastError(), 1u);  // ERROR_INVALID_FUNCTION
  EXPECT_EQ(KuvSpriteGetTransitionState(h), 1);
  EXPECT_EQ(KuvSpriteGetWidth(red), 0) << "released";
  sprites_ = {blue};
  Image img = Step(500);
  EXPECT_EQ(Red(img, 150, 150), 0);
  EXPECT_GE(Blue(img, 150, 150), 250) << "its own draw";
  // A kind other than 1 draws nothing, not even through the sprites' own draws.
  ASSERT_EQ(KuvSpriteSetTransition(list_, blue, 0, 7, KuvtimeGetTime(), 1000, h), 1);
  img = Step(16);
  EXPECT_EQ(Blue(img, 150, 150), 0);
}

TEST_P(SpriteFadeTest, TheCancelReleasesTheOutgoingSpriteAndTheNode) {
  KuvHandle blue = Sprite(200, 100, 0xFF0000FF);
  KuvHandle h = Handle();
  const int before = KuvGetAllocCount();
  KuvHandle red = KuvSpriteCreate(list_, 200, 100, 100);
  KuvSpritePaint(red, nullptr, 0xFFFF0000);
  KuvSpriteViewCtrl(red, 1);
  ASSERT_EQ(KuvSpriteSetTransition(list_, blue, red, 1, KuvtimeGetTime(), 1000, h), 1);
  Frame();
  EXPECT_EQ(KuvSpriteCancelTransition(h), 1);
  EXPECT_EQ(host::GetLastError(), host::kErrorSuccess);
  EXPECT_EQ(KuvGetAllocCount(), before) << "sprite, its surface and the node are gone";
  EXPECT_EQ(KuvSpriteGetTransitionState(h), 0);
  EXPECT_EQ(KuvSpriteCancelTransition(h), 0) << "an idle handle has no list";
  EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);
  Image img = FrameAndScreen();
  EXPECT_GE(Blue(img, 150, 150), 250) << "the incoming sprite draws itself";
  // Releasing a handle whose fade runs cancels it first.
  KuvHandle green = KuvSpriteCreate(list_, 200, 100, 100);
  ASSERT_EQ(KuvSpriteSetTransition(list_, blue, green, 1, KuvtimeGetTime(), 1000, h), 1);
  EXPECT_EQ(KuvSpriteReleaseTransitionHandle(h), 1);
  handle_ = 0;
  EXPECT_EQ(KuvSpriteGetWidth(green), 0);
  EXPECT_EQ(KuvSpriteGetTransitionState(h), 3) << "a freed handle reads as none";
}

TEST_P(SpriteFadeTest, ASpriteReleasedUnderARunningFadeReadsAsAbsent) {
  KuvHandle red = Sprite(200, 100, 0xFFFF0000), blue = Sprite(200, 100, 0xFF0000FF);
  KuvHandle h = Handle();
  ASSERT_EQ(KuvSpriteSetTransition(list_, blue, red, 1, KuvtimeGetTime(), 1000, h), 1);
  Frame();
  KuvSpriteRelease(list_, blue);
  sprites_ = {red};
  // The outgoing sprite alone, at (int)(255 x (1 - 0.5)) = 127.
  Image img = Step(500);
  EXPECT_NEAR(Red(img, 150, 150), OverBlack(127), Tolerance());
  EXPECT_EQ(Blue(img, 150, 150), 0);
  KuvSpriteRelease(list_, red);
  sprites_.clear();
  img = Step(16);
  EXPECT_EQ(img.At(150, 150) & 0xFFFFFF, 0u);
  EXPECT_EQ(KuvSpriteCancelTransition(h), 1);
}

TEST_P(SpriteFadeTest, SpritesOfOtherHeightsFadeWithTheOutgoingOneCentredOnTheIncoming) {
  // The outgoing 200 x 100 is centred on the incoming 200 x 50: 25 rows above
  // and below it show the outgoing sprite alone, at alpha 128: drawn by
  // itself on the software device, through the combine's two alphas
  // (128 x 128 / 255 = 64) on the GPU device.
  KuvHandle red = Sprite(200, 100, 0xFFFF0000, 400, 400), blue = Sprite(200, 50, 0xFF0000FF, 100, 100);
  KuvHandle h = Handle();
  ASSERT_EQ(KuvSpriteSetTransition(list_, blue, red, 1, KuvtimeGetTime(), 1000, h), 1);
  Frame();
  for (int frame = 0; frame < 2; ++frame) {
    Image img = Step(frame == 0 ? 500 : 0);
    const int alone = Gpu() ? 64 : OverBlack(128);
    EXPECT_NEAR(Red(img, 150, 80), alone, Tolerance()) << "above the incoming rect";
    EXPECT_NEAR(Red(img, 150, 165), alone, Tolerance()) << "below it";
    EXPECT_EQ(Red(img, 150, 74), 0);
    EXPECT_GT(Blue(img, 150, 120), 100) << "the incoming sprite";
    EXPECT_EQ(img.At(450, 450) & 0xFFFFFF, 0u) << "nothing where the outgoing sprite stands";
  }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, SpriteFadeTest, testing::Values(true, false), DeviceName);

// Both devices draw the half-way fade of two opaque sprites alike (the
// software mix's truncations leave its picture a little darker).
class SpriteFadeAgreementTest : public DeviceTest {};

TEST_F(SpriteFadeAgreementTest, TheDevicesAgreeHalfWayThroughAFadeOfOpaqueSprites) {
  Image shots[2];
  for (int gpu = 0; gpu < 2; ++gpu) {
    StartOn(gpu == 1);
    host::SetTestClock(1000);
    KuvUpdateTime();
    KuvHandle a = KuvSpriteCreate(list_, 300, 200, 100), b = KuvSpriteCreate(list_, 300, 200, 100);
    KuvSpritePaint(a, nullptr, 0xFFFF0000);
    KuvSpritePaint(b, nullptr, 0xFF0000FF);
    for (KuvHandle s : {a, b}) {
      KuvSpriteSetPos(s, 500, 300, 0);
      KuvSpriteViewCtrl(s, 1);
    }
    KuvHandle h = KuvSpriteCreateTransitionHandle();
    ASSERT_EQ(KuvSpriteSetTransition(list_, b, a, 1, KuvtimeGetTime(), 1000, h), 1);
    host::AdvanceTestClock(500);
    KuvUpdateTime();
    shots[gpu] = FrameAndScreen();
    KuvSpriteReleaseTransitionHandle(h);
    KuvSpriteRelease(list_, b);
    Stop();
  }
  for (auto [x, y] : {std::pair{500, 300}, {650, 400}, {799, 499}})
    EXPECT_LE(ChannelDiff(shots[0].At(x, y), shots[1].At(x, y)), 4)
        << std::hex << shots[0].At(x, y) << " " << shots[1].At(x, y);
  EXPECT_EQ(shots[0].At(499, 300), shots[1].At(499, 300));
}

}  // namespace
