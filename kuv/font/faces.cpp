// The four system font types over fontconfig and FreeType.
//
// Each type is looked up by family names in order: its own face name, then
// the free Japanese faces that the set-up installs. fontconfig answers every
// query with some font, often one without kana, so a match counts only when
// the family it reports is the one asked for.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "kuv/font/font.h"
#include "kuv/font/font_state.h"
#include "host/sjis.h"

namespace kuv::font {

namespace {

struct FaceSlot {
  FT_Face face = nullptr;
  bool looked = false;
  bool synthBold = false;
  std::string family;  // the family the face was found under
};

struct Faces {
  FT_Library library = nullptr;
  bool libraryFailed = false;
  FaceSlot slots[kSystemTypes];
  std::vector<std::string> families[kSystemTypes];  // test override; empty = built-in
};

Faces& TheFaces() {
  static Faces f;
  return f;
}

// The faces the game names, as UTF-8, followed by the installed free faces
// that stand in for them (same spacing and style first).
const std::vector<std::string>& BuiltInFamilies(int type) {
  static const std::vector<std::string> lists[kSystemTypes] = {
      {"ＭＳ ゴシック", "MS Gothic", "IPAGothic", "IPAPGothic", "IPAMincho", "IPAPMincho"},
      {"ＭＳ 明朝", "MS Mincho", "IPAMincho", "IPAPMincho", "IPAGothic", "IPAPGothic"},
      {"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "IPAGothic", "IPAPMincho", "IPAMincho"},
      {"ＭＳ Ｐ明朝", "MS PMincho", "IPAPMincho", "IPAMincho", "IPAPGothic", "IPAGothic"},
  };
  return lists[type];
}

bool SameFamily(const char* a, const std::string& b) {
  size_t n = std::strlen(a);
  if (n != b.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

struct Found {
  std::string file;
  int index = 0;
};

// The font fontconfig matches for the family, only when it is that family.
bool MatchFamily(const std::string& family, bool bold, Found* out) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  bool same = false;
  FcChar8* name = nullptr;
  for (int i = 0; !same && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    same = SameFamily(reinterpret_cast<const char*>(name), family);
  FcChar8* file = nullptr;
  if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    out->file = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &out->index) != FcResultMatch) out->index = 0;
  } else {
    same = false;
  }
  FcPatternDestroy(match);
  return same;
}

FaceSlot* Slot(int type) {
  if (type < 0 || type >= kSystemTypes) return nullptr;
  Faces& f = TheFaces();
  FaceSlot& slot = f.slots[type];
  if (slot.looked) return slot.face ? &slot : nullptr;
  slot.looked = true;
  if (!f.library && !f.libraryFailed) {
    if (FT_Init_FreeType(&f.library) != 0) {
      f.library = nullptr;
      f.libraryFailed = true;
    }
  }
  if (!f.library || !FcInit()) return nullptr;
  const bool bold = type == 1;
  const std::vector<std::string>& families = f.families[type].empty() ? BuiltInFamilies(type) : f.families[type];
  for (const std::string& family : families) {
    Found found;
    if (!MatchFamily(family, bold, &found)) continue;
    FT_Face face = nullptr;
    if (FT_New_Face(f.library, found.file.c_str(), found.index, &face) != 0) continue;
    if (!FT_IS_SCALABLE(face)) {
      FT_Done_Face(face);
      continue;
    }
    slot.face = face;
    slot.family = family;
    // No bold face installed: embolden the outlines, as the system does.
    // fontconfig reports a synthetic bold as bold, so ask the face itself.
    slot.synthBold = bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    return &slot;
  }
  return nullptr;
}

}  // namespace

bool SystemFaceFile(int type, std::string* file, int* index) {
  if (type < 0 || type >= kSystemTypes || !FcInit()) return false;
  for (const std::string& family : BuiltInFamilies(type)) {
    Found found;
    if (!MatchFamily(family, false, &found)) continue;
    *file = found.file;
    *index = found.index;
    return true;
  }
  return false;
}

namespace {

void DropSlot(FaceSlot& slot) {
  if (slot.face) FT_Done_Face(slot.face);
  slot = FaceSlot{};
}

int RoundDiv(int64_t a, int64_t b) { return static_cast<int>((a + b / 2) / b); }

}  // namespace

// The height asked for is the cell height (ascent + descent), not the em;
// the width of size / 2 is the average character width. Sizes are whole
// pixels per em, as the system's rasteriser uses them.
bool SystemFaceBegin(int type, int size, OrgTextMetrics* m) {
  if (size <= 0) return false;
  FaceSlot* slot = Slot(type);
  if (!slot) return false;
  FT_Face face = slot->face;
  const int64_t upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  int64_t ascentUnits = face->ascender;
  int64_t descentUnits = -face->descender;
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascentUnits = os2->usWinAscent;
    descentUnits = os2->usWinDescent;
  }
  int64_t cellUnits = ascentUnits + descentUnits;
  if (cellUnits <= 0) {
    cellUnits = upem;
    ascentUnits = upem * 4 / 5;
  }
  const int yPpem = std::max(1, RoundDiv(size * upem, cellUnits));
  int xPpem = yPpem;
  // The width asked for, size / 2, is the average width of the half-width
  // characters: half the em. (A proportional face reports a narrower
  // average, which would stretch its full-width characters past the size.)
  const int width = size / 2;
  if (width > 0) xPpem = 2 * width;
  if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xPpem), static_cast<FT_UInt>(yPpem)) != 0) return false;

  *m = OrgTextMetrics{};
  m->height = size;
  m->ascent = RoundDiv(ascentUnits * yPpem, upem);
  m->descent = size - m->ascent;
  m->internalLeading = size - yPpem;
  m->aveCharWidth = width;
  m->maxCharWidth = static_cast<int32_t>(face->size->metrics.max_advance >> 6);
  m->weight = type == 1 ? 700 : 400;
  m->overhang = slot->synthBold ? 1 : 0;
  m->digitizedAspectX = 96;
  m->digitizedAspectY = 96;
  m->firstChar = 0x20;
  m->lastChar = 0xFC;
  m->defaultChar = 0x1F;
  m->breakChar = 0x20;
  m->charSet = 128;  // Shift-JIS
  return true;
}

bool SystemGlyph(int type, uint32_t code, Glyph* out, bool withBitmap) {
  *out = Glyph{};
  FaceSlot* slot = Slot(type);
  if (!slot) return false;
  FT_Face face = slot->face;
  std::string bytes;
  if (code > 0xFF) bytes.push_back(static_cast<char>(code >> 8));
  bytes.push_back(static_cast<char>(code & 0xFF));
  std::vector<uint32_t> cps = host::SjisToCodepoints(bytes);
  FT_UInt index = FT_Get_Char_Index(face, cps.empty() ? 0xFFFDu : cps[0]);
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0 &&
      FT_Load_Glyph(face, index, FT_LOAD_TARGET_NORMAL) != 0)
    return false;
  FT_GlyphSlot g = face->glyph;
  if (slot->synthBold && g->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(g);
  if (!withBitmap) {
    out->cellIncX = static_cast<int32_t>((g->advance.x + 32) >> 6);
    return true;
  }
  if (g->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(g, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = g->bitmap;
  out->cellIncX = static_cast<int32_t>((g->advance.x + 32) >> 6);
  out->cellIncY = 0;
  out->originX = g->bitmap_left;
  out->originY = g->bitmap_top;
  out->blackBoxX = static_cast<int32_t>(bm.width);
  out->blackBoxY = static_cast<int32_t>(bm.rows);
  out->pitch = static_cast<int32_t>(GlyphPitch(bm.width));
  if (bm.width == 0 || bm.rows == 0 || !bm.buffer) return true;
  out->bits.assign(static_cast<size_t>(out->pitch) * bm.rows, 0);
  for (unsigned row = 0; row < bm.rows; ++row) {
    const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
    uint8_t* dst = out->bits.data() + static_cast<size_t>(row) * out->pitch;
    for (unsigned col = 0; col < bm.width; ++col) {
      unsigned v;
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
        v = (src[col >> 3] >> (7 - (col & 7)) & 1) ? 255 : 0;
      } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.num_grays > 1) {
        v = src[col] * 255u / (bm.num_grays - 1u);
      } else {
        v = 0;
      }
      // 0-255 coverage to the 65 levels of the system's gray bitmaps.
      dst[col] = static_cast<uint8_t>((v * 64 + 127) / 255);
    }
  }
  return true;
}

void SystemFacesRelease() {
  Faces& f = TheFaces();
  for (FaceSlot& slot : f.slots) DropSlot(slot);
  if (f.library) FT_Done_FreeType(f.library);
  f.library = nullptr;
  f.libraryFailed = false;
}

}  // namespace kuv::font

namespace kuv::font::test {

void SetFaceFamilies(int type, std::vector<std::string> families) {
  if (type < 0 || type >= kSystemTypes) return;
  std::lock_guard<std::recursive_mutex> lock(State().mutex);
  Faces& f = TheFaces();
  f.families[type] = std::move(families);
  DropSlot(f.slots[type]);
}

std::string FaceFamilyInUse(int type) {
  if (type < 0 || type >= kSystemTypes) return {};
  std::lock_guard<std::recursive_mutex> lock(State().mutex);
  const FaceSlot& slot = TheFaces().slots[type];
  return slot.face ? slot.family : std::string();
}

}  // namespace kuv::font::test
