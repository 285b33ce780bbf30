/*
 * Reads and edits INI text as a list of lines. Parse keeps each line's text next to the section or
 * key found in it, so lookups use the parsed parts while Save writes the stored text back,
 * comments and blank lines included. Nothing is kept between calls: each function that takes a
 * path loads the file anew, and a write changes the list and saves the whole of it. Section and
 * key names are compared with SjisEqualNoCase, and the first match wins.
 */
#include "host/ini.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/path.h"

namespace host {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// One line of the file. With neither flag set it is blank, a comment or text without '=', carried
// along only so that Save can write it back. Save uses text alone, so a changed key or value must
// be put into text too.
struct Line {
  std::string text;      // the line as stored, without its end
  std::string section;   // set on a section line
  std::string key;       // set on a key line
  std::string value;
  bool isSection = false;
  bool isKey = false;
};

std::vector<Line> Parse(std::string_view all) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    std::string raw(all.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    pos = end == std::string::npos ? all.size() : end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    Line line;
    line.text = raw;
    std::string_view t = Trim(raw);
    if (!t.empty() && t.front() == '[') {
      auto close = t.find(']');
      line.isSection = true;
      // For [abc] the closing bracket is at 4, so 3 characters from index 1 are taken; without a
      // closing bracket the rest of the line is the name.
      line.section = std::string(Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
    } else if (!t.empty() && t.front() != ';') {
      auto eq = t.find('=');
      if (eq != std::string_view::npos) {
        line.isKey = true;
        // The first '=' splits the line, so a=b=c gives the key a and the value b=c.
        line.key = std::string(Trim(t.substr(0, eq)));
        line.value = std::string(Trim(t.substr(eq + 1)));
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<Line> Load(std::string_view path) {
  std::ifstream f(NativePath(path), std::ios::binary);
  // A missing file reads as having no lines, which gives lookups their default and lets a write
  // create it.
  if (!f) return {};
  std::stringstream ss;
  ss << f.rdbuf();
  return Parse(ss.str());
}

bool Save(std::string_view path, const std::vector<Line>& lines) {
  std::string out;
  for (const auto& l : lines) {
    out += l.text;
    out += "\r\n";
  }
  std::string native = NativePath(path);
  // The text is written beside the target and renamed over it, so a failed write leaves the old
  // file as it was.
  std::string tmp = native + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), native.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// Range [first, last) of the lines that belong to a section (after its header).
bool FindSection(const std::vector<Line>& lines, std::string_view section, size_t& header, size_t& last) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].isSection && SjisEqualNoCase(lines[i].section, section)) {
      header = i;
      last = i + 1;
      while (last < lines.size() && !lines[last].isSection) ++last;
      return true;
    }
  }
  return false;
}

const Line* FindKey(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  size_t header, last;
  if (!FindSection(lines, section, header, last)) return nullptr;
  for (size_t i = header + 1; i < last; ++i)
    if (lines[i].isKey && SjisEqualNoCase(lines[i].key, key)) return &lines[i];
  return nullptr;
}

std::string ValueOf(const std::vector<Line>& lines, std::string_view section, std::string_view key,
                    std::string_view def) {
  const Line* l = FindKey(lines, section, key);
  if (!l) {
    while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
    return std::string(def);
  }
  std::string_view v = l->value;
  // The size test keeps a lone quote from counting as both ends. Quotes that do not match each
  // other stay in the value.
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

}  // namespace

std::string IniGetString(std::string_view path, std::string_view section, std::string_view key,
                         std::string_view def) {
  return ValueOf(Load(path), section, key, def);
}

std::string IniGetStringFromText(std::string_view text, std::string_view section, std::string_view key,
                                 std::string_view def) {
  return ValueOf(Parse(text), section, key, def);
}

int IniGetInt(std::string_view path, std::string_view section, std::string_view key, int def) {
  auto lines = Load(path);
  const Line* l = FindKey(lines, section, key);
  if (!l) return def;
  const char* s = l->value.c_str();
  bool neg = false;
  if (*s == '-' || *s == '+') neg = (*s++ == '-');
  unsigned long long v = 0;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    v = std::strtoull(s + 2, nullptr, 16);
  } else {
    while (*s >= '0' && *s <= '9') v = v * 10 + static_cast<unsigned>(*s++ - '0');
  }
  // Keeps the low 32 bits, so 4294967295 and 0xFFFFFFFF both read as -1.
  uint32_t u = static_cast<uint32_t>(v);
  if (neg) u = 0u - u;
  return static_cast<int>(u);
}

bool IniWriteString(std::string_view path, std::string_view section, const char* key, const char* value) {
  auto lines = Load(path);
  size_t header = 0, last = 0;
  bool have = FindSection(lines, section, header, last);
  if (!key) {
    // Deleting a section or key that is not there counts as success and leaves the file unwritten.
    if (!have) return true;
    lines.erase(lines.begin() + static_cast<long>(header), lines.begin() + static_cast<long>(last));
    return Save(path, lines);
  }
  if (!have) {
    if (!value) return true;
    // A blank line sets the new section apart, unless the file is empty or already ends in one.
    if (!lines.empty() && !lines.back().text.empty()) lines.push_back(Line{});
    Line h;
    h.text = "[" + std::string(section) + "]";
    h.isSection = true;
    h.section = std::string(section);
    lines.push_back(h);
    header = lines.size() - 1;
    last = lines.size();
  }
  Line kv;
  if (value) {
    kv.text = std::string(key) + "=" + value;
    kv.isKey = true;
    kv.key = key;
    kv.value = value;
  }
  // Tracks the last key line, so that a new key goes right below it and ahead of trailing blank
  // lines or comments. With the header at 4, keys at 5 and 6 and a blank at 7, the new line is
  // inserted at 7. In a section without keys it follows the header.
  size_t lastKey = header;
  for (size_t i = header + 1; i < last; ++i) {
    if (!lines[i].isKey) continue;
    if (SjisEqualNoCase(lines[i].key, key)) {
      if (value) {
        lines[i] = kv;
      } else {
        lines.erase(lines.begin() + static_cast<long>(i));
      }
      return Save(path, lines);
    }
    lastKey = i;
  }
  if (!value) return have ? true : Save(path, lines);
  lines.insert(lines.begin() + static_cast<long>(lastKey + 1), kv);
  return Save(path, lines);
}

std::vector<std::string> IniSectionNames(std::string_view path) {
  std::vector<std::string> names;
  for (const auto& l : Load(path))
    if (l.isSection) names.push_back(l.section);
  return names;
}

std::vector<std::string> IniKeyNames(std::string_view path, std::string_view section) {
  std::vector<std::string> names;
  auto lines = Load(path);
  size_t header, last;
  if (!FindSection(lines, section, header, last)) return names;
  for (size_t i = header + 1; i < last; ++i)
    if (lines[i].isKey) names.push_back(lines[i].key);
  return names;
}

}  // namespace host
