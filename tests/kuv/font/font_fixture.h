// Fonts and sheets in a temporary search folder, and the font state reset
// around each test.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kuv/font/font.h"
#include "tests/support/temp_folder.h"
#include "tools/fontwrite/fontwriter.h"
#include "kuv/include/kuv.h"
#include "host/sjis.h"
#include "kuv/core/debug/trace.h"

namespace fs = std::filesystem;

using fontwrite::OrgGlyph;
using fontwrite::OrgTextMetrics;

// The descent is derived so that ascent and descent add up to the height; the remaining fields
// stay zero.
inline OrgTextMetrics Metrics(int height, int ascent) {
  OrgTextMetrics m{};
  m.height = height;
  m.ascent = ascent;
  m.descent = height - ascent;
  return m;
}

// A glyph whose bitmap is given row by row (levels 0-64), laid out at the
// stored pitch.
inline OrgGlyph Glyph(uint32_t code, const std::vector<std::vector<uint8_t>>& rows, int originX, int originY,
                      int cellInc) {
  OrgGlyph g;
  g.code = code;
  g.blackBoxY = static_cast<uint32_t>(rows.size());
  // The first row sets the width for the whole glyph, so no later row should be longer. Without
  // rows the width is 0 and rows[0] is not touched.
  g.blackBoxX = rows.empty() ? 0 : static_cast<uint32_t>(rows[0].size());
  g.originX = originX;
  g.originY = originY;
  g.cellIncX = static_cast<int16_t>(cellInc);
  const uint32_t pitch = kuv::font::GlyphPitch(g.blackBoxX);
  // Rows start at multiples of the pitch, and the padding stays zero: a row of 3 pixels takes 4
  // bytes.
  g.bitmap.assign(static_cast<size_t>(pitch) * rows.size(), 0);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) g.bitmap[r * pitch + c] = rows[r][c];
  return g;
}

// A solid glyph of w x h pixels at level 64.
inline OrgGlyph Solid(uint32_t code, int w, int h, int originX, int originY, int cellInc) {
  return Glyph(code, std::vector<std::vector<uint8_t>>(h, std::vector<uint8_t>(w, 64)), originX, originY, cellInc);
}

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  Image(int w, int h, uint32_t fill = 0) : width(w), height(h), px(static_cast<size_t>(w) * h, fill) {}
  // No bounds check: x and y must lie inside the image.
  uint32_t& at(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
  int Draw(const std::string& text, int x, int y) { return KuvFontDrawText(px.data(), text.c_str(), x, y, width, height); }
  // Columns and rows with non-zero alpha: {left, top, right, bottom}, or all 0.
  std::vector<int> InkBox() const {
    // Left and top start at their largest values and right and bottom at 0, so the first inked
    // pixel sets all four. Right and bottom are exclusive: a lone pixel at (6, 6) gives {6, 6, 7,
    // 7}.
    int l = width, t = height, r = 0, b = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (at(x, y) >> 24) {
          l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
        }
    // Any ink makes r at least 1, so 0 means a blank image.
    return r ? std::vector<int>{l, t, r, b} : std::vector<int>{0, 0, 0, 0};
  }
};

inline std::vector<int> Size(const std::string& text) {
  // Preset to -1, so a call that writes nothing is not mistaken for a size of 0.
  int out[2] = {-1, -1};
  KuvFontGetSize(text.c_str(), out);
  return {out[0], out[1]};
}

inline DrawTextRect LastBox() {
  DrawTextRect r{};
  KuvFontGetDrawTextRect(&r);
  return r;
}

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.path().empty());
    root = folder.path();
    // Drops a list that may be left from before; the result is ignored because having none is
    // fine.
    KuvSystemPathUninit();
    ASSERT_EQ(KuvSystemPathInit(), 1);
    ASSERT_EQ(KuvSystemPathSet(root.c_str()), 1);
    Reset();
  }
  void TearDown() override {
    Reset();
    KuvSystemPathUninit();
  }
  // The trace is cleared last, so lines written by the calls before it are gone too.
  static void Reset() {
    kuv::FontUninit();
    KuvExFontUnload();
    kuv::FontDefaults();
    kuv::TraceClear();
  }

  void Put(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a load reads it.
    std::ofstream(root / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Writes a font file and loads it.
  void LoadFont(const std::string& name, const std::vector<OrgGlyph>& glyphs, const OrgTextMetrics& m) const {
    Put(name, fontwrite::BuildOrgFont(glyphs, m));
    // A failure here leaves only this helper, and the calling test goes on. A name that is already
    // loaded succeeds without being read again, so a second font in one test needs its own name.
    ASSERT_EQ(KuvFontLoad(name.c_str()), 1) << name;
  }
  // Loads a font file and selects type 4 at the size.
  void UseFont(const std::vector<OrgGlyph>& glyphs, const OrgTextMetrics& m, int size) const {
    LoadFont("test.fnt", glyphs, m);
    // Type 4 is refused while no font is loaded, so the load must come first.
    ASSERT_EQ(KuvFontSetType(4), 1);
    KuvFontSetFontSize(size);
  }

  TempFolder folder{"kuv_font"};
  fs::path root;
};
