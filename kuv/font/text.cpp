// Measuring and drawing Shift-JIS text with the current font.
#include <climits>
#include <cstring>

#include "kuv/font/font_state.h"
#include "kuv/include/kuv.h"
#include "host/sjis.h"
#include "kuv/font/text_items.h"

namespace kuv::font {

TextItem NextItem(const char*& text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  TextItem item;
  const uint8_t c = p[0];
  auto advance = [&](int n) { text += n; };
  // A character: one byte, or a lead byte and its trail; a lead byte with
  // the terminator behind it ends the text.
  auto character = [&](const uint8_t* q, int skipBefore) {
    if (q[0] == 0) return TextItem{TextItem::End};
    if (host::IsSjisLead(q[0])) {
      if (q[1] == 0) return TextItem{TextItem::End};
      advance(skipBefore + 2);
      return TextItem{TextItem::Glyph, static_cast<uint32_t>(q[0]) << 8 | q[1]};
    }
    advance(skipBefore + 1);
    return TextItem{TextItem::Glyph, q[0]};
  };
  switch (c) {
    case 0:
      return item;
    case '\\':
      return character(p + 1, 1);
    case '\n':
    case '\r':
      advance(1);
      return TextItem{TextItem::NewLine};
    case '<': {
      if (std::strncmp(text, "<br>", 4) == 0 || std::strncmp(text, "<BR>", 4) == 0) {
        advance(4);
        return TextItem{TextItem::NewLine};
      }
      // Any other tag is skipped up to its '>' (or the end of the text).
      const char* q = text + 1;
      while (*q && *q != '>') ++q;
      text = *q ? q + 1 : q;
      return TextItem{TextItem::Skip};
    }
    case '%': {
      if (p[1] < '0' || p[1] > '9') break;
      int64_t n = 0;
      const char* q = text + 1;
      while (*q >= '0' && *q <= '9') {
        if (n <= INT32_MAX) n = n * 10 + (*q - '0');
        ++q;
      }
      text = q;
      return TextItem{TextItem::Sheet, 0, n};
    }
    case ' ':
      advance(1);
      return TextItem{TextItem::Space};
    default:
      if (c == 0x81 && p[1] == 0x40) {
        advance(2);
        return TextItem{TextItem::FullSpace};
      }
      break;
  }
  return character(p, 0);
}

bool CurrentGlyph(const FontState& s, uint32_t code, Glyph* out, bool withBitmap) {
  // The font the begin made, whatever the type has been set to since.
  if (s.beganType == kTypeOrg) return s.selectedValid && OrgGlyph(s.selected, code, out, withBitmap);
  return s.beganType >= 0 && SystemGlyph(s.beganType, code, out, withBitmap);
}

// Positions and sums are kept in 64 bits: a font file's metrics are
// arbitrary, and a long text of large advances must not overflow.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}
// Far enough outside any buffer that nothing is drawn, near enough that
// adding a glyph's extent cannot overflow.
int DrawPos(int64_t v) {
  constexpr int64_t kFar = 1 << 30;
  return static_cast<int>(v < -kFar ? -kFar : v > kFar ? kFar : v);
}

void Measure(const FontState& s, const char* text, int out[2]) {
  const int64_t lineHeight = s.metrics.height;
  int64_t height = lineHeight, width = 0, line = 0;
  Glyph g;
  for (;;) {
    TextItem item = NextItem(text);
    if (item.kind == TextItem::End) break;
    switch (item.kind) {
      case TextItem::Glyph:
        if (CurrentGlyph(s, item.code, &g, false)) line += g.cellIncX;
        break;
      case TextItem::Space:
        line += lineHeight / 2;
        break;
      case TextItem::FullSpace:
        line += lineHeight;
        break;
      case TextItem::Sheet:
        if (s.sheet && s.sheetCell > 0) line += SheetGlyphSide(s) + 2;
        break;
      case TextItem::NewLine:
        if (line > width) width = line;
        height += lineHeight;
        line = 0;
        break;
      default:
        break;
    }
  }
  if (line > width) width = line;
  out[0] = Clamp32(width + 3);
  out[1] = Clamp32(height + 2);
}

void Draw(FontState& s, uint32_t* pixels, const char* text, int x, int y, int width, int height) {
  const int64_t lineHeight = s.metrics.height;
  const int effect = s.effect;
  const bool records = effect >= 0 && effect <= 3;
  const int k = effect == 3 ? 2 : 1;
  int64_t penX = x, penY = y;
  s.boxSet = false;
  auto record = [&](int64_t w, int64_t extra) {
    s.box = DrawTextRect{Clamp32(penX + k), Clamp32(penY), Clamp32(penX + k + w), Clamp32(penY + lineHeight),
                         Clamp32(extra)};
    s.boxSet = true;
  };
  Glyph g;
  for (;;) {
    TextItem item = NextItem(text);
    if (item.kind == TextItem::End) break;
    switch (item.kind) {
      case TextItem::NewLine:
        penX = x;
        penY += lineHeight;
        break;
      case TextItem::Space:
      case TextItem::FullSpace: {
        const int64_t advance = item.kind == TextItem::Space ? lineHeight / 2 : lineHeight;
        if (records) record(advance, advance);
        penX += advance;
        break;
      }
      case TextItem::Sheet:
        if (!SheetGlyph(s, item.number, &g)) break;
        if (records) {
          DrawGlyph(pixels, width, height, g, DrawPos(penX), DrawPos(penY), effect, s.colour, s.second);
          record(lineHeight, lineHeight);
        }
        penX += lineHeight;
        break;
      case TextItem::Glyph: {
        // An org glyph is scaled only when some of it can land in the buffer.
        const bool org = s.beganType == kTypeOrg;
        if (!CurrentGlyph(s, item.code, &g, !org)) break;
        if (records) {
          const int64_t gx = penX + g.originX;
          const int64_t gy = penY + s.metrics.ascent - g.originY;
          constexpr int kReach = 4;  // offset plus stamp
          if (org && gx + g.blackBoxX + kReach > 0 && gx - kReach < width && gy + g.blackBoxY + kReach > 0 &&
              gy - kReach < height)
            CurrentGlyph(s, item.code, &g, true);
          DrawGlyph(pixels, width, height, g, DrawPos(gx), DrawPos(gy), effect, s.colour, s.second);
          const int64_t boxWidth = lineHeight / 2 + 1 < g.cellIncX ? lineHeight : g.cellIncX;
          record(boxWidth, g.blackBoxX);
        }
        penX += g.cellIncX;
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace kuv::font
