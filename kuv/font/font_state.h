// The font state shared by the files of the font family. Every access holds
// the state's lock: text is measured and drawn on the game thread and on the
// work thread, and FreeType objects must not be used by two threads at once.
#pragma once
#include <climits>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kuv/include/kuv.h"
#include "kuv/font/org_format.h"

namespace kuv::font {

// One glyph ready to draw: gray levels 0-64, rows of pitch bytes.
struct Glyph {
  int32_t blackBoxX = 0;
  int32_t blackBoxY = 0;
  int32_t originX = 0;
  int32_t originY = 0;
  int32_t cellIncX = 0;
  int32_t cellIncY = 0;
  int32_t pitch = 0;
  std::vector<uint8_t> bits;  // blackBoxY rows of pitch bytes; empty draws nothing
};

struct OrgFontEntry {
  uint8_t* data = nullptr;  // counted block: the whole file
  uint32_t size = 0;
  float scale = 1.0f;
  int32_t unused = 0;
  int32_t designHeight = 0;
  std::string name;  // as passed to the load
};

constexpr int kTypeOrg = 4;
constexpr int kSystemTypes = 4;

struct FontState {
  std::recursive_mutex mutex;

  // From the begun flag to the metrics: what KuvFontEnd clears.
  bool begun = false;
  int beganType = -1;  // the type the begin made a font of (0-4), -1 none
  OrgTextMetrics metrics{};

  // The org font the begin chose (a copy of its table entry).
  OrgFontEntry selected;
  bool selectedValid = false;

  // Glyph sheet: top row first; cells are square, side = height.
  uint8_t* sheet = nullptr;
  int32_t sheetWidth = 0;
  int32_t sheetHeight = 0;
  int32_t sheetCell = 0;

  uint32_t colour = 0x00FFFFFF;
  uint32_t second = 0;
  int16_t effect = 0;
  int16_t size = 24;
  int16_t type = 0;

  std::vector<OrgFontEntry> orgFonts;

  DrawTextRect box{};
  bool boxSet = false;
};

// trunc(v x scale) in single precision, held inside the int range (file
// values are arbitrary).
inline int32_t TruncScaled(int32_t v, float scale) {
  const float p = static_cast<float>(v) * scale;
  if (!(p > -2147483520.0f)) return INT32_MIN;
  if (!(p < 2147483520.0f)) return INT32_MAX;
  return static_cast<int32_t>(p);
}

// The one font state; callers lock its mutex.
FontState& State();

// Faces of the system font types through fontconfig and FreeType (faces.cpp).
// Selects the face of the type at the given cell height and fills the
// metrics; false when no usable face exists.
bool SystemFaceBegin(int type, int size, OrgTextMetrics* metrics);
// Renders a Shift-JIS code (one byte, or lead << 8 | trail) with the face
// that the last SystemFaceBegin selected; without the bitmap only the cell
// increment is filled in.
bool SystemGlyph(int type, uint32_t code, Glyph* out, bool withBitmap = true);
void SystemFacesRelease();

// Org-font and sheet glyphs (glyphs.cpp). Without the bitmap only the
// metrics are filled in.
bool OrgGlyph(const OrgFontEntry& font, uint32_t code, Glyph* out, bool withBitmap = true);
// Sheet glyph n at the current size: a square of gray levels; false when
// no sheet is loaded. Logs an overflow for numbers outside the sheet.
bool SheetGlyph(const FontState& s, int64_t n, Glyph* out);
// Side of a sheet glyph drawn at the current size.
int32_t SheetGlyphSide(const FontState& s);

// Gray bitmap drawing with the effects (blend.cpp).
void DrawGlyph(uint32_t* pixels, int width, int height, const Glyph& g, int gx, int gy, int effect,
               uint32_t colour, uint32_t second);

}  // namespace kuv::font
