// Writes the game's own font files and glyph sheets (layouts in
// kuv/font/org_format.h), and reads and writes the PNG images around them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kuv/font/org_format.h"

namespace fontwrite {

using kuv::font::OrgTextMetrics;

struct OrgGlyph {
  uint32_t code = 0;  // Shift-JIS: one byte, or lead << 8 | trail
  uint32_t blackBoxX = 0;
  uint32_t blackBoxY = 0;
  int32_t originX = 0;
  int32_t originY = 0;
  int16_t cellIncX = 0;
  int16_t cellIncY = 0;
  // blackBoxY rows of GlyphPitch(blackBoxX) bytes, gray levels 0-64.
  std::vector<uint8_t> bitmap;
};

// Lays out a font file: an offset table that covers every code (0 for the
// codes without a glyph), the glyph records in the order given, then the
// metrics. A glyph whose bitmap has another length is stored as it is.
std::string BuildOrgFont(const std::vector<OrgGlyph>& glyphs, const OrgTextMetrics& metrics);

// Renders each character of a UTF-8 text that Shift-JIS can represent from
// a TrueType or OpenType file at a design height, which is the cell height
// (ascent + descent) as the system's font mapper takes a positive height.
bool RenderOrgFont(const std::string& fontPath, int designHeight, const std::string& utf8Chars, bool bold,
                   std::vector<OrgGlyph>* glyphs, OrgTextMetrics* metrics, std::string* error);

// An uncompressed 8-bit TGA of the cells side by side (each side x side
// coverage bytes, top row first), with the usual 26-byte footer.
std::string BuildSheet(const std::vector<std::vector<uint8_t>>& cells, int side);
// Generated cells: "solid" (all 255), "frame" (a 1-pixel border of 255),
// "ramp" (cell n holds (n * 37 + x * 7 + y * 13) & 255). Empty for an
// unknown name.
std::vector<std::vector<uint8_t>> PatternCells(const std::string& pattern, int side, int count);

// PNG files, by native path.
bool ReadGrayPng(const std::string& path, std::vector<uint8_t>* pixels, int* width, int* height,
                 std::string* error);
// Any PNG as 32-bit pixels 0xAARRGGBB (B, G, R, A bytes in memory).
bool ReadPngBgra(const std::string& path, std::vector<uint32_t>* pixels, int* width, int* height,
                 std::string* error);
// 32-bit pixels as B, G, R, A bytes, rows width apart.
bool WritePngBgra(const std::string& path, const uint32_t* pixels, int width, int height, bool keepAlpha,
                  std::string* error);

bool WriteBytes(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace fontwrite
