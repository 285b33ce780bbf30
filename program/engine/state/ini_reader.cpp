#include "program/engine/state/ini_reader.h"

#include <cstring>

#include "program/engine/state/util.h"

namespace {

// The position after the line that holds at (past its LF), or the end.
size_t NextLine(std::string_view t, size_t at) {
  size_t lf = t.find('\n', at);
  return lf == std::string_view::npos ? t.size() : lf + 1;
}

// The longest name part read; longer names are cut, as the token reader's
// limit cuts them.
constexpr int kNameLimit = 255;

}  // namespace

bool AdvIniFind(std::string_view text, std::string_view section, std::string_view key, std::string* value) {
  text = text.substr(0, text.find('\0'));
  const std::string bracketed = "[" + std::string(section) + "]";
  size_t at = 0;
  bool found = false;
  while (at < text.size()) {
    char c = text[at];
    if (c == ';') {
      at = NextLine(text, at);
    } else if (c == '[') {
      found = text.compare(at, bracketed.size(), bracketed) == 0;
      at = NextLine(text, at);
      if (found) break;
    } else {
      ++at;
    }
  }
  if (!found) return false;
  const std::string keyText(key);
  // The name part is read from a terminated copy of the line.
  std::string line;
  char name[kNameLimit + 4];
  for (; at < text.size(); at = NextLine(text, at)) {
    char c = text[at];
    if (c == '\r' || c == '\n' || c == ';') continue;
    if (c == '[') return false;
    size_t end = NextLine(text, at);
    line.assign(text.substr(at, end - at));
    int taken = UtilCopyUntil(name, line.c_str(), "=\r\n", kNameLimit) - 1;
    if (!std::strstr(name, keyText.c_str())) continue;
    size_t v = line.find('=', size_t(taken));
    if (v == std::string::npos) return false;  // a name without "=" holds no value
    for (++v; v < line.size() && (line[v] == ' ' || line[v] == '\t' || line[v] == '\r'); ++v) {
    }
    if (v >= line.size() || line[v] == '\n') return false;
    value->assign(line, v, std::string::npos);
    return true;
  }
  return false;
}
