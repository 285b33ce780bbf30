// Parses arbitrary bytes as a script data file; the string area holds whole
// records only.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "program/engine/state/data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DataFileContent c = AdvDataFileParse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (size_t at = 0; at < c.strings.size();) {
    if (at + 2 > c.strings.size()) std::abort();
    size_t length = uint8_t(c.strings[at]) | size_t(uint8_t(c.strings[at + 1])) << 8;
    if (length > kDataFileTokenLimit) std::abort();
    at += 2 + length;
    if (at > c.strings.size()) std::abort();
  }
  return 0;
}
