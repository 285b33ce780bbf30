// SDL events for a dialog's window, as the display pump hands them over.
#pragma once
#include <SDL.h>

#include <cstdio>
#include <cstring>

// Builds input events by value, zeroed first so that fields not set here, such as relative motion
// or key modifiers, read as 0; nothing is queued, so the caller passes the event on.
inline SDL_Event Motion(uint32_t window, int x, int y) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = window;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// It is the left button whichever way it goes; clicks is 2 for the second press of a double click.
inline SDL_Event MouseButton(uint32_t window, bool down, int x, int y, int clicks) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = window;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = static_cast<uint8_t>(clicks);
  e.button.x = x;
  e.button.y = y;
  return e;
}

inline SDL_Event Key(uint32_t window, bool down, SDL_Scancode code) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = window;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  // The symbol comes from SDL's current key layout, not from a fixed table.
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  return e;
}

inline SDL_Event Text(uint32_t window, const char* utf8) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_TEXTINPUT;
  e.text.windowID = window;
  // Copies into the event's own array, so utf8 need not outlive the call; bytes past the 31st are
  // cut.
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  return e;
}
