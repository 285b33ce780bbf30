// Shift-JIS (code page 932) at the edges: file names, window title, glyphs.
// Inside the system texts stay Shift-JIS bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

inline bool IsSjisLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Unconvertible bytes become '?', as the system shows them.
std::string SjisToUtf8(std::string_view sjis);
// Characters that Shift-JIS cannot represent become '?'; *lossless tells whether any did.
std::string Utf8ToSjis(std::string_view utf8, bool* lossless = nullptr);

// Upper-cases a-z in a file name as archives and File.dat store names: a byte
// of 0x80 or more is taken as the first byte of a two-byte character, and it
// and the byte after it stay as they are (half-width katakana bytes too).
void UpperCaseName(char* name, size_t length);
inline void UpperCaseName(std::string& name) { UpperCaseName(name.data(), name.size()); }

// Code points of a Shift-JIS text (for glyph lookup); an invalid byte gives U+FFFD.
std::vector<uint32_t> SjisToCodepoints(std::string_view sjis);

// A UTF-8 literal as Shift-JIS bytes, converted once per call site's string.
#define SJ(utf8_literal)                                                         \
  ([]() -> const std::string& {                                                  \
    static const std::string converted = ::host::Utf8ToSjis(utf8_literal);       \
    return converted;                                                            \
  }())

}  // namespace host
