#include "program/engine/state/util.h"

#include <cstring>
#include <string>
#include <string_view>

#include "host/path.h"

namespace {

constexpr int kPathBuffer = 260;

bool IsWide(uint8_t c) { return c >= 0x80; }

}  // namespace

int UtilFileKind(const char* path) {
  if (!path || !*path) return 0;
  std::string_view p(path);
  // The last part may carry wildcards; the first match decides, as a
  // find-first does.
  size_t cut = std::string_view::npos;
  for (size_t i = 0; i < p.size(); ++i) {
    uint8_t c = uint8_t(p[i]);
    if (IsWide(c)) {
      ++i;
    } else if (c == '\\' || c == '/') {
      cut = i;
    }
  }
  std::string_view last = cut == std::string_view::npos ? p : p.substr(cut + 1);
  if (last.find_first_of("*?") != std::string_view::npos) {
    std::string folder(cut == std::string_view::npos ? "." : std::string(p.substr(0, cut)));
    auto matches = host::FindFiles(folder, last);
    if (matches.empty()) return 0;
    return host::IsDirectory(folder + "\\" + matches.front()) ? 2 : 1;
  }
  if (!host::PathExists(p)) return 0;
  return host::IsDirectory(p) ? 2 : 1;
}

int UtilRemoveChars(char* text, const char* set, int length, int setLength) {
  char copy[kPathBuffer];
  std::memcpy(copy, text, kPathBuffer);
  std::memset(text, 0, kPathBuffer);
  if (length > kPathBuffer) length = kPathBuffer;
  int kept = 0;
  for (int i = 0; i < length; ++i) {
    bool drop = false;
    for (int j = 0; j < setLength; ++j)
      if (copy[i] == set[j]) drop = true;
    // The last byte of the buffer stays for the terminator.
    if (!drop && kept < kPathBuffer - 1) text[kept++] = copy[i];
  }
  return kept;
}

int UtilGetField(char* dest, int capacity, const char* text, int n, char separator) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  if (n != 0) {
    for (;;) {
      if (*p == 0) return 0;
      if (IsWide(*p)) {
        if (p[1] == 0) return 0;
        p += 2;
        continue;
      }
      if (*p++ == uint8_t(separator) && --n == 0) break;
    }
  }
  if (capacity <= 0) return 0;
  int copied = 0;
  while (*p && *p != uint8_t(separator)) {
    int size = IsWide(*p) && p[1] ? 2 : 1;
    if (copied + size > capacity - 1) break;
    std::memcpy(dest + copied, p, size_t(size));
    copied += size;
    p += size;
  }
  dest[copied] = 0;
  return copied + 1;
}

int UtilCopyUntil(char* dest, const char* text, const char* set, int limit) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  int taken = 0;
  while (*p) {
    if (!IsWide(*p) && std::strchr(set, *p)) break;
    int size = IsWide(*p) && p[1] ? 2 : 1;
    std::memcpy(dest + taken, p, size_t(size));
    taken += size;
    p += size;
    if (taken > limit) break;
  }
  dest[taken] = 0;
  return taken + 1;
}

int UtilLineLength(const char* text) {
  int n = 0;
  while (text[n]) {
    if (text[n] == '\r') return text[n + 1] == '\n' ? n + 2 : n + 1;
    if (text[n] == '\n') return n + 1;
    ++n;
  }
  return n;
}

int32_t UtilHexToInt(const char* text, int* count) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  int run = 0;
  for (;; ++run) {
    char c = lower(text[run]);
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == 'x')) break;
  }
  if (count) *count = run;
  uint32_t value = 0;
  for (int i = run - 1, k = 0; i >= 0; --i, ++k) {
    char c = lower(text[i]);
    if (c == 'x') break;
    uint32_t digit = c <= '9' ? uint32_t(c - '0') : uint32_t(c - 'a' + 10);
    value += digit << (4 * (k % 8));
  }
  return int32_t(value);
}

int32_t UtilDecToInt(const char* text, int* count) {
  *count = 0;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  uint32_t value = 0;
  while (*text >= '0' && *text <= '9') {
    value = value * 10 + uint32_t(*text++ - '0');
    ++*count;
  }
  return int32_t(negative ? 0u - value : value);
}

int UtilAbsolutePathIs(const char* path) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (letter(path[0]) && path[1] == ':' && path[2] == '\\') return 1;
  return path[0] == '\\' && path[1] == '\\' ? 1 : 0;
}

void UtilUpperCase(char* text) {
  for (uint8_t* p = reinterpret_cast<uint8_t*>(text); *p; ++p) {
    if (IsWide(*p)) {
      if (!p[1]) break;
      ++p;
    } else if (*p >= 'a' && *p <= 'z') {
      *p = uint8_t(*p - 'a' + 'A');
    }
  }
}

void UtilLowerCase(char* text) {
  for (char* p = text; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
}
