// The player's name field over the game window: one line, no border, the
// face scaled to the field's font height, the input method's composition
// and candidates at the field. It lives in the overlay on the UI thread;
// the exports run each request there, whatever thread asks.
#pragma once
#include <SDL.h>

#include <string>

#include "kuv/include/kuv.h"

namespace kuv::dialog::name_field {

// UI thread. Open makes (or remakes) the field; false without a game window.
bool Open(const KuvNameField& f);
void Move(const KuvNameField& f);
void Close();
bool IsOpen();
// Shift-JIS.
std::string Text();
void SetText(const std::string& sjis);
// Where the field was drawn last (window pixels), and the font height used.
SDL_Rect DrawnRect();
float DrawnFontHeight();

// Whether a character may join a text of sjisBytes bytes in a field of
// capacity bytes: it has a Shift-JIS form and fits.
bool Fits(uint32_t codepoint, size_t sjisBytes, uint32_t capacity);

}  // namespace kuv::dialog::name_field
