/*
 * Turns a script's format string and its integer values into text. ScriptFormat walks the string
 * once, answers the simple codes itself and passes the rest to ReadPiece, which parses a
 * conversion, and Convert, which renders it. Values are taken in order through one cursor, so each
 * code must consume its value even when nothing can be printed. The length limit is applied in two
 * steps: the walk stops once past it, then the result is cut.
 */
#include "program/engine/commands/script_format.h"

#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/util.h"

namespace {

constexpr int kMaxWidth = 4096;

struct Piece {
  bool left = false;
  bool zero = false;
  int width = 0;
  // -1 means no precision was given, which differs from 0: only a given precision turns off zero
  // padding.
  int precision = -1;
  char conversion = 0;
};

// Reads "[-0]*[width][.precision][l|h]" and a conversion letter at format[at]
// (just after the "%"); at moves past what was read. False when no known
// conversion follows.
bool ReadPiece(std::string_view f, size_t& at, Piece* piece) {
  size_t i = at;
  for (; i < f.size() && (f[i] == '-' || f[i] == '0'); ++i) (f[i] == '-' ? piece->left : piece->zero) = true;
  auto number = [&](int* out) {
    // Digits beyond the cap are still consumed but no longer added, so v cannot overflow: 99999
    // stops growing at 9999 and becomes 4096. No digits at all give 0.
    int v = 0;
    for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i)
      if (v <= kMaxWidth) v = v * 10 + (f[i] - '0');
    *out = v > kMaxWidth ? kMaxWidth : v;
  };
  number(&piece->width);
  if (i < f.size() && f[i] == '.') {
    ++i;
    number(&piece->precision);
  }
  if (i < f.size() && (f[i] == 'l' || f[i] == 'h')) ++i;
  if (i >= f.size()) return false;
  char c = f[i];
  if (c != 'd' && c != 'D' && c != 'i' && c != 'u' && c != 'x' && c != 'X' && c != 'c' && c != 's') return false;
  piece->conversion = c;
  // Moved only on success, so after a failure the caller still stands at its own position.
  at = i + 1;
  return true;
}

std::string Digits(uint32_t v, unsigned base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  // Tests at the end so that 0 yields one digit.
  do {
    out.insert(out.begin(), digits[v % base]);
    v /= base;
  } while (v);
  return out;
}

std::string Convert(const Piece& s, int32_t value, const ScriptFormatText& text) {
  std::string sign, body;
  bool numeric = true;
  switch (s.conversion) {
    case 'd':
    case 'D':
    case 'i':
      if (value < 0) sign = "-";
      // Negating as unsigned keeps the lowest value valid: -2147483648 gives 2147483648.
      body = Digits(value < 0 ? 0u - uint32_t(value) : uint32_t(value), 10, false);
      break;
    case 'u': body = Digits(uint32_t(value), 10, false); break;
    case 'x':
    case 'X': body = Digits(uint32_t(value), 16, s.conversion == 'X'); break;
    case 'c':
      body.assign(1, char(value));
      numeric = false;
      break;
    // Reached for a string with flags, width or precision, such as "%5s"; ScriptFormat handles a
    // plain "%s".
    default:  // 's'
      body = text ? text(value) : std::string();
      if (s.precision >= 0 && size_t(s.precision) < body.size())
        body.resize(size_t(UtilCharacterCut(body.data(), int(body.size()), s.precision)));
      numeric = false;
      break;
  }
  if (numeric && s.precision >= 0) {
    if (s.precision == 0 && value == 0) body.clear();
    // The sign is kept apart, so -7 with precision 3 becomes -007.
    if (body.size() < size_t(s.precision)) body.insert(0, size_t(s.precision) - body.size(), '0');
  }
  size_t length = sign.size() + body.size();
  if (length >= size_t(s.width)) return sign + body;
  size_t pad = size_t(s.width) - length;
  if (s.left) return sign + body + std::string(pad, ' ');
  // Zeros go between sign and digits: "%05d" of -42 gives -0042. With a precision, spaces are used
  // instead.
  if (s.zero && numeric && s.precision < 0) return sign + std::string(pad, '0') + body;
  return std::string(pad, ' ') + sign + body;
}

}  // namespace

std::string ScriptFormat(std::string_view f, const ScriptFormatSource& source, size_t limit) {
  std::string out;
  int next = 0;
  auto value = [&]() -> int32_t { return next < source.count ? source.values[next++] : (++next, 0); };
  for (size_t i = 0; i < f.size() && out.size() <= limit;) {
    char c = f[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= f.size()) {
      out += c;
      break;
    }
    char code = f[i + 1];
    switch (code) {
      case '%': out += '%'; i += 2; continue;
      case '\'': out += '"'; i += 2; continue;
      case 'n': out += "\r\n"; i += 2; continue;
      case 's': case 'S': case 't': case 'T': out += source.text ? source.text(value()) : ""; i += 2; continue;
      case 'f': case 'F': out += source.fileName ? source.fileName(value()) : ""; i += 2; continue;
      default: break;
    }
    size_t at = i + 1;
    Piece piece;
    if (ReadPiece(f, at, &piece)) {
      out += Convert(piece, value(), source.text);
      i = at;
    } else {
      // An unknown code still takes its value, so later codes keep theirs;
      // its "%" is dropped and the rest copied.
      value();
      ++i;
    }
  }
  if (out.size() > limit) out.resize(size_t(UtilCharacterCut(out.data(), int(out.size()), int(limit))));
  return out;
}
