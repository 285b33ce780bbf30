// Glyphs of the game's own font files and of the glyph sheet.
//
// The file data comes from the game, so every offset and length is checked
// against the file before it is read; a record that does not fit is a
// missing glyph.
#include <cstring>

#include "host/bytes.h"
#include "kuv/font/font_state.h"
#include "kuv/include/kuv.h"
#include "kuv/render/pixel/pixel.h"

namespace kuv::font {

namespace {

// The scaled glyph buffers stand in for the scratch area's halves; a
// request beyond that is refused rather than allocated.
constexpr int64_t kMaxGlyphBytes = 64 * 1024 * 1024;


// trunc(v x scale); 0 becomes 1.
int32_t ScaledAtLeastOne(int32_t v, float scale) {
  const int32_t r = TruncScaled(v, scale);
  return r == 0 ? 1 : r;
}

}  // namespace

bool OrgGlyph(const OrgFontEntry& font, uint32_t code, Glyph* out, bool withBitmap) {
  *out = Glyph{};
  if (!font.data || font.size < kOrgMetricsSize) return false;
  const uint64_t body = font.size - kOrgMetricsSize;  // glyph data lies before the metrics
  const uint64_t slot = static_cast<uint64_t>(OrgIndex(code)) * 4;
  if (slot + 4 > body) return false;
  const uint64_t offset = host::LoadLe32(font.data + slot);
  // Offset 0 is the table itself: no glyph for this code.
  if (offset == 0 || offset + sizeof(OrgGlyphHeader) > body) return false;
  OrgGlyphHeader h;
  std::memcpy(&h, font.data + offset, sizeof h);
  const uint64_t length = h.bitmapLength;
  if (offset + sizeof h + length > body) return false;
  const uint8_t* bitmap = font.data + offset + sizeof h;

  if (font.scale == 1.0f) {
    if (h.blackBoxX > INT32_MAX - 3 || h.blackBoxY > INT32_MAX) return false;
    out->blackBoxX = static_cast<int32_t>(h.blackBoxX);
    out->blackBoxY = static_cast<int32_t>(h.blackBoxY);
    out->originX = h.originX;
    out->originY = h.originY;
    out->cellIncX = h.cellIncX;
    out->cellIncY = h.cellIncY;
    out->pitch = static_cast<int32_t>(GlyphPitch(h.blackBoxX));
    // Only whole rows that the stored length holds are drawn.
    uint64_t rows = h.blackBoxY;
    if (out->pitch > 0 && rows * out->pitch > length) rows = length / out->pitch;
    out->blackBoxY = static_cast<int32_t>(rows);
    if (withBitmap && out->pitch > 0 && rows > 0) out->bits.assign(bitmap, bitmap + rows * out->pitch);
    return true;
  }

  const float scale = font.scale;
  out->cellIncX = ScaledAtLeastOne(h.cellIncX, scale);
  out->cellIncY = ScaledAtLeastOne(h.cellIncY, scale);
  out->originX = ScaledAtLeastOne(h.originX, scale);
  out->originY = ScaledAtLeastOne(h.originY, scale);
  const uint32_t rows = h.blackBoxY;
  // The source pitch is taken from the stored length, as the file's writer
  // laid the rows out.
  const uint32_t sourcePitch = rows == 0 ? 0 : static_cast<uint32_t>(length / rows) & ~3u;
  const float w = static_cast<float>(sourcePitch) * scale;
  const float hh = static_cast<float>(rows) * scale;
  if (!(w < 1e9f) || !(hh < 1e9f)) return false;
  int32_t newWidth = static_cast<int32_t>(w);
  int32_t newRows = static_cast<int32_t>(hh);
  if (newWidth == 0) newWidth = 1;
  if (newRows == 0) newRows = 1;
  const int32_t pitch = static_cast<int32_t>(GlyphPitch(static_cast<uint32_t>(newWidth)));
  if (static_cast<int64_t>(pitch) * newRows > kMaxGlyphBytes) return false;
  out->blackBoxX = newWidth;
  out->blackBoxY = newRows;
  out->pitch = pitch;
  if (out->cellIncX < newWidth) out->cellIncX = newWidth;
  if (!withBitmap || sourcePitch == 0 || rows == 0) return true;  // nothing (asked) to scale

  std::vector<uint8_t> scaled(static_cast<size_t>(newWidth) * newRows, 0);
  PixelScaleBilinear8(scaled.data(), newWidth, newRows, bitmap, static_cast<int>(sourcePitch),
                      static_cast<int>(rows), scale, scale);
  // The scaler writes rows newWidth apart; lay them out at the glyph pitch.
  out->bits.assign(static_cast<size_t>(pitch) * newRows, 0);
  for (int32_t r = 0; r < newRows; ++r)
    std::memcpy(out->bits.data() + static_cast<size_t>(r) * pitch, scaled.data() + static_cast<size_t>(r) * newWidth,
                static_cast<size_t>(newWidth));
  return true;
}

int32_t SheetGlyphSide(const FontState& s) {
  if (!s.sheet || s.sheetCell <= 0) return 0;
  const float ratio = static_cast<float>(s.size) / static_cast<float>(s.sheetCell);
  const int32_t side = static_cast<int32_t>(static_cast<float>(s.sheetCell) * ratio);
  return side > 0 ? side : 0;
}

bool SheetGlyph(const FontState& s, int64_t n, Glyph* out) {
  *out = Glyph{};
  const int32_t cell = s.sheetCell;
  const bool haveSheet = s.sheet && cell > 0;
  const int64_t cells = haveSheet ? s.sheetWidth / cell : 0;
  if (n < 0 || n >= cells)
    KuvDebugPrintf(0, "", "overflow %%Value TEXT [%d]", static_cast<int>(n > INT32_MAX ? INT32_MAX : n));
  if (!haveSheet) return false;
  const int32_t side = SheetGlyphSide(s);
  if (side <= 0 || static_cast<int64_t>(side) * side > kMaxGlyphBytes) return false;

  std::vector<uint8_t> source(static_cast<size_t>(cell) * cell, 255);
  if (n >= 0 && n < cells) {
    for (int32_t row = 0; row < cell; ++row)
      std::memcpy(source.data() + static_cast<size_t>(row) * cell,
                  s.sheet + static_cast<size_t>(row) * s.sheetWidth + static_cast<size_t>(n) * cell,
                  static_cast<size_t>(cell));
  }
  // Coverage 0-255 to gray levels 0-64.
  for (uint8_t& v : source) v = static_cast<uint8_t>((v + 1) >> 2);
  out->blackBoxX = side;
  out->blackBoxY = side;
  out->pitch = side;
  out->bits.assign(static_cast<size_t>(side) * side, 0);
  const float ratio = static_cast<float>(s.size) / static_cast<float>(cell);
  PixelScaleBilinear8(out->bits.data(), side, side, source.data(), cell, cell, ratio, ratio);
  return true;
}

}  // namespace kuv::font
