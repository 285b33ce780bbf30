// The items of the text syntax, one at a time.
#pragma once
#include <cstdint>

#include "kuv/font/font_state.h"

namespace kuv::font {

struct TextItem {
  enum Kind { End, Glyph, NewLine, Space, FullSpace, Sheet, Skip };
  Kind kind = End;
  uint32_t code = 0;   // Glyph: one byte, or lead << 8 | trail
  int64_t number = 0;  // Sheet: the glyph number
};

// Reads the item at text and moves text past it; End at the terminator
// (also after a '\' or a lead byte that the terminator follows).
TextItem NextItem(const char*& text);

// The glyph of a code in the current font; false when it has none.
bool CurrentGlyph(const FontState& s, uint32_t code, Glyph* out, bool withBitmap = true);
void Measure(const FontState& s, const char* text, int out[2]);
void Draw(FontState& s, uint32_t* pixels, const char* text, int x, int y, int width, int height);

}  // namespace kuv::font
