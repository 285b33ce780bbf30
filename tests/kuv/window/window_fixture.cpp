/*
 * Puts the library into a known state around each window test and gives the test two ways to drive
 * it. With Params and Start no task is created, so the test itself pushes SDL events and runs
 * input updates at clock times it picks. With Run, the start callback creates a frame task that
 * passes its frame number to the test's function while KuvRun runs. Message boxes are answered by
 * a hook and recorded under a mutex.
 */
#include "tests/kuv/window/window_fixture.h"

#include "host/clock.h"
#include "kuv/core/input/input_state.h"
#include "host/msgbox.h"
#include "kuv/core/window/sdl_display.h"
#include "host/sjis.h"
#include "kuv/core/subsystems.h"
#include "kuv/core/test_seams.h"
#include "kuv/core/window/window.h"

namespace {
// Not locked, so Run sets it before KuvInit can start the frame task, and TearDown clears it after
// KuvUninit.
std::function<void(int)> g_onFrame;
std::atomic<int> g_frame{0};
void MainFrame(void*) {
  // The first frame may come before KuvRun has marked the system running,
  // and requests made before that are refused.
  for (int i = 0; i < 2000 && !kuv::Core()->running.load(); ++i) host::SleepMs(1);
  int n = ++g_frame;
  if (g_onFrame) g_onFrame(n);
  if (n >= 1000) KuvEnd();  // a test that lost its way still ends
}
int StartMain() { return KuvTaskCreate(MainFrame, nullptr, 16, nullptr, 1, 0, "StartFunc") ? 1 : 0; }
int StartNothing() { return 1; }
}  // namespace

void WindowTest::SetUp() {
  kuv::test::ResetSeams();
  kuv::TheSubsystems() = kuv::DefaultSubsystems();
  KuvDisableChangeWindowMode(0);
  KuvSetDesktopRect(0, 0, 0);
  // The hook holds this, so TearDown has to remove it before the fixture goes away. An answer_ of
  // 0 means the default answer for the box's style.
  host::SetMessageBoxHook([this](const host::MessageBoxRequest& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    boxes_.push_back({host::SjisToUtf8(r.text), host::SjisToUtf8(r.caption)});
    return answer_ ? answer_ : host::DefaultAnswer(r.style);
  });
  kuv::test::SetPacingSleep([](uint32_t) { host::SleepMs(1); });
}

void WindowTest::TearDown() {
  // Comes first, while the message box hook and the frame function are still in place for anything
  // the shutdown sets off.
  KuvUninit();
  host::SetMessageBoxHook(nullptr);
  host::ClearTestClock();
  kuv::test::ResetSeams();
  kuv::test::ForceTouchSupport(false);
  kuv::TheSubsystems() = kuv::DefaultSubsystems();
  KuvDisableChangeWindowMode(0);
  g_onFrame = nullptr;
}

StartupParams WindowTest::Params(int width, int height) {
  StartupParams p;
  KuvDefaultCreate(&p);
  p.startCallback = StartNothing;
  p.title = "Title";
  p.x = 100;
  p.y = 50;
  p.width = width;
  p.height = height;
  return p;
}

void WindowTest::Start(StartupParams p) { ASSERT_EQ(KuvInit(&p), 1); }

void WindowTest::Pump() {
  while (kuv::PumpOne(0) != kuv::PumpResult::Nothing) {
  }
}

void WindowTest::Push(SDL_Event e) {
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  Pump();
}

SDL_Event WindowTest::WindowEvent(uint8_t event, int32_t data1, int32_t data2) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(kuv::MainSdlWindow());
  e.window.event = event;
  e.window.data1 = data1;
  e.window.data2 = data2;
  return e;
}

SDL_Event WindowTest::Key(uint32_t type, SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event WindowTest::Motion(int32_t x, int32_t y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event WindowTest::Button(uint32_t type, uint8_t button, int32_t x, int32_t y, uint8_t clicks) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// Sets the clock and the stored frame time together so both agree during the update. It pumps no
// events, so input for the frame has to be pushed beforehand.
void WindowTest::InputFrame(uint32_t ms) {
  host::SetTestClock(ms);
  Core().frameTime.store(ms);
  kuv::InputUpdate();
}

int WindowTest::Run(StartupParams p, std::function<void(int)> onFrame) {
  g_onFrame = std::move(onFrame);
  g_frame = 0;
  p.startCallback = StartMain;
  EXPECT_EQ(KuvInit(&p), 1);
  return KuvRun();
}

// Looks at the queue about once a millisecond, up to 2000 times, and leaves the post in it.
bool WindowTest::WaitForGamePost() {
  for (int i = 0; i < 2000; ++i) {
    if (kuv::Core()->threads.gameQueue.Size() > 0) return true;
    host::SleepMs(1);
  }
  return false;
}

// Returns a copy made under the lock, so the caller can read it while the hook adds more.
std::vector<Box> WindowTest::Boxes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_;
}
