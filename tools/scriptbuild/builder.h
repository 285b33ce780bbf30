// The fixture builder: assembles a compiled script (Script.src) and its side
// tables (File.dat, Text.dat, Mem.dat, Point.dat) from a readable source.
// The source syntax is described in README.md.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace scriptbuild {

struct Options {
  bool scramble = false;  // scramble the four side tables (also ".scramble")
};

// The five files as bytes, and where the builder put things.
struct Image {
  std::string script, file, text, mem, point;
  std::map<std::string, uint32_t> labelNumbers;  // label name -> label number
  std::map<std::string, uint32_t> labelOffsets;  // label name -> code offset (from byte 12)
  std::map<std::string, uint32_t> textOffsets;   // Shift-JIS text -> Text.dat offset
  std::map<std::string, uint32_t> fileRecords;   // Shift-JIS upper-case name -> File.dat record
};

// Builds the image; false with "line N: ..." in *error on a fault.
bool Build(std::string_view source, Image* out, std::string* error, const Options& options = {});

// Writes the five files into a folder (a native path); false on an I/O error.
bool WriteImage(const Image& image, const std::string& folder, std::string* error);

// The register the builder uses to form constants that are no immediates
// (0x10000000-0x9FFFFFFF, string-variable operands among them).
constexpr uint32_t kScratchRegister = 254;

}  // namespace scriptbuild
