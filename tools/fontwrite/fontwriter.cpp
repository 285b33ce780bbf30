/*
 * Two kinds of font data are made here as byte strings. RenderOrgFont draws characters with
 * FreeType into glyph records, which BuildOrgFont lays out as a font file. PatternCells generates
 * square coverage cells, and BuildSheet joins such cells into one TGA image. WriteBytes puts
 * either result on disk. Nothing is shared between calls: each render opens and releases its own
 * FreeType library and face.
 */
#include "tools/fontwrite/fontwriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "host/bytes.h"
#include "host/sjis.h"

namespace fontwrite {

namespace {

// Overwrites four bytes that must already exist; it does not grow the string.
void PutU32(std::string& out, size_t at, uint32_t v) { host::StoreLe32(out.data() + at, v); }
void AppendBytes(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }

// Rounds to nearest for a non-negative a and a positive b: 7 / 2 gives (7 + 1) / 2 = 4.
int RoundDiv(int64_t a, int64_t b) { return static_cast<int>((a + b / 2) / b); }

// The UTF-8 sequences of a text, one character each.
std::vector<std::string> Characters(const std::string& utf8) {
  std::vector<std::string> out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone decides the length; the bytes after it are not checked.
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text becomes a shorter last piece.
    n = std::min(n, utf8.size() - i);
    out.push_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

std::string BuildOrgFont(const std::vector<OrgGlyph>& glyphs, const OrgTextMetrics& metrics) {
  using namespace kuv::font;
  std::string out(static_cast<size_t>(kOrgIndexCount) * 4, '\0');
  for (const OrgGlyph& g : glyphs) {
    const uint32_t index = OrgIndex(g.code);
    // A code outside the table has no slot to point from, so its glyph is left out without an
    // error.
    if (index >= kOrgIndexCount) continue;
    // Must come before the appends, while the size of the output is still the offset of the new
    // record. If two glyphs share a code, the slot ends up pointing at the later one.
    PutU32(out, static_cast<size_t>(index) * 4, static_cast<uint32_t>(out.size()));
    // The values follow the field order of OrgGlyphHeader, and the struct is copied as it lies in
    // memory, so its layout is the file's layout.
    OrgGlyphHeader h{g.blackBoxX, g.blackBoxY, g.originX, g.originY, g.cellIncX, g.cellIncY,
                     static_cast<uint32_t>(g.bitmap.size())};
    AppendBytes(out, &h, sizeof h);
    AppendBytes(out, g.bitmap.data(), g.bitmap.size());
  }
  AppendBytes(out, &metrics, sizeof metrics);
  return out;
}

bool RenderOrgFont(const std::string& fontPath, int designHeight, const std::string& utf8Chars, bool bold,
                   std::vector<OrgGlyph>* glyphs, OrgTextMetrics* metrics, std::string* error) {
  glyphs->clear();
  if (designHeight <= 0 || designHeight > 4096) {
    *error = "design height out of range";
    return false;
  }
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    *error = "FreeType did not start";
    return false;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(library);
    *error = "cannot open font " + fontPath;
    return false;
  }
  // Cell height = ascent + descent of the Windows metrics.
  const int64_t upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType gives the descender as a negative number below the baseline, hence the sign change.
  int64_t ascentUnits = face->ascender, descentUnits = -face->descender;
  // FreeType marks a missing OS/2 table with version 0xFFFF; the face's own ascender and descender
  // then stay in use.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascentUnits = os2->usWinAscent;
    descentUnits = os2->usWinDescent;
  }
  const int64_t cellUnits = std::max<int64_t>(1, ascentUnits + descentUnits);
  // Scales the em so that ascent plus descent fills the design height. Height 24 with 1000 units
  // per em and a cell of 1200 units gives 20 pixels per em.
  const int yPpem = std::max(1, RoundDiv(designHeight * upem, cellUnits));
  // Half-width characters are half the height wide: half the em.
  const int xPpem = designHeight / 2 > 0 ? 2 * (designHeight / 2) : yPpem;
  FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xPpem), static_cast<FT_UInt>(yPpem));

  *metrics = OrgTextMetrics{};
  metrics->height = designHeight;
  metrics->ascent = RoundDiv(ascentUnits * yPpem, upem);
  // Taken as the remainder, so ascent and descent add up to the design height despite rounding.
  // With the sizes above, an ascent of 880 units gives 17.6, rounded to 18, and leaves 6.
  metrics->descent = designHeight - metrics->ascent;
  metrics->internalLeading = designHeight - yPpem;
  metrics->aveCharWidth = designHeight / 2;
  metrics->maxCharWidth = static_cast<int32_t>(face->size->metrics.max_advance >> 6);
  metrics->weight = bold ? 700 : 400;
  metrics->digitizedAspectX = metrics->digitizedAspectY = 96;
  metrics->firstChar = 0x20;
  metrics->lastChar = 0xFC;
  metrics->charSet = 128;

  // Keyed by Shift-JIS code, which drops repeated characters and hands the glyphs out in ascending
  // order.
  std::map<uint32_t, OrgGlyph> byCode;
  for (const std::string& ch : Characters(utf8Chars)) {
    bool lossless = true;
    const std::string sjis = host::Utf8ToSjis(ch, &lossless);
    if (!lossless || sjis.empty() || sjis.size() > 2) continue;
    // Two bytes join with the lead byte high: 0x82, 0xA0 becomes 0x82A0.
    const uint32_t code = sjis.size() == 1 ? static_cast<uint8_t>(sjis[0])
                                           : static_cast<uint32_t>(static_cast<uint8_t>(sjis[0])) << 8 |
                                                 static_cast<uint8_t>(sjis[1]);
    // Control codes are skipped, so line breaks in a character list make no glyphs.
    if (code < 0x20 || byCode.count(code)) continue;
    const std::vector<uint32_t> cps = host::SjisToCodepoints(sjis);
    // The character is looked up by what its Shift-JIS code decodes to. One the font lacks gives
    // index 0, and the font's missing-glyph shape is drawn for it.
    const FT_UInt index = FT_Get_Char_Index(face, cps.empty() ? 0 : cps[0]);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    // Has to happen before rendering, as it thickens the outline and not the pixels.
    if (bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_Bitmap& bm = slot->bitmap;
    OrgGlyph g;
    g.code = code;
    g.blackBoxX = bm.width;
    g.blackBoxY = bm.rows;
    g.originX = slot->bitmap_left;
    g.originY = slot->bitmap_top;
    // Advances are in 1/64 pixel; adding 32 rounds to nearest, so 800 (12.5 pixels) becomes 13.
    g.cellIncX = static_cast<int16_t>((slot->advance.x + 32) >> 6);
    const uint32_t pitch = kuv::font::GlyphPitch(bm.width);
    // Zero filling also covers the padding at the end of each row. The source bitmap has its own
    // row pitch, so the copy goes pixel by pixel.
    g.bitmap.assign(static_cast<size_t>(pitch) * bm.rows, 0);
    for (unsigned r = 0; r < bm.rows && bm.buffer; ++r)
      for (unsigned c = 0; c < bm.width; ++c) {
        const unsigned v = bm.buffer[static_cast<ptrdiff_t>(r) * bm.pitch + c];
        // Maps 0-255 to 0-64 with rounding: 255 gives 64, 128 gives 32 and 0 stays 0.
        g.bitmap[r * pitch + c] = static_cast<uint8_t>((v * 64 + 127) / 255);
      }
    byCode.emplace(code, std::move(g));
  }
  // The slot and its bitmap belong to the face, so it is released after the last glyph has been
  // copied, and before its library.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  for (auto& [code, g] : byCode) glyphs->push_back(std::move(g));
  return true;
}

std::string BuildSheet(const std::vector<std::vector<uint8_t>>& cells, int side) {
  const size_t count = cells.size();
  const size_t width = count * static_cast<size_t>(side);
  std::string out(kuv::font::kTgaHeaderSize, '\0');
  out[2] = 3;  // uncompressed gray
  // The header holds 16 bits for the width, so the caller must keep cell count times side within
  // 65535.
  host::StoreLe16(out.data() + kuv::font::kTgaWidthAt, static_cast<uint16_t>(width));
  host::StoreLe16(out.data() + kuv::font::kTgaHeightAt, static_cast<uint16_t>(side));
  out[16] = 8;  // bits per pixel; descriptor 0: bottom row first
  // Each output row runs across all cells before the next begins. Two cells A and B of side 2 come
  // out as A2 A3 B2 B3 A0 A1 B0 B1.
  for (int row = side - 1; row >= 0; --row) {
    for (const std::vector<uint8_t>& cell : cells) {
      for (int x = 0; x < side; ++x) {
        const size_t at = static_cast<size_t>(row) * side + x;
        // A cell with too few bytes is filled up with 0.
        out.push_back(static_cast<char>(at < cell.size() ? cell[at] : 0));
      }
    }
  }
  out.append(8, '\0');  // no extension or developer area
  out.append("TRUEVISION-XFILE.");
  out.push_back('\0');
  return out;
}

std::vector<std::vector<uint8_t>> PatternCells(const std::string& pattern, int side, int count) {
  std::vector<std::vector<uint8_t>> cells;
  if (side <= 0 || count <= 0) return cells;
  for (int n = 0; n < count; ++n) {
    std::vector<uint8_t> cell(static_cast<size_t>(side) * side, 0);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        uint8_t v;
        if (pattern == "solid") {
          v = 255;
        } else if (pattern == "frame") {
          v = (x == 0 || y == 0 || x == side - 1 || y == side - 1) ? 255 : 0;
        } else if (pattern == "ramp") {
          // Wraps at 256. Cell 1 at x 2, y 3 holds 37 + 14 + 39 = 90.
          v = static_cast<uint8_t>((n * 37 + x * 7 + y * 13) & 255);
        } else {
          return {};
        }
        cell[static_cast<size_t>(y) * side + x] = v;
      }
    cells.push_back(std::move(cell));
  }
  return cells;
}

bool WriteBytes(const std::string& path, const std::string& bytes, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the test so the file is closed even after a short write. It also flushes
  // the buffer, so a full disk may show up only here.
  if (std::fclose(f) != 0 || !ok) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace fontwrite
