/*
 * Replaces the font entries of the platform double's table with functions that measure, record and
 * paint text as plain cells. The entries reach the object through one file-wide pointer, set by
 * the constructor and cleared by the destructor, so only one font can be in use at a time. Drawing
 * and measuring share Width, so a measured size agrees with the painted cells and the recorded
 * rectangle.
 */
#include "tests/program/message/text/fake_font.h"

#include <algorithm>

#include "host/sjis.h"

namespace {

// The table entries are lambdas without captures and cannot carry the object themselves. The
// pointer does not own the font.
FakeFont* g_font = nullptr;

void Note(const char* name) {
  if (FakeKuv::Current()) FakeKuv::Current()->calls.emplace_back(name);
}

}  // namespace

FakeFont* FakeFont::Current() { return g_font; }

// At size 24, "A%12" is 12 + 24 = 36 wide: one half cell, then one full cell for the token however
// many digits it has. A backslash and the byte after it share one half cell.
int FakeFont::Width(const std::string& text) const {
  int w = 0;
  for (size_t i = 0; i < text.size();) {
    const auto a = uint8_t(text[i]);
    // A last byte gets 0 as its follower, so a lone lead byte fails the range test below and
    // counts as a half cell.
    const auto b = i + 1 < text.size() ? uint8_t(text[i + 1]) : 0;
    if (host::IsSjisLead(a) && b >= 0x40 && b <= 0xFC) {
      w += size;
      i += 2;
    } else if (a == '%' && i + 1 < text.size() && std::isdigit(b)) {
      w += size;
      ++i;
      while (i < text.size() && std::isdigit(uint8_t(text[i]))) ++i;
    } else if (a == '\\' && i + 1 < text.size()) {
      w += size / 2;
      i += 2;
    } else {
      w += size / 2;
      ++i;
    }
  }
  return w;
}

FakeFont::FakeFont(FakeKuv& kuv) {
  g_font = this;
  KuvApi& t = kuv.table;
  t.KuvFontBegin = [] {
    Note("KuvFontBegin");
    return 1;
  };
  t.KuvFontEnd = [] { Note("KuvFontEnd"); };
  t.KuvFontGetSize = [](const char* text, int out[2]) {
    Note("KuvFontGetSize");
    out[0] = g_font->Width(text);
    out[1] = g_font->size;
    return 1;
  };
  t.KuvFontDrawText = [](uint32_t* pixels, const char* text, int x, int y, int pitch, int height) {
    Note("KuvFontDrawText");
    FakeFont& f = *g_font;
    f.draws.push_back({text, x, y, f.size, f.type, f.colour, f.edge});
    const int w = f.Width(text);
    f.rect = {x, y, x + w, y + f.size, w};
    f.hasRect = true;
    // Only the painting is clipped to the buffer; the rectangle above keeps the full extent. The
    // lowest colour bit is set in every painted pixel, so black text is written as 0xFF000001.
    for (int py = std::max(0, y); py < std::min(height, y + f.size); ++py)
      for (int px = std::max(0, x); px < std::min(pitch, x + w); ++px)
        pixels[size_t(py) * size_t(pitch) + size_t(px)] = 0xFF000000u | (f.colour & 0xFFFFFFu) | 1u;
    return f.drawResult;
  };
  t.KuvFontHasDrawTextRect = [] {
    Note("KuvFontHasDrawTextRect");
    return g_font->hasRect ? 1 : 0;
  };
  t.KuvFontGetDrawTextRect = [](DrawTextRect* out) {
    Note("KuvFontGetDrawTextRect");
    *out = g_font->rect;
    return 1;
  };
  t.KuvDrawTextStepX = [](int effect) {
    Note("KuvDrawTextStepX");
    // Effects 0 to 2 step by 1, effect 3 by 2 and any other value by 0.
    return effect >= 0 && effect <= 2 ? 1 : effect == 3 ? 2 : 0;
  };
  t.KuvFontSetColor = [](int colour, int second) {
    Note("KuvFontSetColor");
    g_font->colour = unsigned(colour);
    g_font->edge = unsigned(second);
    g_font->colours.emplace_back(unsigned(colour), unsigned(second));
  };
  t.KuvFontGetColor = [](int* colour, int* second) {
    Note("KuvFontGetColor");
    *colour = int(g_font->colour);
    *second = int(g_font->edge);
  };
  t.KuvFontSetEffect = [](int effect) {
    Note("KuvFontSetEffect");
    g_font->effect = effect;
  };
  t.KuvFontGetEffect = [] {
    Note("KuvFontGetEffect");
    return g_font->effect;
  };
  t.KuvFontSetFontSize = [](int size) {
    Note("KuvFontSetFontSize");
    g_font->size = size;
  };
  t.KuvFontGetFontSize = [] {
    Note("KuvFontGetFontSize");
    return g_font->size;
  };
  t.KuvFontSetType = [](int type) {
    Note("KuvFontSetType");
    g_font->type = type;
    return 1;
  };
  t.KuvFontGetType = [] {
    Note("KuvFontGetType");
    return g_font->type;
  };
}

FakeFont::~FakeFont() { g_font = nullptr; }
