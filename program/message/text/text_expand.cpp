/*
 * Converts message text in a single pass over its characters. AdvTextExpand hands each piece, be
 * it a name character, a number, a tag or plain text, to Out, which takes it whole or turns full
 * and so ends the loop. AdvSaveTextWrap drops tags and follows a pen position to break lines,
 * noting where each written character starts so that the end can be cut on a boundary. Both use
 * the same helpers for double-byte characters and %N tokens.
 */
#include "program/message/text/text_expand.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/sjis.h"
#include "program/kuvapi/kuv_api.h"

namespace {

constexpr uint8_t kFullWidthMinus[2] = {0x81, 0x7C};
constexpr uint8_t kFullWidthZero = 0x4F;  // 0x824F .. 0x8258
constexpr uint8_t kEllipsis[2] = {0x81, 0x63};
constexpr int kPlayerNameMax = 32;

bool DoubleByteAt(const char* p) {
  const auto a = uint8_t(p[0]), b = uint8_t(p[1]);
  return host::IsSjisLead(a) && b >= 0x40 && b <= 0xFC;
}
bool Digit(char c) { return c >= '0' && c <= '9'; }

// Length of the %N token at p, 0 for none.
int PercentLength(const char* p) {
  if (p[0] != '%' || !Digit(p[1])) return 0;
  int n = 1;
  while (Digit(p[n])) ++n;
  return n;
}

// Length of the character at p: 2 for a double-byte one.
int CharLength(const char* p) { return DoubleByteAt(p) ? 2 : 1; }

// An output that keeps room for its terminator and takes pieces whole.
class Out {
 public:
  Out(char* buffer, size_t limit) : buffer_(buffer), limit_(limit) {}
  bool Put(const void* bytes, size_t n) {
    // limit_ leaves out the terminator's byte. Once a piece is refused full_ stays set, so a
    // shorter one cannot slip in after the gap.
    if (full_ || used_ + n > limit_) {
      full_ = true;
      return false;
    }
    std::memcpy(buffer_ + used_, bytes, n);
    used_ += n;
    return true;
  }
  bool full() const { return full_; }
  size_t used() const { return used_; }
  void End() { buffer_[used_] = '\0'; }

 private:
  char* buffer_;
  size_t limit_;
  size_t used_ = 0;
  bool full_ = false;
};

// The memory a variable token names, with its size; null for another letter.
const int32_t* MemoryOf(const GameContext* ctx, char letter, int* size) {
  switch (letter) {
    case 'f':
      *size = kSystemMemorySize;
      return ctx->vars.systemMemory;
    case 'm':
      *size = kUserMemorySize;
      return ctx->vars.userMemory;
    case 't':
      *size = kTempMemorySize;
      return ctx->vars.tempMemory;
    default:
      return nullptr;
  }
}

// A well-formed &x[n] at p: its length and value.
bool VariableToken(const GameContext* ctx, const char* p, int* length, int32_t* value) {
  int size = 0;
  const int32_t* memory = MemoryOf(ctx, p[1], &size);
  // The tests run from left to right and a terminator fails each of them, so nothing behind it is
  // read.
  if (!memory || p[2] != '[' || !Digit(p[3])) return false;
  int64_t index = 0;
  int at = 3;
  for (; Digit(p[at]); ++at) {
    index = index * 10 + (p[at] - '0');
    // Tested at each digit, so index stays below size and cannot overflow however many digits
    // follow.
    if (index >= size) return false;
  }
  if (p[at] != ']') return false;
  *length = at + 1;
  *value = memory[index];
  return true;
}

void PutNumber(Out& out, int32_t value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  // One number goes in whole or not at all.
  std::vector<uint8_t> wide;
  // Each sign or digit becomes two bytes: -5 gives 81 7C 82 54.
  for (const char* d = digits; *d; ++d) {
    if (*d == '-') {
      wide.insert(wide.end(), kFullWidthMinus, kFullWidthMinus + 2);
    } else {
      wide.push_back(0x82);
      wide.push_back(uint8_t(kFullWidthZero + (*d - '0')));
    }
  }
  out.Put(wide.data(), wide.size());
}

}  // namespace

int AdvTextExpand(GameContext* ctx, char* out, int capacity, const char* in) {
  if (!out || capacity <= 0) return 0;
  Out o(out, size_t(std::min(capacity, kTextExpandCapacity)) - 1);
  const char* p = in ? in : "";
  while (*p && !o.full()) {
    if (p[0] == '/' && p[1] == 'n') {
      const PlayerNameState& name = ctx->playerName;
      // The name ends at the stored length, held to 0..32, or at an earlier terminator.
      int n = std::clamp(name.length, 0, kPlayerNameMax);
      n = int(strnlen(name.name, size_t(n)));
      // Whole characters of the name only.
      int keep = 0;
      while (keep < n) {
        int step = CharLength(name.name + keep);
        // A lead byte whose partner lies beyond the name's end is dropped.
        if (keep + step > n) break;
        if (!o.Put(name.name + keep, size_t(step))) break;
        keep += step;
      }
      p += 2;
      continue;
    }
    int length = 0;
    int32_t value = 0;
    if (p[0] == '&' && VariableToken(ctx, p, &length, &value)) {
      PutNumber(o, value);
      p += length;
      continue;
    }
    // A tag is copied up to its > without expanding markers inside it.
    if (p[0] == '<') {
      o.Put(p++, 1);
      while (*p && !o.full()) {
        const bool close = *p == '>';
        const int step = CharLength(p);
        if (!o.Put(p, size_t(step))) break;
        p += step;
        if (close) break;
      }
      continue;
    }
    if (int n = PercentLength(p)) {
      o.Put(p, size_t(n));
      p += n;
      continue;
    }
    const int step = CharLength(p);
    o.Put(p, size_t(step));
    p += step;
  }
  o.End();
  return 1;
}

int AdvSaveTextWrap(char* out, int capacity, const char* in, int32_t width, int32_t height, int32_t fontSize) {
  if (!out || capacity <= 0) return 1;
  const size_t room = size_t(std::min(capacity, kTextExpandCapacity));
  std::memset(out, 0, room);
  const size_t limit = room - 1;
  size_t used = 0;
  std::vector<size_t> starts;  // where each written character begins
  int64_t x = 0, y = 0;
  const int64_t step = int64_t(fontSize) + 2;
  const char* p = in ? in : "";
  while (*p) {
    if (*p == '<') {
      const char* gt = std::strchr(p, '>');
      if (!gt) break;
      p = gt + 1;
      continue;
    }
    int length = 1;
    // A double-byte character or a whole %N token counts as one glyph of the font size; other
    // single bytes are measured by the platform.
    int64_t w = fontSize;
    if (DoubleByteAt(p)) {
      length = 2;
    } else if (int n = PercentLength(p)) {
      length = n;
    } else {
      char one[2] = {*p, 0};
      int size[2] = {0, 0};
      Kuv().KuvFontGetSize(one, size);
      w = size[0];
    }
    if (used + size_t(length) > limit) break;
    starts.push_back(used);
    std::memcpy(out + used, p, size_t(length));
    used += size_t(length);
    p += length;
    x += w;
    // Adding w again asks whether another glyph of this width would fit: with width 100 and glyphs
    // of 24, the line breaks after the fourth, at x = 96.
    if (x + w > width) {
      x = 0;
      y += step;
      // The new line must fit with its whole step: height 60 and step 26 allow two lines, since 52
      // + 26 is over 60.
      if (y + step > height) {
        // The ellipsis takes the place of the whole characters that cover
        // the last two bytes, or goes first when fewer were written.
        size_t cut = used;
        // Takes back one double-byte character or two single-byte ones; a line feed counts as a
        // character here.
        while (!starts.empty() && used - cut < 2) {
          cut = starts.back();
          starts.pop_back();
        }
        if (used - cut < 2) cut = 0;
        if (limit < 2) return 1;
        if (cut + 2 > limit) cut = limit - 2;
        std::memcpy(out + cut, kEllipsis, 2);
        std::memset(out + cut + 2, 0, room - cut - 2);
        return 1;
      }
      if (used + 1 > limit) break;
      starts.push_back(used);
      out[used++] = '\n';
    }
  }
  out[std::min(used, limit)] = '\0';
  return 1;
}
