// Script data files: comma-separated text parsed once into 32-bit values and
// a string area.
//
// The text is cleaned first: white space is dropped, a line feed is kept as
// one separator when something was copied since the last one, "//" starts a
// comment that runs to the end of its line and takes the line end with it,
// and a double-quoted string is copied whole. The cleaned text is cut into
// tokens at "," and line feeds (a quoted string's commas do not cut; at most
// 512 bytes a token, the rest of a longer one dropped). A token that begins
// with a double quote is a string: the text up to the next quote (at most 512
// bytes) is appended to the string area as a record (a u16 byte length, then
// the bytes) and its value is 0x80000000 | the record's offset. Any other
// token is an optionally signed decimal number.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr uint32_t kDataFileStringFlag = 0x80000000u;
constexpr size_t kDataFileTokenLimit = 512;

struct DataFileContent {
  std::vector<int32_t> values;
  std::string strings;  // the string area
};

// The cleaned text of a data file.
std::string AdvDataFileClean(std::string_view bytes);
// Parses a data file's bytes.
DataFileContent AdvDataFileParse(std::string_view bytes);
