// A font double over the platform double: every glyph's cell is what it
// draws and the rectangle it records (a double-byte character or %N token
// is size wide, any other byte size / 2, a line as the sum of its tokens);
// the cells are painted with the text colour's low 24 bits plus alpha 255,
// clipped to the buffer. Calls are recorded in the double's call list.
#pragma once
#include <string>
#include <vector>

#include "tests/support/fake_kuv.h"

struct FakeFont {
  struct Draw {
    std::string text;
    int x, y, size, type;
    unsigned colour, edge;
  };
  int size = 24, type = 1, effect = 0;
  unsigned colour = 0xFFFFFFFF, edge = 0xFF000000;
  int drawResult = 1;
  bool hasRect = false;
  DrawTextRect rect{};
  std::vector<Draw> draws;
  std::vector<std::pair<unsigned, unsigned>> colours;  // every KuvFontSetColor

  // Installs the font entries into the double's table.
  explicit FakeFont(FakeKuv& kuv);
  ~FakeFont();
  static FakeFont* Current();
  int Width(const std::string& text) const;
};
