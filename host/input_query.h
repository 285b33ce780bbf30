// Key, mouse-button and pad state read at the moment of the call, by the
// Windows virtual-key codes that scripts use: the keyboard through SDL's key
// state, codes 1, 2 and 4 through SDL's mouse buttons, and the gamepad codes
// 195-218 through the first attached SDL game controller.
#pragma once
#include <cstdint>

namespace host {

constexpr int kPadKeyFirst = 195;
constexpr int kPadKeyLast = 218;

// True while the key is down; codes without a key read false. The pad codes
// read the pad (PadKeyDown).
bool AsyncKeyDown(int virtualKey);

// The SDL scancode of a keyboard virtual-key code, 0 for codes without one.
int VirtualKeyScancode(int virtualKey);

// The pad code (195-218) as the first game controller shows it. When no
// controller answers, every pad code reads false and the controllers are
// not looked for again for 2000 ms.
bool PadKeyDown(int virtualKey);

// Tests: the key state (count scancodes) and the mouse buttons (SDL's
// button mask) come from these while set; null goes back to SDL.
using KeyStateReader = const uint8_t* (*)(int* count);
using MouseButtonReader = uint32_t (*)();
void SetKeyStateSource(KeyStateReader keys, MouseButtonReader mouse);
// Tests: the monotonic clock (ns) of the pad's retry wait; null goes back
// to CLOCK_MONOTONIC. Also forgets the last failure and the open controller.
void SetPadClock(uint64_t (*nowNs)());
// Forgets the open controller and the last failure.
void PadReset();

}  // namespace host
