// Byte layouts of the game's own font files and of the glyph sheet, shared by
// the loader and the fixture writer (tools/fontwrite). All little-endian.
//
// Font file: a table of u32 offsets from byte 0, indexed by character code,
// each pointing at a glyph record; the 56-byte metrics of the rendered font
// form the last bytes of the file, the first of them being the design height.
//
// Glyph sheet: an uncompressed 8-bit TGA; glyph n is the square of
// height x height pixels at column n x height.
#pragma once
#include <cstdint>

namespace kuv::font {

// Offset-table index of a character code: a single byte c is c itself, a
// two-byte code lead << 8 | trail is (lead - 128) * 255 + trail.
constexpr uint32_t OrgIndex(uint32_t code) {
  return code < 0x100 ? code : ((code >> 8) - 128) * 255 + (code & 0xFF);
}
// Entries a table needs to cover every code up to lead 0xFC, trail 0xFF.
constexpr uint32_t kOrgIndexCount = OrgIndex(0xFCFF) + 1;

// Glyph record header; the gray-level bitmap follows it: black-box height
// rows of ((black-box width + 3) & ~3) bytes, levels 0-64.
struct OrgGlyphHeader {
  uint32_t blackBoxX;
  uint32_t blackBoxY;
  int32_t originX;
  int32_t originY;
  int16_t cellIncX;
  int16_t cellIncY;
  uint32_t bitmapLength;
};
static_assert(sizeof(OrgGlyphHeader) == 24);

// Metrics of the rendered font, as the file's trailer stores them.
struct OrgTextMetrics {
  int32_t height;
  int32_t ascent;
  int32_t descent;
  int32_t internalLeading;
  int32_t externalLeading;
  int32_t aveCharWidth;
  int32_t maxCharWidth;
  int32_t weight;
  int32_t overhang;
  int32_t digitizedAspectX;
  int32_t digitizedAspectY;
  uint8_t firstChar;
  uint8_t lastChar;
  uint8_t defaultChar;
  uint8_t breakChar;
  uint8_t italic;
  uint8_t underlined;
  uint8_t struckOut;
  uint8_t pitchAndFamily;
  uint8_t charSet;
  uint8_t pad[3];
};
static_assert(sizeof(OrgTextMetrics) == 56);
constexpr uint32_t kOrgMetricsSize = 56;

constexpr uint32_t GlyphPitch(uint32_t width) { return (width + 3) & ~3u; }

// Glyph sheet TGA.
constexpr uint32_t kTgaHeaderSize = 18;
constexpr uint32_t kTgaWidthAt = 12;
constexpr uint32_t kTgaHeightAt = 14;

}  // namespace kuv::font
