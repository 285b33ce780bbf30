// The window video headless: the picture read back from the window, the end
// and the skips handled through the window's events, the refusals and the
// video volume in the mix.
#include <SDL.h>
#include "kuv/render/gl/gl_api.h"

#include <algorithm>

#include "kuv/core/debug/debugger.h"
#include "kuv/core/debug/trace.h"
#include "kuv/core/input/input_state.h"
#include "kuv/core/subsystems.h"
#include "kuv/core/system_core.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/render/device.h"
#include "kuv/render/gl/gl_device.h"
#include "kuv/video/window_video.h"
#include "tests/kuv/video/video_fixture.h"
#include "tests/support/sdl_events.h"

namespace {

using video_test::FrameOf;
using video_test::VideoTest;

class WindowVideoTest : public VideoTest {
 protected:
  void TearDown() override {
    KuvEffectEnable(1);
    KuvSetVideoVolumeType(0);
    VideoTest::TearDown();
  }
  // One frame of ms: play, the input update, the video update, the window's
  // messages.
  void Frame(uint32_t ms = 40) {
    Play(kuv::VideoPlayer(), ms);
    kuv::InputUpdate();
    kuv::TheSubsystems().videoUpdate();
    Pump();
  }
  static void Pump() {
    while (kuv::PumpOne(0) == kuv::PumpResult::Dispatched) {
    }
  }
  static void Key(SDL_Scancode code, bool down) {
    kuv::display::Translate(::Key(SDL_GetWindowID(kuv::MainSdlWindow()), down, code));
  }
  // The window's pixel at its centre.
  static uint32_t Centre() {
    auto lock = kuv::display::LockWindowSurface();
    SDL_Surface* s = SDL_GetWindowSurface(kuv::MainSdlWindow());
    if (!s) return 0;
    return static_cast<const uint32_t*>(s->pixels)[static_cast<size_t>(s->h / 2) * (s->pitch / 4) + s->w / 2];
  }
  // Frames until the video is off, at most ms.
  uint32_t RunOut(uint32_t ms) {
    uint32_t t = 0;
    while (IsMovie() && t < ms) {
      Frame(20);
      t += 20;
    }
    return t;
  }
};

TEST_F(WindowVideoTest, ThePictureFillsTheWindowUntilTheEnd) {
  // The WMV's picture starts 46 ms after its sound (the sound encoder's
  // delay), one frame later on the clock.
  const struct {
    const char* name;
    int late;
  } movies[] = {{"tone.mpg", 0}, {"tone.wmv", 1}, {"mute.wmv", 0}};
  for (const auto& [name, late] : movies) {
    SCOPED_TRACE(name);
    kuv::TraceClear();
    ASSERT_EQ(KuvVideoPlay(name, 0), 1);
    EXPECT_EQ(IsMovie(), 1);
    EXPECT_EQ(kuv::RenderFrame(), 0);  // the frame render is skipped
    Frame(400);
    EXPECT_NEAR(FrameOf(Centre()), 10 - late, 1);
    EXPECT_EQ(Centre() & 0xFF, (Centre() >> 8) & 0xFF);  // grey
    Frame(600);
    EXPECT_NEAR(FrameOf(Centre()), 25 - late, 1);
    const uint32_t left = RunOut(1500);
    EXPECT_EQ(IsMovie(), 0);
    EXPECT_LE(left, 1200u);
    EXPECT_EQ(kuv::VideoPlayer(), nullptr);
    EXPECT_EQ(kuv::RenderFrame(), 1);  // frames render again
    const std::vector<std::string> lines = kuv::TraceLines(kuv::kDebuggerWindow);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "EC_COMPLETE: \n"), 1);
  }
}

struct SkipCase {
  const char* name;
  int mode;
  std::vector<SDL_Scancode> keys;
  bool skips;
};

TEST_F(WindowVideoTest, TheSkipKeysFollowTheSkipModeAndTheModeKeyNeverSkips) {
  const SkipCase cases[] = {
      {"Esc in mode 0", 0, {SDL_SCANCODE_ESCAPE}, true},
      {"Space in mode 0", 0, {SDL_SCANCODE_SPACE}, false},
      {"Enter in mode 0", 0, {SDL_SCANCODE_RETURN}, false},
      {"Space in mode 1", 1, {SDL_SCANCODE_SPACE}, true},
      {"Enter in mode 1", 1, {SDL_SCANCODE_RETURN}, true},
      {"Alt then Enter in mode 1", 1, {SDL_SCANCODE_LALT, SDL_SCANCODE_RETURN}, false},
  };
  KuvEffectEnable(0);  // a skip aborts at once
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(KuvVideoPlay("tone.mpg", c.mode), 1);
    Frame();
    for (SDL_Scancode k : c.keys) {
      Key(k, true);
      Frame();
    }
    for (SDL_Scancode k : c.keys) Key(k, false);
    Frame();
    EXPECT_EQ(IsMovie(), c.skips ? 0 : 1);
    if (IsMovie()) kuv::VideoStop(0);
  }
}

TEST_F(WindowVideoTest, WithTransitionsASkipFadesForASecondFirst) {
  ASSERT_EQ(KuvVideoPlay("tone.mpg", 0), 1);
  Frame(200);
  const uint32_t before = Centre() & 0xFF;
  Key(SDL_SCANCODE_ESCAPE, true);
  Frame();
  Key(SDL_SCANCODE_ESCAPE, false);
  EXPECT_EQ(kuv::VideoSkip().state, 2);
  Frame(460);
  EXPECT_EQ(IsMovie(), 1);
  // Halfway: half the grey of the frame the clock has reached (17), over black.
  const uint32_t half = Centre();
  EXPECT_NEAR(static_cast<double>(half & 0xFF), 17 * 4 * 255.0 / 219.0 * 0.54, 6.0);
  EXPECT_EQ(half & 0xFF, (half >> 16) & 0xFF);
  EXPECT_LT(half & 0xFF, before + 30);
  const uint32_t t = RunOut(800);
  EXPECT_EQ(IsMovie(), 0);
  EXPECT_GE(t, 500u);
}

// A read that fails ends the picture with an error event: the video is
// rebuilt at its position and plays on.
TEST_F(WindowVideoTest, AnErrorRestartsTheVideoWhereItWas) {
  video::test::FailReadsFrom(30000);  // about half the file
  ASSERT_EQ(KuvVideoPlay("tone.mpg", 0), 1);
  video::Player* first = kuv::VideoPlayer();
  // Frames without the window's messages until the error is posted.
  for (int i = 0; i < 60 && !first->Failed(); ++i) {
    Play(first, 40);
    kuv::TheSubsystems().videoUpdate();
  }
  ASSERT_TRUE(first->Failed());
  kuv::TheSubsystems().videoUpdate();
  video::test::FailReadsFrom(-1);
  const int before = FrameOf(Centre());
  Pump();
  EXPECT_EQ(IsMovie(), 1);
  ASSERT_NE(kuv::VideoPlayer(), nullptr);
  EXPECT_FALSE(kuv::VideoPlayer()->Failed());
  Frame(80);
  EXPECT_NEAR(FrameOf(Centre()), before + 2, 2);
  RunOut(2500);
  EXPECT_EQ(IsMovie(), 0);
}

TEST_F(WindowVideoTest, Refusals) {
  EXPECT_EQ(KuvVideoPlay("tone.avi", 0), 0);
  EXPECT_EQ(KuvVideoPlay("missing.mpg", 0), 0);
  EXPECT_EQ(KuvVideoPlay(nullptr, 0), 0);
  kuv::Core()->live.wmvFromFile = 0;
  EXPECT_EQ(KuvVideoPlay("tone.wmv", 0), 0);
  EXPECT_EQ(IsMovie(), 0);
  EXPECT_EQ(KuvSetVideoVolumeType(0), 0);
  EXPECT_EQ(KuvSetVideoVolumeType(2), 2);
  EXPECT_EQ(KuvSetVideoVolumeType(7), 1);  // low two bits: 3
}

TEST_F(WindowVideoTest, TheSkipStateIsSavedAndRestored) {
  ASSERT_EQ(KuvVideoPlay("tone.mpg", 0), 1);
  KuvVideoSaveState();
  Key(SDL_SCANCODE_ESCAPE, true);
  Frame();
  Key(SDL_SCANCODE_ESCAPE, false);
  EXPECT_EQ(kuv::VideoSkip().state, 2);
  KuvVideoRestoreState();
  EXPECT_EQ(kuv::VideoSkip().state, 1);
  kuv::VideoStop(0);
}

// Pause and resume around a mode change keep the position.
TEST_F(WindowVideoTest, PauseHoldsThePicture) {
  ASSERT_EQ(KuvVideoPlay("tone.mpg", 1), 1);
  Frame(400);
  kuv::TheSubsystems().videoPause();
  host::AdvanceTestClock(1000);
  Frame(0);
  kuv::TheSubsystems().videoResume();
  Frame(400);
  EXPECT_NEAR(FrameOf(Centre()), 20, 1);
  kuv::VideoStop(0);
}

struct VolumeCase {
  int type, m3, m0;
  double db;
};

TEST_F(WindowVideoTest, TheToneIsMixedAtTheVideoVolume) {
  const VolumeCase cases[] = {
      {0, 5000, 10000, -6.02}, {1, 10000, 2500, -12.04}, {2, 5000, 5000, -12.04}, {3, 10000, 5000, -6.02}};
  for (const VolumeCase& c : cases) {
    SCOPED_TRACE(c.type);
    KuvSoundSetVolume(c.m3, 3);
    KuvSoundSetVolume(c.m0, 0);
    KuvSetVideoVolumeType(c.type);
    ASSERT_EQ(KuvVideoPlay("tone.mpg", 0), 1);
    std::vector<int16_t> mix;
    Play(kuv::VideoPlayer(), 1000, &mix);
    EXPECT_NEAR(video_test::Db(video_test::Rms(mix, 44100) / video_test::kToneRms), c.db, 1.0);
    kuv::VideoStop(0);
  }
}

TEST(VideoEventNames, OneLinePerKnownCode) {
  EXPECT_EQ(kuv::VideoEventLine(0x01), "EC_COMPLETE: \n");
  EXPECT_EQ(kuv::VideoEventLine(0x301), "EC_UNBUILT: \n");
  EXPECT_EQ(kuv::VideoEventLine(0x7777), "");
}

// On the GPU device the picture is a quad in the window's framebuffer.
class GpuWindowVideoTest : public WindowVideoTest {
 protected:
  bool Gpu() const override { return true; }
  // The window's framebuffer at its centre, as presented.
  static uint32_t GlCentre() {
    uint32_t v = 0;
    KuvRenderLockEnter();
    auto* d = static_cast<kuv::GlDevice*>(kuv::CurrentDevice());
    if (kuv::GlBind(d)) {
      int w = 0, h = 0;
      SDL_GL_GetDrawableSize(d->window, &w, &h);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glReadPixels(w / 2, h / 2, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &v);
    }
    KuvRenderLockLeave();
    return v;
  }
};

TEST_F(GpuWindowVideoTest, ThePictureIsDrawnIntoTheWindow) {
  ASSERT_EQ(KuvVideoPlay("tone.mpg", 0), 1);
  Frame(400);
  EXPECT_NEAR(FrameOf(GlCentre()), 10, 1);
  kuv::VideoStop(0);
  EXPECT_EQ(IsMovie(), 0);
}

}  // namespace
