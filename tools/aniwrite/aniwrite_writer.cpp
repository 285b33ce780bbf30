/*
 * One pass over the source emits code bytes and collects addresses, label entries and the start
 * target. Targets are resolved after that pass, so a label may name an address defined further
 * down. The label table and the start word are then appended. The caller's file string is assigned
 * at the very end, so a refused source leaves it as it was.
 */
#include "tools/aniwrite/aniwrite_writer.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace aniwrite {
namespace {

// The operand count also fixes the size: one opcode byte plus four bytes per operand, so "move"
// takes 17 bytes.
struct Op {
  const char* name;
  uint8_t code;
  int words;
};
constexpr Op kOps[] = {
    {"move", 0x00, 4},    {"wait", 0x01, 1},       {"scale", 0x02, 2},     {"alpha", 0x03, 2},
    {"rotate", 0x04, 4},  {"offset", 0x07, 3},     {"waitrand", 0x08, 2},  {"jump", 0x0A, 1},
    {"child", 0x0B, 2},   {"cell", 0x0C, 2},       {"rect", 0x0D, 4},      {"movein", 0x0E, 4},
    {"moveout", 0x0F, 4}, {"moveto", 0x11, 5},     {"movesine", 0x12, 4},  {"keep", 0x13, 0},
    {"walk", 0x14, 3},    {"circle", 0x15, 9},     {"circleback", 0x16, 9}, {"nop", 0xFB, 0},
    {"prologue", 0xFC, 0}, {"yield", 0xFD, 0},     {"pause", 0xFE, 1},     {"end", 0xFF, 0},
};

// The whole token must be a number, so "12a" is refused. A bare "0x" is too short to count as
// hexadecimal and fails as decimal at the "x".
bool Number(const std::string& t, int64_t* out) {
  if (t.empty()) return false;
  char* end = nullptr;
  const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
  *out = hex ? int64_t(std::strtoull(t.c_str() + 2, &end, 16)) : std::strtoll(t.c_str(), &end, 10);
  return end && *end == 0;
}

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
}

}  // namespace

bool Build(const std::string& source, std::string* file, std::string* error) {
  std::string code;
  std::map<std::string, uint32_t> addresses;
  // Ordered by entry, so the last key is the table's top. A repeated entry replaces the earlier
  // one.
  std::map<int64_t, std::pair<std::string, int>> labels;  // entry -> (name or number, line)
  std::string start;
  int startLine = 0;
  bool tail = true;
  std::istringstream in(source);
  std::string line;
  int n = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(n) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++n;
    if (const size_t c = line.find("//"); c != std::string::npos) line.resize(c);
    std::istringstream words(line);
    std::vector<std::string> t;
    for (std::string w; words >> w;) t.push_back(w);
    if (t.empty()) continue;
    // An address must stand alone on its line; "top: nop" is read as the mnemonic "top:" and
    // refused.
    if (t.size() == 1 && t[0].size() > 1 && t[0].back() == ':') {
      const std::string name = t[0].substr(0, t[0].size() - 1);
      if (addresses.count(name)) return fail("address " + name + " defined twice");
      addresses[name] = uint32_t(code.size());
      continue;
    }
    const std::string& m = t[0];
    if (m == "label") {
      int64_t entry = 0;
      // The limit bounds the table, which gets a word for each number up to the highest entry.
      if (t.size() != 3 || !Number(t[1], &entry) || entry < 0 || entry > 0xFFFFFF) return fail("label N target");
      labels[entry] = {t[2], n};
      continue;
    }
    if (m == "start") {
      if (t.size() != 2) return fail("start target");
      start = t[1];
      startLine = n;
      continue;
    }
    if (m == "notail") {
      tail = false;
      continue;
    }
    if (m == "bytes" || m == "word") {
      for (size_t i = 1; i < t.size(); ++i) {
        int64_t v = 0;
        if (!Number(t[i], &v)) return fail("bad number " + t[i]);
        if (m == "bytes") {
          if (v < 0 || v > 255) return fail("byte out of range " + t[i]);
          code.push_back(char(v));
        } else {
          Put32(code, uint32_t(v));
        }
      }
      continue;
    }
    const Op* op = nullptr;
    for (const Op& o : kOps)
      if (m == o.name) op = &o;
    if (!op) return fail("unknown mnemonic " + m);
    if (int(t.size()) - 1 != op->words) return fail(m + " takes " + std::to_string(op->words) + " operands");
    code.push_back(char(op->code));
    for (int i = 1; i <= op->words; ++i) {
      int64_t v = 0;
      // Signed and unsigned 32-bit values are both taken: -1 and 0xFFFFFFFF give the same word.
      if (!Number(t[i], &v) || v < INT32_MIN || v > int64_t(UINT32_MAX)) return fail("bad operand " + t[i]);
      Put32(code, uint32_t(v));
    }
  }
  // Defined names are tried before numbers, so an address called "5" wins over the value 5.
  auto resolve = [&](const std::string& target, int where, uint32_t* out) {
    if (auto it = addresses.find(target); it != addresses.end()) {
      *out = it->second;
      return true;
    }
    int64_t v = 0;
    if (Number(target, &v)) {
      *out = uint32_t(v);
      return true;
    }
    // Moves the reported line back to the one that named the target; the counter stands at the end
    // of the source by now.
    n = where;
    return fail("unknown address " + target);
  };
  // With notail, label and start targets are never looked up, so unknown names there raise no
  // error.
  if (tail) {
    const int64_t top = labels.empty() ? -1 : labels.rbegin()->first;
    // Gaps are written as 0, which keeps entry e at file size - 12 - 4 * e. Labels 0 and 2 alone
    // give three words: 2, 1, 0.
    for (int64_t e = top; e >= 0; --e) {
      uint32_t a = 0;
      if (auto it = labels.find(e); it != labels.end() && !resolve(it->second.first, it->second.second, &a))
        return false;
      Put32(code, a);
    }
    uint32_t s = 0;
    if (!start.empty() && !resolve(start, startLine, &s)) return false;
    Put32(code, 0);
    Put32(code, s);
  }
  *file = code;
  return true;
}

}  // namespace aniwrite
