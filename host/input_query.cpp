/*
 * Answers whether a key, mouse button or pad control is down at the moment of the call.
 * AsyncKeyDown sorts the virtual-key code: pad codes go to PadKeyDown, mouse and side-neutral
 * modifier codes are handled directly, and the rest are translated to an SDL scancode and looked
 * up in the keyboard array. Keyboard and mouse state come from the installed readers or else from
 * SDL. The pad is opened on demand; its handle, failure time and clock are shared state under
 * g_padMutex, which the public pad functions take before they call the helpers.
 */
#include "host/input_query.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <mutex>

namespace host {

namespace {

// Virtual-key code -> SDL scancode for the keys a script can name.
struct KeyPair {
  uint8_t vk;
  uint16_t scancode;
};

constexpr KeyPair kFixedKeys[] = {
    {0x08, SDL_SCANCODE_BACKSPACE}, {0x09, SDL_SCANCODE_TAB},       {0x0D, SDL_SCANCODE_RETURN},
    {0x13, SDL_SCANCODE_PAUSE},     {0x14, SDL_SCANCODE_CAPSLOCK},  {0x1B, SDL_SCANCODE_ESCAPE},
    {0x20, SDL_SCANCODE_SPACE},     {0x21, SDL_SCANCODE_PAGEUP},    {0x22, SDL_SCANCODE_PAGEDOWN},
    {0x23, SDL_SCANCODE_END},       {0x24, SDL_SCANCODE_HOME},      {0x25, SDL_SCANCODE_LEFT},
    {0x26, SDL_SCANCODE_UP},        {0x27, SDL_SCANCODE_RIGHT},     {0x28, SDL_SCANCODE_DOWN},
    {0x2C, SDL_SCANCODE_PRINTSCREEN}, {0x2D, SDL_SCANCODE_INSERT},  {0x2E, SDL_SCANCODE_DELETE},
    {0x6A, SDL_SCANCODE_KP_MULTIPLY}, {0x6B, SDL_SCANCODE_KP_PLUS}, {0x6D, SDL_SCANCODE_KP_MINUS},
    {0x6E, SDL_SCANCODE_KP_PERIOD}, {0x6F, SDL_SCANCODE_KP_DIVIDE}, {0x90, SDL_SCANCODE_NUMLOCKCLEAR},
    {0x91, SDL_SCANCODE_SCROLLLOCK}, {0xA0, SDL_SCANCODE_LSHIFT},   {0xA1, SDL_SCANCODE_RSHIFT},
    {0xA2, SDL_SCANCODE_LCTRL},     {0xA3, SDL_SCANCODE_RCTRL},     {0xA4, SDL_SCANCODE_LALT},
    {0xA5, SDL_SCANCODE_RALT},      {0x5B, SDL_SCANCODE_LGUI},      {0x5C, SDL_SCANCODE_RGUI},
};

// Indexed by digit: SDL numbers keypad 0 after keypad 9, so adding the digit to the scancode of 0
// would not work.
constexpr SDL_Scancode kNumpadDigits[10] = {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2,
                                            SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_5,
                                            SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8,
                                            SDL_SCANCODE_KP_9};

KeyStateReader g_keys = nullptr;
MouseButtonReader g_mouse = nullptr;

// Each reader is replaced on its own; a null one falls back to SDL.
const uint8_t* Keys(int* count) { return g_keys ? g_keys(count) : SDL_GetKeyboardState(count); }
uint32_t MouseButtons() { return g_mouse ? g_mouse() : SDL_GetMouseState(nullptr, nullptr); }

bool ScancodeDown(int scancode) {
  int count = 0;
  const uint8_t* keys = Keys(&count);
  // Scancode 0 means a key without a mapping and reads as up, as does a scancode beyond the count
  // the reader gave.
  return keys && scancode > 0 && scancode < count && keys[scancode] != 0;
}

// --- The pad --------------------------------------------------------------
constexpr uint64_t kPadRetryNs = 2000ull * 1000 * 1000;
constexpr int kTriggerThreshold = 30;  // of 255
constexpr int kLeftDeadZone = 7849, kRightDeadZone = 8689;

uint64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

std::mutex g_padMutex;
uint64_t (*g_padClock)() = nullptr;
SDL_GameController* g_pad = nullptr;
// Set after a failed open, with its time in g_padFailedAt; until the retry time has passed,
// PadKeyDown returns false without asking SDL.
bool g_padFailed = false;
uint64_t g_padFailedAt = 0;
bool g_padSubsystem = false;

uint64_t PadNow() { return g_padClock ? g_padClock() : MonotonicNs(); }

// Drops the pad and forgets any failure, so the next query tries to open one at once. The
// subsystem stays initialised, since g_padSubsystem is left as it is.
void PadClose() {
  if (g_pad) SDL_GameControllerClose(g_pad);
  g_pad = nullptr;
  g_padFailed = false;
  g_padFailedAt = 0;
}

// The first attached game controller, opened once and kept while attached.
SDL_GameController* PadOpen() {
  if (!g_padSubsystem) {
    // SDL counts the subsystem's users; the game's pad keeps its count.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
    g_padSubsystem = true;
  }
  // Brings the attached test and the button values up to date without relying on an event loop
  // elsewhere.
  SDL_GameControllerUpdate();
  if (g_pad && SDL_GameControllerGetAttached(g_pad)) return g_pad;
  if (g_pad) SDL_GameControllerClose(g_pad);
  g_pad = nullptr;
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n && !g_pad; ++i)
    if (SDL_IsGameController(i)) g_pad = SDL_GameControllerOpen(i);
  // Updates again so that a pad opened just now has current values for this same query.
  if (g_pad) SDL_GameControllerUpdate();
  return g_pad;
}

bool Button(SDL_GameController* pad, SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; }

int Axis(SDL_GameController* pad, SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(pad, a); }

// SDL's trigger runs 0..32767, the pad's 0..255.
int Trigger(SDL_GameController* pad, SDL_GameControllerAxis a) {
  // The clamp keeps the result within 0..255. An axis value of 3855 gives 983025 / 32767 = 30 and
  // meets the threshold; 3854 gives 29 and does not.
  return std::clamp(Axis(pad, a), 0, 32767) * 255 / 32767;
}

// SDL's stick Y points down, the pad's up.
int StickUp(SDL_GameController* pad, SDL_GameControllerAxis a) { return std::min(-Axis(pad, a), 32767); }

// k is the offset from kPadKeyFirst, so the case order is tied to the key codes; note that 4 is
// the right shoulder and 5 the left. Cases 16 to 23 turn the sticks into direction keys, in the
// order up, down, right, left for each stick.
bool PadTest(SDL_GameController* pad, int k) {
  switch (k) {
    case 0: return Button(pad, SDL_CONTROLLER_BUTTON_A);
    case 1: return Button(pad, SDL_CONTROLLER_BUTTON_B);
    case 2: return Button(pad, SDL_CONTROLLER_BUTTON_X);
    case 3: return Button(pad, SDL_CONTROLLER_BUTTON_Y);
    case 4: return Button(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    case 5: return Button(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    case 6: return Trigger(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >= kTriggerThreshold;
    case 7: return Trigger(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >= kTriggerThreshold;
    case 8: return Button(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
    case 9: return Button(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    case 10: return Button(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    case 11: return Button(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    case 12: return Button(pad, SDL_CONTROLLER_BUTTON_START);
    case 13: return Button(pad, SDL_CONTROLLER_BUTTON_BACK);
    case 14: return Button(pad, SDL_CONTROLLER_BUTTON_LEFTSTICK);
    case 15: return Button(pad, SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    // StickUp flips the sign, so a raw Y of -10000 becomes 10000 and counts as up, while -7849
    // does not pass the dead zone.
    case 16: return StickUp(pad, SDL_CONTROLLER_AXIS_LEFTY) > kLeftDeadZone;
    case 17: return StickUp(pad, SDL_CONTROLLER_AXIS_LEFTY) < -kLeftDeadZone;
    case 18: return Axis(pad, SDL_CONTROLLER_AXIS_LEFTX) > kLeftDeadZone;
    case 19: return Axis(pad, SDL_CONTROLLER_AXIS_LEFTX) < -kLeftDeadZone;
    case 20: return StickUp(pad, SDL_CONTROLLER_AXIS_RIGHTY) > kRightDeadZone;
    case 21: return StickUp(pad, SDL_CONTROLLER_AXIS_RIGHTY) < -kRightDeadZone;
    case 22: return Axis(pad, SDL_CONTROLLER_AXIS_RIGHTX) > kRightDeadZone;
    case 23: return Axis(pad, SDL_CONTROLLER_AXIS_RIGHTX) < -kRightDeadZone;
    default: return false;
  }
}

}  // namespace

int VirtualKeyScancode(int vk) {
  // SDL's letter scancodes run in alphabetical order, so 'C' gives SDL_SCANCODE_A + 2.
  if (vk >= 'A' && vk <= 'Z') return SDL_SCANCODE_A + (vk - 'A');
  if (vk >= '1' && vk <= '9') return SDL_SCANCODE_1 + (vk - '1');
  // SDL numbers 0 after 9, so it cannot join the range above.
  if (vk == '0') return SDL_SCANCODE_0;
  if (vk >= 0x70 && vk <= 0x7B) return SDL_SCANCODE_F1 + (vk - 0x70);  // F1-F12
  if (vk >= 0x60 && vk <= 0x69) return kNumpadDigits[vk - 0x60];
  for (const KeyPair& k : kFixedKeys)
    if (k.vk == vk) return k.scancode;
  return 0;
}

bool AsyncKeyDown(int vk) {
  if (vk >= kPadKeyFirst && vk <= kPadKeyLast) return PadKeyDown(vk);
  switch (vk) {
    case 0x01: return (MouseButtons() & SDL_BUTTON_LMASK) != 0;
    case 0x02: return (MouseButtons() & SDL_BUTTON_RMASK) != 0;
    case 0x04: return (MouseButtons() & SDL_BUTTON_MMASK) != 0;
    // The side-neutral codes are down while either side is.
    case 0x10: return ScancodeDown(SDL_SCANCODE_LSHIFT) || ScancodeDown(SDL_SCANCODE_RSHIFT);
    case 0x11: return ScancodeDown(SDL_SCANCODE_LCTRL) || ScancodeDown(SDL_SCANCODE_RCTRL);
    case 0x12: return ScancodeDown(SDL_SCANCODE_LALT) || ScancodeDown(SDL_SCANCODE_RALT);
    default: return ScancodeDown(VirtualKeyScancode(vk));
  }
}

bool PadKeyDown(int vk) {
  if (vk < kPadKeyFirst || vk > kPadKeyLast) return false;
  std::lock_guard<std::mutex> lock(g_padMutex);
  // While opening fails it is tried again only after 2 seconds, as otherwise each query without a
  // pad would search the joysticks anew. A failure at 5.0 s answers false until 7.0 s.
  if (g_padFailed && PadNow() - g_padFailedAt < kPadRetryNs) return false;
  SDL_GameController* pad = PadOpen();
  if (!pad) {
    g_padFailed = true;
    g_padFailedAt = PadNow();
    return false;
  }
  g_padFailed = false;
  return PadTest(pad, vk - kPadKeyFirst);
}

void SetKeyStateSource(KeyStateReader keys, MouseButtonReader mouse) {
  g_keys = keys;
  g_mouse = mouse;
}

void SetPadClock(uint64_t (*nowNs)()) {
  std::lock_guard<std::mutex> lock(g_padMutex);
  g_padClock = nowNs;
  // A failure time taken from the old clock cannot be compared with the new one, so the pad state
  // is cleared along with the switch.
  PadClose();
}

void PadReset() {
  std::lock_guard<std::mutex> lock(g_padMutex);
  PadClose();
}

}  // namespace host
