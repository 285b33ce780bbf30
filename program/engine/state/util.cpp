/*
 * Reads paths and Shift-JIS texts byte by byte, taking a byte of 0x80 or more together with its
 * successor where character borders matter, because the second byte may equal a backslash or a
 * letter. The routines share no state: results go into caller buffers or returned strings, and
 * path work is bounded by a 260-byte buffer. Questions about the disk and about memory pages go to
 * the host layer. The quoted-field routines are layered: one walk passes over two-byte characters,
 * a second tracks quotes and brackets on top of it, and the callers count or cut at the separators
 * it reports.
 */
#include "program/engine/state/util.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/memory_pages.h"
#include "host/path.h"
#include "host/sjis.h"

namespace {

constexpr int kPathBuffer = 260;

// Broader than UtilLeadByteIs: 0x80, 0xA0-0xDF and 0xFD-0xFF also start a pair here, so the two
// tests are not interchangeable.
bool IsWide(uint8_t c) { return c >= 0x80; }

}  // namespace

int UtilFileKind(const char* path) {
  if (!path || !*path) return 0;
  std::string_view p(path);
  // The last part may carry wildcards; the first match decides, as a
  // find-first does.
  size_t cut = std::string_view::npos;
  // Leaves cut at the last separator, or at npos for a bare name.
  for (size_t i = 0; i < p.size(); ++i) {
    uint8_t c = uint8_t(p[i]);
    if (IsWide(c)) {
      // Steps over the second byte, which can be 0x5C, the code of a backslash, inside a two-byte
      // character.
      ++i;
    } else if (c == '\\' || c == '/') {
      cut = i;
    }
  }
  std::string_view last = cut == std::string_view::npos ? p : p.substr(cut + 1);
  if (last.find_first_of("*?") != std::string_view::npos) {
    // A pattern without a folder part is searched in the current folder.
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
  // The text is rewritten in place, so a copy serves as the source. All 260 bytes are read and
  // cleared whatever length says, so the caller's buffer must really be that large.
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
    // Each separator passed lowers n, and p stops just behind the one that brings it to 0. For
    // "a,b,c" and n = 2, p ends on the c.
    for (;;) {
      if (*p == 0) return 0;
      if (IsWide(*p)) {
        // A lead byte right before the terminator has no partner; stepping two bytes would jump
        // over the end of the text.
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
    // One byte is kept for the terminator. A two-byte character that no longer fits is left out
    // whole, so the field never ends in half a character.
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
    // The loop condition has already excluded 0, which strchr would find as the end of set.
    if (!IsWide(*p) && std::strchr(set, *p)) break;
    int size = IsWide(*p) && p[1] ? 2 : 1;
    std::memcpy(dest + taken, p, size_t(size));
    taken += size;
    p += size;
    // The test follows the copy. With limit 4 and 4 bytes taken, the loop goes on, and a two-byte
    // character makes 6; the terminator then lands in byte 7, which is limit + 3.
    if (taken > limit) break;
  }
  dest[taken] = 0;
  return taken + 1;
}

int UtilLineLength(const char* text) {
  int n = 0;
  while (text[n]) {
    // Looking one byte ahead stays inside the text, since at worst it reads the terminator.
    // "ab\r\ncd" gives 4.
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
  // Works from the last digit to the left, k being the digit's place. "0x1F" has a run of 4: F
  // adds 15, 1 adds 16, and the x ends the loop at 31.
  for (int i = run - 1, k = 0; i >= 0; --i, ++k) {
    char c = lower(text[i]);
    if (c == 'x') break;
    uint32_t digit = c <= '9' ? uint32_t(c - '0') : uint32_t(c - 'a' + 10);
    // The remainder keeps the shift below 32, where a larger one would be undefined; a ninth digit
    // is added at the lowest place again.
    value += digit << (4 * (k % 8));
  }
  return int32_t(value);
}

int32_t UtilDecToInt(const char* text, int* count) {
  *count = 0;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  // Unsigned arithmetic lets a number that is too long wrap around instead of overflowing a signed
  // value, and lets -2147483648 be formed by the negation below.
  uint32_t value = 0;
  while (*text >= '0' && *text <= '9') {
    value = value * 10 + uint32_t(*text++ - '0');
    ++*count;
  }
  return int32_t(negative ? 0u - value : value);
}

int UtilAbsolutePathIs(const char* path) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // The tests run left to right and stop at the first mismatch, so a text shorter than three bytes
  // is not read past its terminator.
  if (letter(path[0]) && path[1] == ':' && path[2] == '\\') return 1;
  return path[0] == '\\' && path[1] == '\\' ? 1 : 0;
}

void UtilUpperCase(char* text) { host::UpperCaseName(text, std::strlen(text)); }

void UtilLowerCase(char* text) {
  for (char* p = text; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
}

int UtilLeadByteIs(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) ? 1 : 0; }

int UtilCreateFolderPath(const char* path) {
  const size_t length = strnlen(path, kPathBuffer);
  if (length == 0 || length >= kPathBuffer) return 0;
  std::string_view p(path, length);
  // Runs one step past the last byte so that a path without a closing separator still gets its
  // last level. "X:\a\b" yields "X:", which is passed over, then "X:\a" and "X:\a\b".
  for (size_t i = 0; i <= p.size(); ++i) {
    if (i < p.size() && IsWide(uint8_t(p[i]))) {
      ++i;
      continue;
    }
    if (i < p.size() && p[i] != '\\' && p[i] != '/') continue;
    std::string_view level = p.substr(0, i);
    // The root and a drive part are not folders to make.
    if (level.empty() || (level.size() == 2 && level[1] == ':')) continue;
    // The second folder test accepts a level that appeared between the first test and the failed
    // attempt to make it.
    if (!host::IsDirectory(level) && !host::MakeDirectory(level) && !host::IsDirectory(level)) return 0;
  }
  return 1;
}

int UtilExtensionIs(const char* path, const char* ext) {
  const char* dot = std::strrchr(path, '.');
  // ext is compared without its dot. A path with no dot fails even for an empty ext, while "name."
  // matches one.
  if (!dot) return 0;
  return strcasecmp(dot + 1, ext) == 0 ? 1 : 0;
}

namespace {

// The index after the last separator of a path (Shift-JIS aware).
size_t NameStart(std::string_view p) {
  size_t start = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    // A colon counts only at index 1, as the end of a drive part: "X:name" gives 2. A path ending
    // in a separator gives its full length, so its name is empty.
    if (IsWide(uint8_t(p[i])))
      ++i;
    else if (p[i] == '\\' || p[i] == '/' || (i == 1 && p[i] == ':'))
      start = i + 1;
  }
  return start < p.size() ? start : p.size();
}

int PathPart(char* dest, const char* path, bool folder) {
  // Cleared first so that a refused path leaves an empty text behind.
  dest[0] = 0;
  const size_t length = strnlen(path, kPathBuffer);
  if (length >= kPathBuffer) return 0;
  std::string_view p(path, length);
  // Both parts are cut at the same index, so folder followed by name gives the path again.
  std::string_view part = folder ? p.substr(0, NameStart(p)) : p.substr(NameStart(p));
  std::memcpy(dest, part.data(), part.size());
  dest[part.size()] = 0;
  return 1;
}

}  // namespace

void UtilExtensionCut(char* path) {
  std::string_view p(path, strnlen(path, kPathBuffer));
  const size_t dot = p.rfind('.');
  // Comparing with the start of the name keeps "X:\a.b\c" whole, while "X:\a.b\c.txt" loses its
  // last four bytes. The plain byte search is enough because 0x2E is not a valid second byte in
  // Shift-JIS.
  if (dot != std::string_view::npos && dot >= NameStart(p)) path[dot] = 0;
}

int UtilPathFolder(char* dest, const char* path) { return PathPart(dest, path, true); }
int UtilPathName(char* dest, const char* path) { return PathPart(dest, path, false); }

std::string UtilProgramFolder() { return host::SjisPath(host::ProgramFolder()); }

std::string UtilFullWidthNumber(int32_t value) {
  std::string out;
  for (char c : std::to_string(value)) {
    if (c >= '0' && c <= '9') {
      // Digit 7 gives 0x8256, stored high byte first as Shift-JIS requires.
      uint32_t code = 0x824Fu + uint32_t(c - '0');
      out += char(code >> 8);
      out += char(code & 0xFF);
    } else if (c == '-') {
      out += "\x81\x7C";
    } else {
      out += "  ";
    }
  }
  return out;
}

int UtilByteFind(const char* buffer, int length, char byte) {
  for (int i = 0; i < length; ++i)
    if (buffer[i] == byte) return i;
  return -1;
}

int UtilByteFindLast(const char* buffer, int length, char byte) {
  for (int i = length - 1; i >= 0; --i)
    if (buffer[i] == byte) return i;
  return -1;
}

int UtilByteReplace(char* buffer, int length, char from, char to) {
  int count = 0;
  for (int i = 0; i < length; ++i)
    if (buffer[i] == from) {
      buffer[i] = to;
      ++count;
    }
  return count;
}

int UtilByteRemove(char* dest, const char* buffer, int length, char byte) {
  // kept never runs ahead of i, so dest may be the buffer itself. No terminator is added; the
  // count returned is the only mark of the end.
  int kept = 0;
  for (int i = 0; i < length; ++i)
    if (buffer[i] != byte) dest[kept++] = buffer[i];
  return kept;
}

namespace {
// strchr also finds the terminator of set, so without the first test a zero byte in a buffer would
// count as a member.
bool InSet(const char* set, char c) { return c != 0 && std::strchr(set, c) != nullptr; }
}  // namespace

int UtilSetCount(const char* buffer, int length, const char* set) {
  int count = 0;
  for (int i = 0; i < length; ++i) count += InSet(set, buffer[i]) ? 1 : 0;
  return count;
}

int UtilSetRemove(char* dest, const char* buffer, int length, const char* set) {
  int kept = 0;
  for (int i = 0; i < length; ++i)
    if (!InSet(set, buffer[i])) dest[kept++] = buffer[i];
  return kept;
}

int UtilSetFind(const char* buffer, int length, const char* set) {
  for (int i = 0; i < length; ++i)
    if (InSet(set, buffer[i])) return i;
  return -1;
}

std::string UtilReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  // An empty from would be found at the same place again and again, and the loop below would not
  // end.
  if (from.empty()) return std::string(text);
  size_t at = 0;
  // The search resumes behind the hit in the source text, so inserted text is not searched: "aaa"
  // with "aa" replaced by "b" gives "ba".
  for (size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
    out.append(text.substr(at, hit - at));
    out.append(to);
  }
  out.append(text.substr(at));
  return out;
}

int UtilFindLast(std::string_view text, std::string_view sub) {
  size_t at = text.rfind(sub);
  return at == std::string_view::npos ? -1 : int(at);
}

std::string UtilBetween(std::string_view text, char open, char close) {
  size_t first = text.find(open);
  size_t last = text.rfind(close);
  // The outermost pair counts: "a(b(c)d)e" gives "b(c)d". When open and close are the same byte
  // and it occurs once, both searches meet at one index and the result is empty.
  if (first == std::string_view::npos || last == std::string_view::npos || last <= first) return {};
  return std::string(text.substr(first + 1, last - first - 1));
}

std::string UtilQuoted(std::string_view text) {
  size_t open = text.find('"');
  // A missing first quote is passed on as npos, so one test below covers both quotes.
  size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  std::string_view inside = text.substr(open + 1, close - open - 1);
  return std::string(inside.substr(0, 511));
}

std::string UtilBitsText(uint32_t value) {
  std::string out(32, '0');
  for (int bit = 0; bit < 32; ++bit)
    if (value & (1u << bit)) out[size_t(31 - bit)] = '1';
  return out;
}

uint32_t UtilAndNot(uint32_t a, uint32_t b) { return a & ~b; }

uint32_t UtilGcd(int32_t a, int32_t b) {
  // Negating after the conversion also gives the right magnitude for -2147483648, which has no
  // positive int32_t.
  uint32_t x = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
  uint32_t y = b < 0 ? 0u - uint32_t(b) : uint32_t(b);
  // Euclid's method; a smaller first value is swapped in the first round: (12, 18), (18, 12), (12,
  // 6), (6, 0) gives 6.
  while (y) {
    uint32_t r = x % y;
    x = y;
    y = r;
  }
  return x;
}

uint32_t UtilNextPowerOfTwo(uint32_t v) {
  // Doubling stops at the top bit, because one more shift would give 0 and never reach v. 5 gives
  // 8; a v above 0x80000000 gives 0.
  uint32_t p = 1;
  while (p < v && p != 0x80000000u) p <<= 1;
  return p < v ? 0 : p;
}

int32_t UtilAngle512(int32_t x, int32_t y) {
  // Handles the vertical apart to avoid dividing by zero; (0, 0) falls in with the downward case
  // and gives 384.
  if (x == 0) return y > 0 ? 128 : 384;
  // Half a turn is 256 steps, and the fraction is cut towards zero. (1, 1) gives 64; (-1, 1) gives
  // -64 and then 192; (1, -1) gives -64 and then 448.
  int32_t angle = int32_t(std::atan(double(y) / double(x)) * 256.0 / 3.141592);
  // atan covers the right half only; a vector to the left is half a turn on.
  if (x < 0) angle += 256;
  return angle < 0 ? angle + 512 : angle;
}

namespace {

// Calls fn(i, c) for every one-byte character of text (two-byte ones are
// passed over whole) until fn returns false.
template <typename Fn>
void OneByteWalk(const char* text, Fn fn) {
  for (int i = 0; text[i]; ++i) {
    if (IsWide(uint8_t(text[i]))) {
      // Stops at a lead byte without a partner, as the skip would otherwise carry i over the
      // terminator.
      if (!text[i + 1]) return;
      ++i;
    } else if (!fn(i, text[i])) {
      return;
    }
  }
}

// Calls at(i) for every one-byte separator outside quotes and brackets;
// stops when at returns false.
template <typename At>
void QuotedWalk(const char* text, char separator, const char* openers, const char* closers, At at) {
  bool quoted = false;
  int depth = 0;
  OneByteWalk(text, [&](int i, char c) {
    // Quotes are tested first and brackets inside them are ignored, so a bracket in a quoted text
    // does not change depth.
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && InSet(openers, c)) {
      ++depth;
    } else if (!quoted && InSet(closers, c)) {
      // A closer without an opener is ignored; a negative depth would hide the separators that
      // follow.
      if (depth > 0) --depth;
    } else if (!quoted && depth == 0 && c == separator) {
      return at(i);
    }
    return true;
  });
}

}  // namespace

int UtilQuotedSeparatorCount(const char* text, char separator, const char* openers, const char* closers) {
  int count = 0;
  QuotedWalk(text, separator, openers, closers, [&](int) { return ++count, true; });
  return count;
}

int UtilQuotedFieldGet(char* dest, int capacity, const char* text, int n, char separator, const char* openers,
                       const char* closers) {
  if (capacity <= 0 || n < 0) return 0;
  // start stays -1 until the nth separator is met, which marks a missing field; end stays -1 when
  // the field runs to the end of the text. In "a,(b,c),d" field 1 starts at 2 and ends at 7,
  // giving "(b,c)" with its brackets.
  int start = n == 0 ? 0 : -1, end = -1, seen = 0;
  QuotedWalk(text, separator, openers, closers, [&](int i) {
    ++seen;
    if (seen == n) start = i + 1;
    if (seen == n + 1) {
      end = i;
      return false;
    }
    return true;
  });
  if (start < 0) return 0;
  if (end < 0) end = int(std::strlen(text));
  // Leaves room for the terminator and shortens a field that is too long at a character border.
  int length = UtilCharacterCut(text + start, end - start, capacity - 1);
  std::memcpy(dest, text + start, size_t(length));
  dest[length] = 0;
  return length + 1;
}

int UtilBalancedEnd(const char* text, const char* openers, const char* closers) {
  int depth = 0, end = -1;
  OneByteWalk(text, [&](int i, char c) {
    if (InSet(openers, c)) {
      // Quotes have no meaning here, unlike in QuotedWalk. In "f(a(b)c)d" depth goes 1, 2, 1, 0
      // and the result is 8; closers ahead of the first opener are passed over.
      ++depth;
    } else if (depth > 0 && InSet(closers, c) && --depth == 0) {
      end = i + 1;
      return false;
    }
    return true;
  });
  return end;
}

int UtilCharacterCut(const char* text, int length, int limit) {
  int at = 0;
  while (at < length) {
    int size = IsWide(uint8_t(text[at])) ? 2 : 1;
    if (at + size > limit) break;
    at += size;
  }
  // A lead byte as the last of the length bytes moves at one too far, so the result is held to
  // length.
  return at < length ? at : length;
}

void UtilZeroSparse(void* p, size_t size) {
  constexpr uintptr_t kPage = host::kMemoryPage;
  auto* at = static_cast<unsigned char*>(p);
  unsigned char* const end = at + size;
  // The start of the page holding p, which need not be aligned; the entries of used are counted
  // from here.
  const uintptr_t first = reinterpret_cast<uintptr_t>(at) & ~(kPage - 1);
  std::vector<uint8_t> used;
  // A block of at most one page is simply read, without asking the system.
  const bool known = size > kPage && host::PagesInUse(p, size, &used);
  while (at < end) {
    // Up to the next page boundary, so that each piece lies in one page.
    unsigned char* next = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(at) | (kPage - 1)) + 1);
    if (next > end) next = end;
    const size_t n = size_t(next - at);
    // A page never written is not read either: reading would map it.
    const bool inUse = !known || used[(reinterpret_cast<uintptr_t>(at) - first) / kPage];
    // If the first byte is 0 and each byte equals the next, all are 0, so comparing the piece with
    // itself shifted by one finds any non-zero byte. A one-byte piece compares nothing and rests
    // on the first test.
    if (inUse && (at[0] != 0 || std::memcmp(at, at + 1, n - 1) != 0)) std::memset(at, 0, n);
    at = next;
  }
}

bool UtilUntouched(const void* p, size_t size) {
  std::vector<uint8_t> used;
  if (!host::PagesInUse(p, size, &used)) return false;
  // The answer is per page, so a write to a neighbour sharing the first or last page also gives
  // false.
  for (uint8_t u : used)
    if (u) return false;
  return true;
}
