// The engine's INI reader over arbitrary bytes: the first line names the
// section and the key ("section=key"), the rest is the file.
#include <cstdint>
#include <string>
#include <string_view>

#include "program/engine/state/ini_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t lf = in.find('\n');
  std::string_view head = in.substr(0, lf);
  std::string_view text = lf == std::string_view::npos ? std::string_view() : in.substr(lf + 1);
  size_t eq = head.find('=');
  std::string_view section = head.substr(0, eq);
  std::string_view key = eq == std::string_view::npos ? std::string_view() : head.substr(eq + 1);
  std::string value;
  AdvIniFind(text, section, key, &value);
  return 0;
}
