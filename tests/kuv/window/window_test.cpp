// The window procedure over SDL events, window modes, sizes and the sizing
// rule, in whole runs of the life cycle and on the UI thread alone.
#include <atomic>
#include <string>

#include "host/clock.h"
#include "kuv/core/messages.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/core/window/window.h"
#include "tests/kuv/window/window_fixture.h"
#include "host/msgbox.h"
#include "kuv/core/window/window_mode.h"

namespace {

constexpr uint32_t kPrimary = 1u << 23;

void PushFromGame(SDL_Event e) { SDL_PushEvent(&e); }

TEST_F(WindowTest, APostedClickReachesTheKeyWordsInTheNextFrame) {
  static std::atomic<uint32_t> pushed[5];
  static SDL_Event move, down, up;
  move = Motion(200, 100);
  down = Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 200, 100);
  up = Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 200, 100);
  for (auto& p : pushed) p = 0;
  int code = Run(Params(), [](int frame) {
    pushed[frame] = KuvInputGetKeyPush();
    if (frame == 1) {
      // Pressed and let go between two samples: only the posted event tells.
      PushFromGame(move);
      PushFromGame(down);
      PushFromGame(up);
      EXPECT_TRUE(WaitForGamePost());
    }
    if (frame == 4) KuvEnd();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(pushed[1] & kPrimary, 0u);
  EXPECT_EQ(pushed[2] & kPrimary, kPrimary);
  EXPECT_EQ(pushed[4] & kPrimary, 0u);
}

TEST_F(WindowTest, MaximiseAltEnterDoubleClicksAndTheWheelReachTheGameAsEvents) {
  struct Case {
    const char* name;
    SDL_Event event;
    uint32_t eventWord;
    int wheel;
    bool disableModeChange;
  };
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;  // towards the user
  SDL_Event wheelAway = wheel;
  wheelAway.wheel.y = 2;
  const Case cases[] = {
      {"maximise", {}, 8, 0, false},
      {"alt+enter", Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), 8, 0, false},
      {"double click", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10, 2), 1, 0, false},
      {"middle double click", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 10, 2), 4, 0, false},
      {"wheel towards the user", wheel, 0, 1, false},
      {"wheel away", wheelAway, 0, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static std::atomic<uint32_t> events[4];
    static std::atomic<int> wheels[4];
    static SDL_Event event;
    event = c.event;
    if (std::string(c.name) == "maximise") event = SDL_Event{};
    for (auto& e : events) e = 0;
    for (auto& w : wheels) w = 0;
    static bool maximise;
    maximise = std::string(c.name) == "maximise";
    int code = Run(Params(), [](int frame) {
      events[frame] = KuvInputGetKeyEx();
      wheels[frame] = KuvInputGetWheel();
      if (frame == 1) {
        SDL_Event e = event;
        if (maximise) e = WindowTest::WindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
        if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEWHEEL) PushFromGame(WindowTest::Motion(10, 10));
        PushFromGame(e);
        EXPECT_TRUE(WaitForGamePost());
      }
      if (frame == 3) KuvEnd();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(events[1], 0u);
    EXPECT_EQ(events[2], c.eventWord);
    EXPECT_EQ(wheels[2], c.wheel);
    EXPECT_EQ(events[3], 0u);  // one frame only
    EXPECT_EQ(wheels[3], 0);
    KuvUninit();
  }
}

TEST_F(WindowTest, AltEnterDoesNothingWhileModeChangesAreDisabled) {
  Start();
  KuvDisableChangeWindowMode(1);
  EXPECT_TRUE(Core().threads.gameQueue.Size() == 0);
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT));
  Core().threads.gameExists.store(true);  // as if the game thread ran
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT));
  EXPECT_EQ(Core().threads.gameQueue.Size(), 0u);
  KuvDisableChangeWindowMode(0);
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT));
  EXPECT_EQ(Core().threads.gameQueue.Size(), 1u);
  Core().threads.gameExists.store(false);
}

TEST_F(WindowTest, MaximiseBeforeTheGameThreadRunsAsksForFullScreen) {
  Start();
  Push(WindowEvent(SDL_WINDOWEVENT_MAXIMIZED));
  EXPECT_EQ(KuvCheckWindowMode(), 1);
}

TEST_F(WindowTest, CloseAsksTheQuestionUnlessModeChangesAreDisabled) {
  struct Case {
    int answer;
    int disabled;
    size_t questions;
  };
  const Case cases[] = {{host::kIdYes, 0, 1}, {0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "disabled " << c.disabled);
    AnswerBoxesWith(c.answer);
    KuvDisableChangeWindowMode(c.disabled);
    size_t before = Boxes().size();
    static std::atomic<int> frames;
    frames = 0;
    int code = Run(Params(), [](int frame) {
      frames = frame;
      if (frame == 2) {
        PushFromGame(WindowTest::WindowEvent(SDL_WINDOWEVENT_CLOSE));
      }
    });
    EXPECT_EQ(code, 0);
    EXPECT_LT(frames, 1000);  // ended by the close, not by the fixture's limit
    std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size() - before, c.questions);
    if (c.questions) {
      EXPECT_EQ(boxes.back().text, "本当に終了しますか？");
      EXPECT_EQ(boxes.back().caption, "Title");
    }
    KuvUninit();
    KuvDisableChangeWindowMode(0);
  }
}

TEST_F(WindowTest, SizeRequestsKeepTheVirtualAspect) {
  static std::atomic<int> results[3];
  static std::atomic<int> w[4], h[4];
  int code = Run(Params(640, 360), [](int frame) {
    int a = 0, b = 0;
    KuvGetWindowSize(&a, &b);
    w[frame] = a;
    h[frame] = b;
    if (frame == 1) {
      results[0] = KuvChangeWindowSize(1280, 600);
      results[1] = KuvChangeWindowSize(0, 600);  // refused
      results[2] = KuvChangeWindowSize(800, 0);
    }
    if (frame == 3) KuvEnd();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(results[0], 1);
  EXPECT_EQ(results[1], 0);
  EXPECT_EQ(results[2], 0);
  EXPECT_EQ(w[1], 640);
  EXPECT_EQ(h[1], 360);
  EXPECT_EQ(w[2], 1280);
  EXPECT_EQ(h[2], 720);  // the height follows the width
  int sw = 0, sh = 0;
  SDL_GetWindowSize(kuv::MainSdlWindow(), &sw, &sh);
  EXPECT_EQ(sw, 1280);
  EXPECT_EQ(sh, 720);
  StartupParams live;
  KuvGetSystemParameters(&live);
  EXPECT_EQ(live.width, 1280);
  EXPECT_EQ(live.height, 720);
  EXPECT_EQ(KuvChangeWindowSize(1280, 720), 0);  // no longer running
}

TEST_F(WindowTest, FullScreenIsABorderlessWindowOverTheMonitorAndReturnsToTheSameClientArea) {
  static std::atomic<int> mode[5], w[5], h[5], requested;
  static std::atomic<int> sdlW[5], sdlH[5], x[5], y[5];
  int code = Run(Params(), [](int frame) {
    mode[frame] = KuvCheckWindowMode();
    int a = 0, b = 0;
    KuvGetWindowSize(&a, &b);
    w[frame] = a;
    h[frame] = b;
    KuvWindowGetPos(&a, &b);
    x[frame] = a;
    y[frame] = b;
    SDL_GetWindowSize(kuv::MainSdlWindow(), &a, &b);
    sdlW[frame] = a;
    sdlH[frame] = b;
    if (frame == 1) requested = KuvWindowChangeMode(1);
    if (frame == 2) KuvWindowChangeMode(1);  // already: nothing
    if (frame == 3) KuvWindowChangeMode(0);
    if (frame == 4) KuvEnd();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(requested, 1);
  EXPECT_EQ(mode[1], 0);
  EXPECT_EQ(mode[2], 1);
  EXPECT_EQ(sdlW[2], 1920);  // the stand-in desktop of the headless display
  EXPECT_EQ(sdlH[2], 1080);
  EXPECT_EQ(w[2], 1920);     // the aspect rectangle's size
  EXPECT_EQ(mode[4], 0);
  EXPECT_EQ(sdlW[4], 1280);
  EXPECT_EQ(sdlH[4], 720);
  EXPECT_EQ(w[4], 1280);
  EXPECT_EQ(x[4], 100);
  EXPECT_EQ(y[4], 50);
  EXPECT_EQ(KuvWindowChangeMode(1), 0);  // before running (again): nothing
}

TEST_F(WindowTest, AFrameDragKeepsTheAspectAndAsksForTheSizeWhenItEnds) {
  host::SetTestClock(1000);
  Start();
  Push(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 700));
  Push(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1100, 700));
  EXPECT_EQ(Core().sizing.load(), 1);
  EXPECT_EQ(Core().live.width, 1280);  // nothing taken while dragging
  host::SetTestClock(1300);
  Pump();
  EXPECT_EQ(Core().sizing.load(), 0);
  // 16:9 with the right edge ahead of the height: the height stays.
  EXPECT_EQ(Core().live.width, 1244);
  EXPECT_EQ(Core().live.height, 700);
  int w = 0, h = 0;
  SDL_GetWindowSize(kuv::MainSdlWindow(), &w, &h);
  EXPECT_EQ(w, 1244);
  EXPECT_EQ(h, 700);
}

TEST_F(WindowTest, SizingRuleFollowsTheDraggedEdge) {
  Start();  // 1280 x 720 virtual, no frame on this display
  struct Case {
    uint32_t edge;
    int32_t in[4], out[4];
  };
  const Case cases[] = {
      {kuv::kWmszRight, {0, 0, 1601, 700}, {0, 0, 1601, 900}},
      {kuv::kWmszLeft, {100, 0, 740, 100}, {100, 0, 740, 360}},
      {kuv::kWmszBottom, {0, 0, 100, 360}, {0, 0, 640, 360}},
      {kuv::kWmszTopLeft, {0, 0, 1601, 720}, {0, -180, 1601, 720}},      // wider than 16:9: top moves
      {kuv::kWmszTopLeft, {0, 0, 1280, 900}, {-320, 0, 1280, 900}},      // taller: left moves
      {kuv::kWmszBottomRight, {0, 0, 1280, 720}, {0, 0, 1280, 720}},     // exact: nothing
      {kuv::kWmszBottomRight, {0, 0, 1000, 720}, {0, 0, 1280, 720}},
      {kuv::kWmszBottomLeft, {0, 0, 1280, 900}, {-320, 0, 1280, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "edge " << c.edge << " " << c.in[2] << "x" << c.in[3]);
    int32_t r[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    kuv::SizingRule(Core(), c.edge, r);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], c.out[i]) << i;
    EXPECT_EQ(Core().sizing.load(), 1);
    Core().sizing.store(0);
  }
}

TEST_F(WindowTest, DesktopRectAndPositionQueries) {
  KuvSetDesktopRect(1, 1280, 720);
  int c[2] = {-1, -1};
  EXPECT_EQ(KuvWindowGetPosCenter(c, 1280, 720), 1);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(KuvWindowGetPosCenter(c, 1281, 721), 1);
  EXPECT_EQ(c[0], -1);  // arithmetic shift
  EXPECT_EQ(KuvWindowGetPosCenter(nullptr, 1, 1), 0);
  KuvRect r;
  EXPECT_EQ(KuvGetDesktopRect(&r), 1);
  EXPECT_EQ(r.right, 1280);
  EXPECT_EQ(KuvIsDesktopRectFix(), 1);
  KuvSetDesktopRect(0, 0, 0);
  EXPECT_EQ(KuvGetDesktopRect(&r), 1);
  EXPECT_EQ(r.right, 1920);
  EXPECT_EQ(r.bottom, 1080);

  Start();
  int w = 0, h = 0;
  EXPECT_EQ(GetMinWindowSize(&w, &h), 180);
  EXPECT_EQ(w, 320);  // a quarter of the virtual screen, no frame here
  EXPECT_EQ(KuvGetWindowSize(nullptr, nullptr), 0);
  EXPECT_EQ(KuvWindowSetPos(300, 200), 1);
  int x = 0, y = 0;
  SDL_GetWindowPosition(kuv::MainSdlWindow(), &x, &y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
  EXPECT_EQ(KuvWindowGetPos(&x, &y), 1);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(Core().input.originX.load(), 300);  // the client origin moved with it
}

TEST_F(WindowTest, MinimisingAndRestoringTrackTheFlag) {
  Start();
  Push(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
  EXPECT_EQ(IsActive(), 0);
  EXPECT_EQ(Core().live.width, 1280);  // a minimised window keeps its size
  Push(WindowEvent(SDL_WINDOWEVENT_RESTORED));
  EXPECT_EQ(IsActive(), 1);
  Push(WindowEvent(SDL_WINDOWEVENT_MOVED, 400, 300));
  EXPECT_EQ(Core().live.x, 400);
  EXPECT_EQ(Core().input.originY.load(), 300);
}

}  // namespace
