// The input update frame by frame over keys, buttons and the cursor that
// SDL events set, the pad over a virtual joystick, touch and the cursor.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/clock.h"
#include "kuv/core/input/input_state.h"
#include "kuv/core/messages.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/core/debug/trace.h"
#include "kuv/core/window/window.h"
#include "tests/kuv/window/window_fixture.h"

namespace {

constexpr uint32_t kEsc = 1u << 0, kSpace = 1u << 1, kCtrl = 1u << 3, kF1 = 1u << 11, kPrimary = 1u << 23;
constexpr uint32_t kY = 1u << 26;

struct Words {
  uint32_t pushed, held, released, repeat;
};

Words Read() {
  return {KuvInputGetKeyPush(), KuvInputGetKeyOn(), KuvInputGetKeyPull(), KuvInputGetKeyOnEx()};
}

using InputTest = WindowTest;

TEST_F(InputTest, KeyWordsFollowTheFramesAndRepeatAfterHalfASecond) {
  Start();
  struct Step {
    uint32_t ms;
    const char* action;  // "+space", "-space", "+y", "" (nothing)
    Words expect;
  };
  // Frames 16 ms apart; Space held from 1000 ms, Y pressed at 1600 ms.
  const Step steps[] = {
      {1000, "+space", {kSpace, 0, 0, 0}},       // pushed in its frame, not yet held
      {1016, "", {0, kSpace, 0, 0}},             // held from the next frame on
      {1496, "", {0, kSpace, 0, 0}},             // 496 ms: no repeat yet
      {1500, "", {0, kSpace, 0, 0}},             // exactly 500 ms: still none
      {1501, "", {0, kSpace, 0, kSpace}},        // more than 500 ms: repeat
      {1517, "", {0, kSpace, 0, kSpace}},        // and in every frame after
      {1600, "+y", {kY, kSpace, 0, 0}},          // another key restarts the delay
      {1616, "", {0, kSpace | kY, 0, 0}},
      {2101, "", {0, kSpace | kY, 0, kY}},       // the new key repeats, not Space
      {2117, "-space", {0, kY, kSpace, kY}},     // released in the frame it is let go
      {2133, "-y", {0, 0, kY, 0}},
      {2149, "", {0, 0, 0, 0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.ms << " ms " << s.action);
    std::string a = s.action;
    if (a == "+space") Push(Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE));
    if (a == "-space") Push(Key(SDL_KEYUP, SDL_SCANCODE_SPACE, SDLK_SPACE));
    if (a == "+y") Push(Key(SDL_KEYDOWN, SDL_SCANCODE_Y, SDLK_y));
    if (a == "-y") Push(Key(SDL_KEYUP, SDL_SCANCODE_Y, SDLK_y));
    InputFrame(s.ms);
    Words w = Read();
    EXPECT_EQ(w.pushed, s.expect.pushed);
    EXPECT_EQ(w.held, s.expect.held);
    EXPECT_EQ(w.released, s.expect.released);
    EXPECT_EQ(w.repeat, s.expect.repeat);
  }
}

TEST_F(InputTest, KeysOfTheKeyWordComeFromTheirSdlKeys) {
  Start();
  struct Case {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint32_t bit;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kEsc},      {SDL_SCANCODE_RETURN, SDLK_RETURN, 1u << 2},
      {SDL_SCANCODE_RCTRL, SDLK_RCTRL, kCtrl},       {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 1u << 4},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 1u << 10},    {SDL_SCANCODE_F1, SDLK_F1, kF1},
      {SDL_SCANCODE_F12, SDLK_F12, 1u << 22},        {SDL_SCANCODE_C, SDLK_c, 1u << 30},
      {SDL_SCANCODE_A, SDLK_a, 0},  // not a key of the word
  };
  Push(Motion(10, 10));  // C shares bit 30 with touch: kept only inside the window
  uint32_t t = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    Push(Key(SDL_KEYDOWN, c.scancode, c.sym));
    InputFrame(t += 16);
    EXPECT_EQ(KuvInputGetKeyPush(), c.bit);
    Push(Key(SDL_KEYUP, c.scancode, c.sym));
    InputFrame(t += 16);
  }
  // Both Ctrl keys down, one let go: Ctrl is still held.
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL));
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL));
  Push(Key(SDL_KEYUP, SDL_SCANCODE_LCTRL, SDLK_LCTRL));
  InputFrame(t += 16);
  InputFrame(t += 16);
  EXPECT_EQ(KuvInputGetKeyOn(), kCtrl);
}

TEST_F(InputTest, MouseIsScaledToTheVirtualScreenAndOutsideClicksAreDropped) {
  Start(Params(640, 360));  // 1280 x 720 virtual screen
  struct Case {
    int32_t x, y;          // client point
    int32_t vx, vy;        // virtual point
    bool inside;           // a click there counts
  };
  const Case cases[] = {
      {320, 180, 640, 360, true}, {0, 0, 0, 0, true},           {639, 359, 1278, 718, true},
      {640, 360, -1, -1, true},   // the far edges belong to the client area, but are off the virtual screen
      {-5, 100, -10, 200, false}, {700, 100, -1, 200, false},   {100, -400, 200, -1, false},
  };
  uint32_t t = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "client " << c.x << "," << c.y);
    Push(Motion(c.x, c.y));
    kuv::InputMergeEvent(Core(), 0x00800000, 0);  // a click the window posted
    kuv::InputMergeEvent(Core(), 16, 1);          // and a wheel notch
    InputFrame(t += 16);
    EXPECT_EQ(KuvInputGetMouseX(), c.vx);
    EXPECT_EQ(KuvInputGetMouseY(), c.vy);
    EXPECT_EQ(KuvInputGetKeyPush() & kPrimary, c.inside ? kPrimary : 0u);
    EXPECT_EQ(KuvInputGetWheel(), c.inside ? 1 : 0);
    Core().input.wheel.store(0);
    // The merged press is read back from the pushed word once more (held),
    // then let go.
    InputFrame(t += 16);
    InputFrame(t += 16);
  }
  // Movement since the previous frame, 0 once outside.
  Push(Motion(100, 100));
  InputFrame(t += 16);
  Push(Motion(110, 95));
  InputFrame(t += 16);
  EXPECT_EQ(KuvInputGetMouseMoveX(), 20);
  EXPECT_EQ(KuvInputGetMouseMoveY(), -10);
  Push(Motion(900, 95));
  InputFrame(t += 16);
  EXPECT_EQ(KuvInputGetMouseMoveX(), 0);
}

TEST_F(InputTest, AButtonHeldAcrossFramesAndAnInactiveWindowClearTheWords) {
  Start();
  Push(Motion(10, 10));
  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10));
  InputFrame(1000);
  EXPECT_EQ(KuvInputGetKeyPush(), 1u << 24);
  InputFrame(1016);
  EXPECT_EQ(KuvInputGetKeyOn(), 1u << 24);
  // Deactivation clears the words at once, and the update keeps them clear.
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_EQ(IsActive(), 0);
  EXPECT_EQ(KuvInputGetKeyOn(), 0u);
  InputFrame(1032);
  EXPECT_EQ(KuvInputGetKeyOn(), 0u);
  EXPECT_EQ(KuvInputGetMouseX(), -1);
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_EQ(IsActive(), 1);
  InputFrame(1048);
  EXPECT_EQ(KuvInputGetKeyOn(), 1u << 24);
}

TEST_F(InputTest, CancelMasksHoldInEveryLaterFrameUntilChanged) {
  Start();
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
  InputFrame(1000);
  ASSERT_EQ(KuvInputGetKeyPush(), kEsc);
  Core().input.event.store(1 | 8);
  Core().input.wheel.store(-1);
  KuvInputKeyCancel(kEsc, 8 | 0x10);
  EXPECT_EQ(KuvInputGetKeyPush(), 0u);  // at once
  EXPECT_EQ(KuvInputGetKeyEx(), 1u);
  EXPECT_EQ(KuvInputGetWheel(), 0);
  for (uint32_t t = 1016; t < 1700; t += 16) {
    InputFrame(t);
    EXPECT_EQ(KuvInputGetKeyOn() | KuvInputGetKeyOnEx() | KuvInputGetKeyPush(), 0u) << t;
  }
  KuvInputKeyCancel(0, 0);
  InputFrame(1716);
  EXPECT_EQ(KuvInputGetKeyOn(), kEsc);
  EXPECT_EQ(KuvInputGetKeyOnEx(), kEsc);  // the repeat kept counting under the mask
}

TEST_F(InputTest, VirtualJoystickGivesThePadWords) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 14, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  Start();  // opens the first pad there is
  SDL_Joystick* j = SDL_JoystickOpen(index);
  ASSERT_NE(j, nullptr);
  struct Step {
    std::vector<int> buttons;  // pressed, 0-based
    int16_t x, y;
    uint32_t held, pushed, released;
  };
  const Step steps[] = {
      {{0}, -32768, 0, 0, 0x10 | 4, 0},                   // button 1 and left
      {{0, 11}, -32768, 32767, 0x10 | 4, 0x8000 | 2, 0},  // button 12 and down join
      {{12, 13}, -20000, 20000, 0, 0, 0x10 | 4 | 0x8000 | 2},  // beyond 12 and inside +-800: nothing
      {{}, 32767, -32768, 0, 8 | 1, 0},                   // right and up
  };
  uint32_t t = 1000;
  for (const Step& s : steps) {
    for (int b = 0; b < 14; ++b) {
      bool down = false;
      for (int p : s.buttons) down |= p == b;
      SDL_JoystickSetVirtualButton(j, b, down ? 1 : 0);
    }
    SDL_JoystickSetVirtualAxis(j, 0, s.x);
    SDL_JoystickSetVirtualAxis(j, 1, s.y);
    SDL_JoystickUpdate();
    InputFrame(t += 16);
    EXPECT_EQ(KuvInputGetJoyOn(), s.held);
    EXPECT_EQ(KuvInputGetJoyPush(), s.pushed);
    EXPECT_EQ(KuvInputGetJoyPull(), s.released);
  }
  EXPECT_EQ(KuvInputGetJoyOnEx(), 0u);
  EXPECT_EQ(KuvDxInputInit(0, 0, nullptr), 0);  // already set up
  SDL_JoystickClose(j);
  KuvUninit();
  SDL_JoystickDetachVirtual(index);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

TEST_F(InputTest, TouchSetsTheFlagsAndAPenSecondaryPressReadsAsEsc) {
  kuv::test::ForceTouchSupport(true);
  Start(Params(640, 360));
  EXPECT_EQ(KuvIsTouch(), 1);
  KuvTouchEnable(1);
  kuv::TraceClear();
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.windowID = SDL_GetWindowID(kuv::MainSdlWindow());
  f.tfinger.fingerId = 7;
  f.tfinger.x = 0.5f;
  f.tfinger.y = 0.25f;
  Push(f);
  EXPECT_EQ(Core().input.touchFlags.load(), 1u | 4u);
  EXPECT_EQ(Core().input.touchX.load(), 100 + 320);
  EXPECT_EQ(Core().input.touchY.load(), 50 + 90);
  std::vector<std::string> lines = kuv::TraceLines(-2);
  EXPECT_EQ(lines, (std::vector<std::string>{"TOUCH x=420 y=140\n", "TOUCHEVENTF_DOWN_0\n"}));
  InputFrame(1000);  // the first contact reads as the primary button and bit 30
  EXPECT_EQ(KuvInputGetKeyPush(), 0x40800000u);
  EXPECT_EQ(KuvInputGetMouseX(), 640);
  f.type = SDL_FINGERUP;
  Push(f);
  EXPECT_EQ(Core().input.touchFlags.load(), 0u);

  // Touch mode on: touches arrive as mouse messages with the signature.
  EXPECT_EQ(KuvTouchMode(1), 1);
  EXPECT_EQ(KuvIsTouch(), 0);
  f.type = SDL_FINGERDOWN;
  Push(f);
  EXPECT_EQ(Core().input.touchFlags.load(), 0u);
  SDL_Event b = Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10);
  b.button.which = SDL_TOUCH_MOUSEID;
  Push(b);
  EXPECT_EQ(Core().input.touchFlags.load(), 8u);
  InputFrame(1016);
  EXPECT_EQ(KuvInputGetKeyPush() & kEsc, kEsc);
  EXPECT_EQ(Core().input.touchFlags.load(), 0u);
  b.button.which = 0;  // a real mouse's secondary press is dropped while touch input is on
  Push(b);
  EXPECT_EQ(Core().input.touchFlags.load(), 0u);
  EXPECT_EQ(KuvTouchMode(0), 1);
  EXPECT_EQ(KuvIsTouch(), 1);  // touch messages again
}

TEST_F(InputTest, GestureBlockKeepsItsFirstWordOnly) {
  Start();
  KuvSetGesture(0x1234);
  GestureInfo g;
  std::memset(&g, 0xAB, sizeof g);
  KuvGetGesture(&g);
  EXPECT_EQ(g.words[0], 0x1234);
  for (int i = 1; i < 12; ++i) EXPECT_EQ(g.words[i], 0);
  EXPECT_EQ(KuvGestureCheck(), 0);
  EXPECT_EQ(KuvTouchMode(1), 0);  // no touch support here
}

// A 32-bit TGA of w x h whose bottom row is red and the rest blue.
std::string Tga(int w, int h, size_t cutPixels = 0) {
  std::string d(18, '\0');
  d[2] = 2;
  d[12] = static_cast<char>(w);
  d[14] = static_cast<char>(h);
  d[16] = 32;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d += y == 0 ? std::string("\0\0\xFF\xFF", 4) : std::string("\xFF\0\0\xFF", 4);
  d.resize(d.size() - cutPixels * 4);
  return d;
}

TEST_F(InputTest, CursorFromATgaFileIsCheckedAgainstTheFileSize) {
  Start();
  std::string folder = testing::TempDir();
  struct Case {
    const char* name;
    std::string data;  // empty: no file
    int result;
  };
  const Case cases[] = {
      {"cursor_ok.tga", Tga(4, 3), 1},
      {"cursor_short.tga", Tga(4, 3, 1), 0},  // one pixel missing
      {"cursor_header.tga", std::string(10, '\0'), 0},
      {"cursor_empty.tga", Tga(0, 3), 0},
      {"cursor_missing.tga", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder + c.name;
    std::remove(path.c_str());
    if (!c.data.empty()) std::ofstream(path, std::ios::binary) << c.data;
    EXPECT_EQ(KuvSetCursor(path.c_str(), 0, 1, 2), c.result);
    // The own cursor is the current one, or the previous one is gone all the same.
    EXPECT_EQ(kuv::OwnCursorImage() != nullptr, c.result == 1);
  }
  ASSERT_EQ(KuvSetCursor((folder + "cursor_ok.tga").c_str(), 0, 0, 0), 1);
  int width = 0;
  const std::vector<uint32_t>* image = kuv::OwnCursorImage(&width);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->size(), 12u);
  EXPECT_EQ(width, 4);
  EXPECT_EQ((*image)[0], 0xFF0000FFu);   // the file's top row, blue
  EXPECT_EQ((*image)[11], 0xFFFF0000u);  // its bottom row (stored first), red
  KuvReleaseCursor();
  EXPECT_EQ(kuv::OwnCursorImage(), nullptr);
  ASSERT_EQ(KuvSetCursor((folder + "cursor_ok.tga").c_str(), 0, 0, 0), 1);
  EXPECT_EQ(KuvSetCursor(reinterpret_cast<const char*>(uintptr_t{32649}), 1, 0, 0), 1);  // the hand
  EXPECT_NE(kuv::OwnCursorImage(), nullptr);  // a system cursor does not destroy the own one
}

TEST_F(InputTest, CursorHidesAfterTheAutoHideTimeAndShowsOnAMove) {
  Start();
  host::SetTestClock(1000);
  KuvCursorSetAutoHideTime(300);
  Push(Motion(50, 50));
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  host::SetTestClock(1299);
  Pump();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  host::SetTestClock(1300);
  Pump();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  Push(Motion(51, 50));
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  // Outside the client area the timer leaves the cursor alone.
  Push(Motion(-20, 50));
  host::SetTestClock(2000);
  Pump();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  kuv::PostToWindow(kuv::KUV_MSG_SHOW_CURSOR, 0, 0);
  Pump();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  kuv::PostToWindow(kuv::KUV_MSG_SHOW_CURSOR, 1, 0);
  Pump();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

}  // namespace
