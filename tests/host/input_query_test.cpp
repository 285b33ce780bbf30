// Key state by virtual-key code through an injected key table, the pad codes
// through an SDL virtual game controller, and the stand-in monitor.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdlib>

#include "host/display_query.h"
#include "host/input_query.h"

namespace {

// The tests replace what the host would ask of the machine with values they set themselves: the
// key table and button mask go in through SetKeyStateSource, the time through SetPadClock, and a
// virtual joystick acts as the controller. The values are file-wide because the host is given
// plain functions, which cannot capture a test's locals. The tests that install a source set it
// back to null afterwards, so none stays in place for the next test.
uint8_t g_keys[SDL_NUM_SCANCODES];
uint32_t g_buttons = 0;
const uint8_t* Keys(int* count) {
  *count = SDL_NUM_SCANCODES;
  return g_keys;
}
uint32_t Buttons() { return g_buttons; }

// Time moves only where a test adds to it, so the 2000 ms pause costs no real waiting.
uint64_t g_nowNs = 0;
uint64_t PadClock() { return g_nowNs; }

TEST(InputQuery, VirtualKeysReadTheInjectedKeyState) {
  std::fill(std::begin(g_keys), std::end(g_keys), 0);
  host::SetKeyStateSource(Keys, Buttons);
  EXPECT_FALSE(host::AsyncKeyDown(0x41));
  g_keys[SDL_SCANCODE_A] = 1;
  g_keys[SDL_SCANCODE_RCTRL] = 1;
  g_keys[SDL_SCANCODE_F12] = 1;
  g_keys[SDL_SCANCODE_KP_0] = 1;
  g_buttons = SDL_BUTTON_RMASK;
  struct Case {
    int vk;
    bool down;
  };
  // 0x11 is Control on either side, so the right key alone sets it along with 0xA3, but not the
  // left key's 0xA2. The mouse codes 0x01 and 0x02 follow the button mask, not the key table. The
  // last three, including the negative one, must simply read as up.
  for (Case c : {Case{0x41, true}, {0x42, false}, {0x11, true}, {0xA3, true}, {0xA2, false}, {0x7B, true},
                 {0x60, true}, {0x02, true}, {0x01, false}, {0x07, false}, {0xFF, false}, {-3, false}})
    EXPECT_EQ(host::AsyncKeyDown(c.vk), c.down) << std::hex << c.vk;
  host::SetKeyStateSource(nullptr, nullptr);
}

TEST(InputQuery, HeadlessTheMonitorIsTheStandInDesktop) {
  // A point far outside the 1920 x 1080 desktop still gets a monitor, the nearest one. The checks
  // below use differences, so they do not depend on where the rectangle starts.
  const host::MonitorRect r = host::MonitorNearest(5000, -300);
  EXPECT_EQ(r.right - r.left, 1920);
  EXPECT_EQ(r.bottom - r.top, 1080);
  EXPECT_EQ(host::SystemMetric(0), 1920);
  EXPECT_EQ(host::SystemMetric(79), 1080);
  EXPECT_EQ(host::SystemMetric(80), 1);
  EXPECT_EQ(host::SystemMetric(2), 0);
}

class PadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    g_nowNs = 1'000'000'000;
    host::SetPadClock(PadClock);
  }
  // The joystick is closed before its device is detached, and the subsystem goes last. The guards
  // cover tests that never attach and an Attach that stopped halfway.
  void TearDown() override {
    if (joystick) SDL_JoystickClose(joystick);
    if (device >= 0) SDL_JoystickDetachVirtual(device);
    host::SetPadClock(nullptr);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  void Attach() {
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    // The button constants count from 0, so the number of buttons is the last one plus 1;
    // SDL_CONTROLLER_AXIS_MAX is already a count.
    d.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    d.name = "test pad";
    device = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(device, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr);
    ASSERT_TRUE(SDL_IsGameController(device));
  }
  // The controller's trigger value in 0..255 steps for a raw axis value.
  void Axis(SDL_GameControllerAxis a, int16_t raw) {
    SDL_JoystickSetVirtualAxis(joystick, a, raw);
    // SDL applies a virtual axis or button value only at the next update; without this call the
    // old state would be read.
    SDL_JoystickUpdate();
  }
  // 0 is a valid device index, so -1 marks that nothing is attached.
  int device = -1;
  SDL_Joystick* joystick = nullptr;
};

TEST_F(PadTest, NoControllerReadsZeroAndIsNotLookedForAgainFor2000Ms) {
  // This failed search, at 1 s on the test clock, starts the pause. The pad is attached only
  // afterwards, so at 2.999 s it exists but must still read as up.
  EXPECT_FALSE(host::PadKeyDown(195));
  Attach();
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickUpdate();
  g_nowNs += 1'999'000'000;
  EXPECT_FALSE(host::PadKeyDown(195)) << "within 2000 ms of the failure nothing is asked";
  // Exactly 2000 ms after the failure: the limit itself already allows a new search.
  g_nowNs += 1'000'000;
  EXPECT_TRUE(host::PadKeyDown(195));
  EXPECT_FALSE(host::PadKeyDown(196));
  EXPECT_FALSE(host::AsyncKeyDown(194)) << "not a pad code";
}

TEST_F(PadTest, TriggersAt30Of255AndSticksPastTheirDeadZones) {
  Attach();
  // The smallest raw trigger value that the host scales to 30 of 255.
  auto scaled = [&](int raw) {
    Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, int16_t(raw));
    return SDL_GameControllerGetAxis(SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(joystick)),
                                     SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  };
  // SDL_GameControllerFromInstanceID finds only controllers that are open, so this must come
  // before the first call of scaled.
  SDL_GameController* pad = SDL_GameControllerOpen(device);
  ASSERT_NE(pad, nullptr);
  int lo = -32768, hi = 32767;
  // A binary search that relies on the scaled value never falling as raw rises. Everything below
  // lo gives less than 30; mid rounds down, so the range shrinks each time. The first mid is
  // -32768 + 65535 / 2 = -1.
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (scaled(mid) * 255 / 32767 >= 30) hi = mid; else lo = mid + 1;
  }
  // One raw step lower gives 29, which shows that the threshold is met at exactly 30.
  scaled(lo - 1);
  EXPECT_EQ(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) * 255 / 32767, 29);
  EXPECT_FALSE(host::PadKeyDown(201));
  scaled(lo);
  EXPECT_TRUE(host::PadKeyDown(201));
  EXPECT_FALSE(host::PadKeyDown(202)) << "the right trigger rests";

  // SDL's stick points down: up is a negative Y.
  Axis(SDL_CONTROLLER_AXIS_LEFTY, -7850);
  // The dead zone includes its limit: 7849 still rests and 7850 counts. The right stick has a
  // wider one, with 8689 resting and 8690 counting.
  EXPECT_TRUE(host::PadKeyDown(211));
  EXPECT_FALSE(host::PadKeyDown(212));
  Axis(SDL_CONTROLLER_AXIS_LEFTY, -7849);
  EXPECT_FALSE(host::PadKeyDown(211));
  Axis(SDL_CONTROLLER_AXIS_RIGHTX, 8690);
  EXPECT_TRUE(host::PadKeyDown(217));
  Axis(SDL_CONTROLLER_AXIS_RIGHTX, 8689);
  EXPECT_FALSE(host::PadKeyDown(217));
  SDL_GameControllerClose(pad);
}

}  // namespace
