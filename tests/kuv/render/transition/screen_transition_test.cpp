// Screen transitions on both devices: what each kind draws at its start,
// half way and its end over a change from white to black, the starts that
// are refused or do nothing, the end, the cut-short by input, the masks and
// the wait task.
#include <algorithm>

#include "kuv/core/task.h"
#include "program/compositor/image_filters.h"
#include "tests/kuv/render/transition/transition_fixture.h"

namespace {

// The three frames of a 1000 ms transition of the kind from white to black.
struct Frames {
  Image start, half, end;
};

class ScreenTransitionTest : public TransitionTest {
 protected:
  Frames Run(int kind) {
    WhiteThenBlack();
    EXPECT_EQ(KuvEffectEx(kind, 1000, 0, 0), 1);
    Frames f;
    f.start = FrameAndScreen();
    f.half = Step(500);
    f.end = Step(500);
    return f;
  }
  void ExpectBlue(const Image& img, int x, int y, int expected, const char* what) {
    EXPECT_NEAR(Blue(img, x, y), expected, Tolerance()) << what << " at " << x << ", " << y << "\n"
                                                        << WritePpm(img, std::string("transition_") + what);
  }
};

TEST_P(ScreenTransitionTest, TheFadesDrawTheOldPictureByTheirAlphas) {
  // Cross-fade, blurring cross-fade (a uniform picture stays as it is) and
  // white-out (white rising over the new scene).
  struct Case {
    int kind;
    int start, half, end;  // alpha of the drawn capture
  } cases[] = {{1, 255, 127, 0}, {2, 255, 127, 0}, {5, 0, 127, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const Frames f = Run(c.kind);
    for (int x : {0, 640, 1279}) {
      ExpectBlue(f.start, x, 360, OverBlack(c.start), "start");
      ExpectBlue(f.half, x, 360, OverBlack(c.half), "half");
      ExpectBlue(f.end, x, 360, c.end ? OverBlack(c.end) : 0, "end");
    }
    EXPECT_EQ(KuvEffectIs(), 1) << "the end comes in the next frame";
    Step(16);
    EXPECT_EQ(KuvEffectIs(), 0);
  }
  // Half way the software device gives 125 for alpha 127.
  if (!Gpu()) {
    EXPECT_EQ(OverBlack(127), 125);
  }
}

TEST_P(ScreenTransitionTest, TheBoxInKeepsTheOldPictureInsideAShrinkingCentredBox) {
  const Frames f = Run(3);
  ExpectBlue(f.start, 0, 0, OverBlack(255), "start");
  ExpectBlue(f.start, 1279, 719, OverBlack(255), "start");
  // 640 x 360 at (320, 180).
  for (auto [x, y] : {std::pair{320, 180}, {959, 180}, {320, 539}, {959, 539}, {640, 360}})
    ExpectBlue(f.half, x, y, OverBlack(255), "half");
  for (auto [x, y] : {std::pair{319, 180}, {960, 180}, {320, 179}, {320, 540}, {0, 0}})
    ExpectBlue(f.half, x, y, 0, "half");
  ExpectBlue(f.end, 640, 360, 0, "end");
}

TEST_P(ScreenTransitionTest, TheMosaicDrawsTheOldThenTheNewPictureOpaque) {
  const Frames f = Run(6);
  ExpectBlue(f.start, 100, 100, OverBlack(255), "start");
  ExpectBlue(f.half, 100, 100, OverBlack(255), "half");
  ExpectBlue(f.end, 100, 100, 0, "end");  // the new scene, captured after the half time
}

TEST_P(ScreenTransitionTest, TheMaskWipeClearsTheOldPictureByTheMasksLevels) {
  // Blue 0 on the left third, 100 in the middle, 255 on the right.
  WriteMask("Mask/Mask00.png", 1280, 720, [](int x, int) { return x < 426 ? 0 : x < 853 ? 100 : 255; });
  const Frames f = Run(10);
  // Level 255, then 127 (100 lies below it), then 0 (alpha (31 - 0) x 8 = 248 on the left).
  ExpectBlue(f.start, 100, 100, OverBlack(255), "start");
  ExpectBlue(f.start, 600, 100, OverBlack(255), "start");
  ExpectBlue(f.start, 1200, 100, 0, "start");
  ExpectBlue(f.half, 600, 100, OverBlack(255), "half");
  ExpectBlue(f.half, 1200, 100, 0, "half");
  ExpectBlue(f.end, 100, 100, OverBlack(248), "end");
  ExpectBlue(f.end, 600, 100, 0, "end");
}

// Runs of equal pixels (within 2 per channel) along a row from x.
int RunFrom(const Image& img, int x, int y) {
  int n = 1;
  while (x + n < img.width && ChannelDiff(img.At(x + n, y), img.At(x, y)) <= 2) ++n;
  return n;
}

TEST_P(ScreenTransitionTest, TheMosaicsBlocksGrowToTheHalfTimeAndShrinkToTwo) {
  EXPECT_EQ(kuv::MosaicBlock(0), 1);
  EXPECT_EQ(kuv::MosaicBlock(128), 129);
  EXPECT_EQ(kuv::MosaicBlock(256), 2);
  // Both scenes: every column a colour of its own.
  auto stripes = [](int x, int) {
    return 0xFF000000u | static_cast<uint32_t>(8 * ((x / 1024) % 32)) << 16 |
           static_cast<uint32_t>(8 * ((x / 32) % 32)) << 8 | static_cast<uint32_t>(8 * (x % 32));
  };
  SpriteSurface* scene = Surface(1280, 720, stripes);
  Draw(Params(scene, 0, 0));
  Frame();
  ASSERT_EQ(KuvEffectEx(6, 1000, 0, 0), 1);
  const Image start = FrameAndScreen();
  const Image half = Step(500);
  const Image end = Step(500);
  EXPECT_EQ(RunFrom(start, 0, 200), 1);
  EXPECT_EQ(RunFrom(half, 0, 200), 129) << WritePpm(half, "mosaic_half");
  EXPECT_EQ(RunFrom(half, 129, 200), 129);
  EXPECT_EQ(RunFrom(end, 0, 200), 2) << WritePpm(end, "mosaic_end");
  EXPECT_EQ(RunFrom(end, 2, 200), 2);
}

TEST_P(ScreenTransitionTest, TheBlurringCrossFadeSmoothsTheOldPictureEveryFrame) {
  // Old picture: white left half, black right half.
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    ClearScene(0xFF000000);
    Draw(Params(Solid(640, 720, 0xFFFFFFFF), 0, 0));
    Frame();
    ClearScene(0xFF000000);
    ASSERT_EQ(KuvEffectEx(kind, 1000, 0, 0), 1);
    Frame();
    Step(16);
    const Image img = Step(16);
    // The smoothings have carried the edge into the black.
    const int spread = Blue(img, 641, 360);
    if (kind == 1) {
      EXPECT_EQ(spread, 0);
    } else {
      EXPECT_GT(spread, 5) << WritePpm(img, "blur_fade");
    }
    Core()->transition.time.store(0);
    Step(16);
    Step(16);
  }
}

TEST_P(ScreenTransitionTest, ASetTimeFromAModeChangeRunsTheTransitionOut) {
  WhiteThenBlack();
  ASSERT_EQ(KuvEffectEx(1, 100000, 0, 0), 1);
  Frame();
  kuv::TheSubsystems().transitionSetTime(1);
  const Image img = Step(16);
  EXPECT_EQ(Blue(img, 640, 360), 0);
  Step(16);
  EXPECT_EQ(KuvEffectIs(), 0);
  EXPECT_FALSE(kuv::TheSubsystems().transitionRunning());
}

TEST_P(ScreenTransitionTest, TheCaptureTakesPowerOfTwoSidesWithTheGpuDevicesFlag) {
  EXPECT_EQ(Core()->transition.width, 1280);
  EXPECT_EQ(Core()->transition.height, 720);
  if (!Gpu()) return;
  ops_->setPow(KuvGetCore(), 1);
  Frame();                                // the device makes its targets again
  ASSERT_EQ(KuvEffectEx(4, 0, 0, 0), 1);  // ends in the next frame, which sets the size
  Frame();
  EXPECT_EQ(Core()->transition.width, 2048);
  EXPECT_EQ(Core()->transition.height, 1024);
  ASSERT_NE(kuv::TransitionCapture(Core()->transition), nullptr) << "made again at the new size";
  const Frames f = Run(1);
  ExpectBlue(f.half, 640, 360, OverBlack(127), "half");
  ops_->setPow(KuvGetCore(), 0);
}

// The starts of the table of kinds, and what they leave running.
TEST_P(ScreenTransitionTest, StartsThatAreRefusedOrDoNothing) {
  EXPECT_EQ(KuvEffectEnableIs(), 1) << "on after start-up";
  EXPECT_EQ(KuvEffectEx(0, 500, 0, 1), 1);
  EXPECT_EQ(KuvEffectIs(), 0) << "kind 0 starts nothing";
  EXPECT_EQ(KuvEffectEx(100, 500, 0, 0), 0);
  EXPECT_EQ(KuvEffectIs(), 0);

  KuvEffectEnable(0);
  EXPECT_EQ(KuvEffectEnableIs(), 0);
  for (int kind : {1, 2, 3, 4, 5, 6, 10, 99, 100}) {
    EXPECT_EQ(KuvEffectEx(kind, 500, 0, 1), 1) << kind;
    EXPECT_EQ(KuvEffectIs(), 0) << kind;
  }
  KuvEffectEnable(1);

  ASSERT_EQ(KuvEffect(1, 500), 1);
  EXPECT_EQ(KuvEffectIs(), 1);
  EXPECT_EQ(KuvEffectEx(3, 500, 0, 0), 0) << "one runs already";
  EXPECT_EQ(Core()->transition.kind, 1) << "and it is left as it was";
}

TEST_P(ScreenTransitionTest, ATimeOfZeroEndsInTheFirstFrameForEveryKind) {
  WriteMask("Mask/Mask00.png", 64, 36, [](int, int) { return 0; });
  for (int kind : {1, 2, 3, 4, 5, 6, 9, 10}) {
    SCOPED_TRACE(kind);
    WhiteThenBlack();
    ASSERT_EQ(KuvEffectEx(kind, 0, 0, 0), 1);
    const Image first = FrameAndScreen();
    EXPECT_EQ(Core()->transition.callback, nullptr) << "done in its first frame";
    Step(16);
    EXPECT_EQ(KuvEffectIs(), 0);
    // The end state: the new scene, or white for the white-out and the mask's
    // soft edge at level 0 (mask 0: alpha 248).
    const int expected = kind == 5 ? OverBlack(255) : kind == 10 ? OverBlack(248) : 0;
    EXPECT_NEAR(Blue(first, 640, 360), expected, Tolerance());
  }
}

TEST_P(ScreenTransitionTest, WithItsParameterSetSpaceEndsACrossFadeInThatFrame) {
  WhiteThenBlack();
  ASSERT_EQ(KuvEffectEx(1, 1000, 1, 0), 1);
  Step(100);
  Core()->input.pushed.store(0x8);  // a key outside the three does nothing
  Image img = Step(100);
  EXPECT_GT(Blue(img, 640, 360), 100);
  EXPECT_NE(Core()->transition.callback, nullptr);
  Core()->input.pushed.store(0x800000);  // Space
  img = Step(16);
  Core()->input.pushed.store(0);
  EXPECT_EQ(Blue(img, 640, 360), 0) << "drawn at its end";
  EXPECT_EQ(Core()->transition.callback, nullptr);
  Step(16);
  EXPECT_EQ(KuvEffectIs(), 0);

  // Without the parameter Space changes nothing.
  WhiteThenBlack();
  ASSERT_EQ(KuvEffectEx(1, 1000, 0, 0), 1);
  Core()->input.pushed.store(0x800000);
  img = Step(100);
  Core()->input.pushed.store(0);
  EXPECT_GT(Blue(img, 640, 360), 100);
}

TEST_P(ScreenTransitionTest, MasksAreLookedForByNumberAndExtensionInOrder) {
  // Only a PNG of number 00: found. A BMP beside it wins (blue 255 there:
  // the left shows nothing of the old picture at level 127).
  WriteMask("Mask/Mask00.png", 64, 36, [](int, int) { return 0; });
  auto halfWay = [&](int kind) {
    WhiteThenBlack();
    EXPECT_EQ(KuvEffectEx(kind, 1000, 0, 0), 1);
    Frame();
    Image img = Step(500);
    Step(600);
    Step(16);
    EXPECT_EQ(KuvEffectIs(), 0);
    return Blue(img, 10, 10);
  };
  EXPECT_EQ(halfWay(10), OverBlack(255));
  std::vector<uint32_t> bmp(64 * 36, 0xFFFFFFFFu);
  std::string bytes;
  {
    // A 32-bit bottom-up BMP of blue 255.
    auto put32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
    };
    bytes = "BM";
    put32(54 + 64 * 36 * 4);
    put32(0);
    put32(54);
    put32(40);
    put32(64);
    put32(36);
    put32(1 | 32 << 16);
    put32(0);
    put32(64 * 36 * 4);
    for (int i = 0; i < 4; ++i) put32(0);
    for (uint32_t p : bmp) put32(p);
  }
  WriteFile("Mask/Mask00.bmp", bytes);
  EXPECT_EQ(halfWay(10), 0) << "the BMP before the PNG";

  // Kind 99 asks for number 89; a kind whose mask is missing ends at once.
  WriteMask("Mask/Mask89.png", 64, 36, [](int, int) { return 0; });
  EXPECT_EQ(halfWay(99), OverBlack(255));
  WhiteThenBlack();
  ASSERT_EQ(KuvEffectEx(11, 1000, 0, 0), 1);
  const Image first = FrameAndScreen();
  EXPECT_EQ(Core()->transition.callback, nullptr) << "no Mask01";
  EXPECT_EQ(Blue(first, 10, 10), 0) << "nothing drawn";
  Step(16);
  EXPECT_EQ(KuvEffectIs(), 0);

  // A file that opens but is no image ends it the same way.
  WriteFile("Mask/Mask02.tga", "not an image");
  WhiteThenBlack();
  ASSERT_EQ(KuvEffectEx(12, 1000, 0, 0), 1);
  Frame();
  EXPECT_EQ(Core()->transition.callback, nullptr);
}

TEST_P(ScreenTransitionTest, AMaskOfAnotherSizeIsScaledToTheCapture) {
  // 640 x 360: blue 0 on the left half, 255 on the right; read as 1280 x 720.
  WriteMask("Mask/Mask00.png", 640, 360, [](int x, int) { return x < 320 ? 0 : 255; });
  const Frames f = Run(10);
  ExpectBlue(f.half, 639, 700, OverBlack(255), "half");
  ExpectBlue(f.half, 640, 700, 0, "half");
  ExpectBlue(f.end, 10, 700, OverBlack(248), "end");
}

// A task behind the transition's wait task does not run until the end.
int g_later = 0;
void LaterTask(void*) { ++g_later; }
void StartsTheTransition(void*) {
  KuvEffectEx(1, 100, 0, 1);
  KuvTaskChangeNext([](void*) {});
}

TEST_P(ScreenTransitionTest, TheWaitTaskHoldsLaterTasksUntilTheEnd) {
  g_later = 0;
  WhiteThenBlack();
  // Each top-level task goes in front: the starter runs first, then "later".
  ASSERT_NE(KuvTaskCreate(LaterTask, nullptr, 4, nullptr, 2, kuv::RootTaskHandle(), "later"), 0u);
  ASSERT_NE(KuvTaskCreate(StartsTheTransition, nullptr, 4, nullptr, 2, kuv::RootTaskHandle(), "starter"), 0u);
  int walks = 0;
  while (g_later == 0 && walks < 20) {
    kuv::TaskFrameWalk();
    ++walks;
    if (g_later == 0) {
      EXPECT_TRUE(KuvEffectIs() || Core()->transition.waitTask == 0);
    }
    Step(50);
  }
  // Walk 1 starts it; its first render (50 ms on) is t = 0, the third is
  // t = 100 and done, the fourth ends it and frees the wait; walk 5 runs "later".
  EXPECT_EQ(g_later, 1);
  EXPECT_EQ(walks, 5);
  EXPECT_EQ(KuvEffectIs(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, ScreenTransitionTest, testing::Values(true, false), DeviceName);

// MaskAlpha is the compositor's ThresholdAlpha, for every level and mask value.
TEST(MaskAlpha, IsTheCompositorsThresholdAlpha) {
  std::vector<uint32_t> mask(256), a(256), b(256);
  for (int m = 0; m < 256; ++m) mask[static_cast<size_t>(m)] = 0xFF000000u | static_cast<uint32_t>(m);
  for (int level = 0; level < 256; ++level) {
    std::fill(a.begin(), a.end(), 0x00123456u);
    std::fill(b.begin(), b.end(), 0x00123456u);
    kuv::MaskAlpha(a.data(), mask.data(), 16, 16, static_cast<uint8_t>(level));
    comp::ThresholdAlpha(b.data(), mask.data(), 16, 16, static_cast<uint8_t>(level));
    ASSERT_EQ(a, b) << level;
  }
  // Level 0: (31 - m) x 8 below 31, then 0; the colour is kept.
  std::fill(a.begin(), a.end(), 0x00123456u);
  kuv::MaskAlpha(a.data(), mask.data(), 256, 1, 0);
  for (int m = 0; m < 256; ++m)
    EXPECT_EQ(a[static_cast<size_t>(m)], (m < 31 ? static_cast<uint32_t>((31 - m) * 8) << 24 : 0u) | 0x123456u) << m;
}

}  // namespace
