// The debug tools: the sprite status tool moves, turns and scales the
// sprite under the mouse while the game's tasks wait; the camera tool moves
// the GPU device's camera and puts it back at the end.
#include <gtest/gtest.h>

#include <cmath>

#include "host/clock.h"
#include "kuv/core/messages.h"
#include "kuv/core/system_core.h"
#include "kuv/core/task.h"
#include "kuv/core/window/window.h"
#include "kuv/debug/tools.h"
#include "kuv/dialog/dialog.h"
#include "tests/kuv/debug/debug_fixture.h"

namespace {

// Bit positions in the input words; the mouse buttons share the word with the keys, so Frame can
// pass both in one value.
constexpr uint32_t kKeyEsc = 1u << 0, kKeyShift = 1u << 4, kKeyLeft = 1u << 9, kKeyRight = 1u << 10;
constexpr uint32_t kMouseLeft = 1u << 23, kMouseRight = 1u << 24;

int g_gameFrames = 0;
void GameTask(void*) { ++g_gameFrames; }

class ToolTest : public DebugTest {
 protected:
  void SetUp() override {
    DebugTest::SetUp();
    StartDebug();
    list_ = KuvRenderInit();
    ASSERT_NE(list_, 0u);
    KuvRenderSetActive(list_);
    g_gameFrames = 0;
    ASSERT_NE(KuvTaskCreate(GameTask, nullptr, 4, nullptr, 1, 0, "Game"), 0u);
  }
  void TearDown() override {
    // Done here and not in the test, so that a failed assertion cannot leave a test's fake camera
    // behind.
    kuv::debug::SetSources(nullptr);
    KuvRenderSetActive(0);
    KuvRenderUninit(list_);
    DebugTest::TearDown();
  }
  // The window procedure's handling of the tool key's request.
  static void Toggle(int which) {
    // Posting changes nothing yet; PumpOne takes the message and handles it, so on return the tool
    // is open or closed. The same request does both.
    ASSERT_TRUE(kuv::PostToWindow(kuv::KUV_MSG_REQ_SIZE, static_cast<uintptr_t>(which), 0));
    kuv::PumpOne(0);
  }
  // One frame of tasks with these input words.
  static void Frame(uint32_t held, uint32_t pushed = 0, int wheel = 0) {
    // held is what is down during the frame, pushed what went down in it. With pushed left at 0 a
    // key counts as held on, which is how the tests repeat a step.
    kuv::InputWords& in = kuv::Core()->input;
    in.held.store(held);
    in.pushed.store(pushed);
    in.now.store(held);
    in.wheel.store(wheel);
    kuv::TaskFrameWalk();
  }
  // A visible sprite of opaque pixels (the tool picks by alpha).
  KuvHandle OpaqueSprite() {
    KuvHandle s = KuvSpriteCreate(list_, 100, 100, 100);
    EXPECT_NE(s, 0u);
    KuvSpritePaint(s, nullptr, 0xFF204060);
    KuvSpriteViewCtrl(s, 1);
    return s;
  }
  static SpriteInfo Info(KuvHandle s) {
    SpriteInfo info{};
    KuvSpriteGetInfo(s, &info);
    return info;
  }
  KuvHandle list_ = 0;
};

TEST_F(ToolTest, SpriteStatusMovesScalesAndLetsTheGameGoOnAtTheEnd) {
  KuvHandle sprite = OpaqueSprite();
  KuvSpriteSetPos(sprite, 50, 50, 0);
  KuvSpriteSetColor(sprite, 0xFF336699);
  Frame(0);
  EXPECT_EQ(g_gameFrames, 1);

  Toggle(kuv::debug::kToolSprite);
  ASSERT_EQ(kuv::debug::test::OpenTool(), kuv::debug::kToolSprite);
  ASSERT_NE(kuv::debug::test::ToolDialog(), nullptr);
  StartupParams live;
  KuvGetSystemParameters(&live);
  EXPECT_EQ(kuv::debug::test::ToolDialog()->GetGeometry().x, live.x + live.width + 40);
  kuv::Core()->input.mouseX.store(60);
  kuv::Core()->input.mouseY.store(70);
  Frame(kMouseLeft, kMouseLeft);  // a click selects the sprite under the mouse
  EXPECT_EQ(kuv::Core()->input.pushed.load(), 0u) << "the tool consumes the frame's keys";
  // One pixel per frame: 50 + 3 = 53. The step back with Shift held gives 52, so Shift does not
  // change the step size.
  for (int i = 0; i < 3; ++i) Frame(kKeyRight);
  EXPECT_FLOAT_EQ(Info(sprite).x, 53.0f);
  EXPECT_FLOAT_EQ(Info(sprite).y, 50.0f);
  Frame(kKeyShift | kKeyLeft);
  EXPECT_FLOAT_EQ(Info(sprite).x, 52.0f);
  Frame(0, 0, 1);  // a notch towards the user
  EXPECT_NEAR(Info(sprite).scaleX, 0.99f, 1e-6);
  EXPECT_NEAR(Info(sprite).scaleY, 0.99f, 1e-6);
  // The alpha byte is masked out, as it may differ while the sprite is selected; the full value is
  // compared after the close.
  EXPECT_EQ(Info(sprite).colour & 0x00FFFFFFu, 0x336699u);
  EXPECT_EQ(g_gameFrames, 1) << "the game waits while the tool is open";

  Frame(kKeyEsc, kKeyEsc);
  // Esc in a frame asks for the close; the dialog is gone after this pump.
  kuv::PumpOne(0);  // the window procedure closes it
  EXPECT_EQ(kuv::debug::test::OpenTool(), 0);
  EXPECT_EQ(kuv::debug::test::ToolDialog(), nullptr);
  EXPECT_EQ(Info(sprite).colour, 0xFF336699u) << "its own colour again";
  Frame(0);
  Frame(0);
  // The count stood at 1 while the tool was open, so at least one of the two frames has to add to
  // it; which one is left open.
  EXPECT_GE(g_gameFrames, 2) << "the game runs again";
}

TEST_F(ToolTest, SecondaryClickDeselectsAndTheSameKeyCloses) {
  KuvHandle sprite = OpaqueSprite();
  // A half-transparent colour shows that deselecting restores the stored value, alpha included,
  // and not an opaque default.
  KuvSpriteSetColor(sprite, 0x80FFFFFF);
  Toggle(kuv::debug::kToolSprite);
  // The sprite was given no position and lies at 0, 0, so this point is inside it and one step
  // right gives x = 1.
  kuv::Core()->input.mouseX.store(10);
  kuv::Core()->input.mouseY.store(10);
  Frame(kMouseLeft, kMouseLeft);
  Frame(kKeyRight);
  EXPECT_FLOAT_EQ(Info(sprite).x, 1.0f) << "selected";
  Frame(kMouseRight, kMouseRight);
  EXPECT_EQ(Info(sprite).colour, 0x80FFFFFFu);
  Frame(kKeyRight);
  EXPECT_FLOAT_EQ(Info(sprite).x, 1.0f) << "nothing selected";
  Toggle(kuv::debug::kToolSprite);
  EXPECT_EQ(kuv::debug::test::OpenTool(), 0);
}

struct Camera {
  float v[3][3];
};
// Shared by the two functions below, which act as the device: what the tool sets lands here, where
// the test reads it.
Camera g_camera;
bool GetCamera(float from[3], float at[3], float up[3]) {
  std::copy(g_camera.v[0], g_camera.v[0] + 3, from);
  std::copy(g_camera.v[1], g_camera.v[1] + 3, at);
  std::copy(g_camera.v[2], g_camera.v[2] + 3, up);
  return true;
}
bool SetCamera(const float from[3], const float at[3], const float up[3]) {
  std::copy(from, from + 3, g_camera.v[0]);
  std::copy(at, at + 3, g_camera.v[1]);
  std::copy(up, up + 3, g_camera.v[2]);
  return true;
}

TEST_F(ToolTest, CameraToolNeedsTheGpuDevicesCamera) {
  Toggle(kuv::debug::kToolCamera);
  EXPECT_EQ(kuv::debug::test::OpenTool(), 0) << "no device with a camera";
  EXPECT_EQ(kuv::debug::test::ToolDialog(), nullptr);

  g_camera = {{{0, 0, -1}, {0, 0, 0}, {0, 1, 0}}};
  kuv::debug::DebugSources sources = kuv::debug::Sources();
  sources.getCamera = GetCamera;
  sources.setCamera = SetCamera;
  kuv::debug::SetSources(&sources);
  Toggle(kuv::debug::kToolCamera);
  ASSERT_EQ(kuv::debug::test::OpenTool(), kuv::debug::kToolCamera);
  // Six steps of 1/600 move the position to x = 0.01. With Shift the step goes to the second
  // vector, the point looked at, instead.
  for (int i = 0; i < 6; ++i) Frame(kKeyRight);
  EXPECT_NEAR(g_camera.v[0][0], 6.0f / 600.0f, 1e-6);
  Frame(kKeyShift | kKeyLeft);
  EXPECT_NEAR(g_camera.v[1][0], -1.0f / 600.0f, 1e-6);
  kuv::debug::test::PressCameraReset(0);
  Frame(0);
  EXPECT_FLOAT_EQ(g_camera.v[0][0], 0.0f);
  EXPECT_NEAR(g_camera.v[1][0], -1.0f / 600.0f, 1e-6) << "only the position was reset";
  // Moves the position away again, so that both vectors differ from what the tool found and the
  // close has to put back both.
  Frame(kKeyLeft);
  Toggle(kuv::debug::kToolCamera);
  EXPECT_EQ(kuv::debug::test::OpenTool(), 0);
  EXPECT_FLOAT_EQ(g_camera.v[0][0], 0.0f);
  EXPECT_FLOAT_EQ(g_camera.v[1][0], 0.0f) << "the camera it found is back";
}

}  // namespace
