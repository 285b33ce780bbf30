/*
 * Converts text between code page 932, UTF-8 and code points through iconv, with one shared loop
 * that is told the unit length and replacement of each direction. Input that cannot be converted
 * does not stop the loop: the unit is replaced and conversion goes on after it. If iconv offers no
 * converter, the bytes come back unchanged.
 */
#include "host/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "host/bytes.h"

namespace host {

void UpperCaseName(char* name, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<uint8_t>(name[i]);
    // A byte from 0x80 up takes the next one with it, so 83 61 keeps its 61 instead of turning
    // into another character.
    if (c >= 0x80)
      ++i;
    else if (c >= 'a' && c <= 'z')
      name[i] = static_cast<char>(c - 'a' + 'A');
  }
}

namespace {

// One converter per thread and direction: iconv descriptors carry state.
struct Converter {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  Converter(const char* to, const char* from) { cd = iconv_open(to, from); }
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

// Converts in, replacing each unconvertible input unit with replacement.
// unitOf gives the length of the input unit that starts at a byte.
template <typename UnitLen>
std::string Convert(iconv_t cd, std::string_view in, std::string_view replacement, UnitLen unitOf,
                    bool* lossless) {
  std::string out;
  if (lossless) *lossless = true;
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (lossless) *lossless = false;
    return std::string(in);
  }
  // The descriptor outlives the call, so it is put back to its initial state before new text.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      // Resizing may move the buffer, so dst is rebuilt from its offset. src already stands after
      // the converted part, and the loop resumes there.
      size_t used = static_cast<size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL: skip one input unit and write the replacement.
    if (lossless) *lossless = false;
    size_t skip = unitOf(static_cast<uint8_t>(*src), srcLeft);
    src += skip;
    srcLeft -= skip;
    // The replacement is copied by memcpy, not iconv, so room for it must be ensured here.
    if (dstLeft < replacement.size() + 8) {
      size_t used = static_cast<size_t>(dst - out.data());
      out.resize(out.size() * 2 + replacement.size());
      dst = out.data() + used;
      dstLeft = out.size() - used;
    }
    std::memcpy(dst, replacement.data(), replacement.size());
    dst += replacement.size();
    dstLeft -= replacement.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(static_cast<size_t>(dst - out.data()));
  return out;
}

size_t SjisUnit(uint8_t c, size_t left) { return (IsSjisLead(c) && left >= 2) ? 2 : 1; }

size_t Utf8Unit(uint8_t c, size_t left) {
  size_t n = 1;
  if (c >= 0xF0) n = 4;
  else if (c >= 0xE0) n = 3;
  else if (c >= 0xC0) n = 2;
  // Clamped for a sequence cut off at the end: E3 with 2 bytes left skips 2, not 3, keeping
  // srcLeft from wrapping.
  return n <= left ? n : left;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
  thread_local Converter conv("UTF-8", "CP932");
  return Convert(conv.cd, sjis, "?", SjisUnit, nullptr);
}

std::string Utf8ToSjis(std::string_view utf8, bool* lossless) {
  thread_local Converter conv("CP932", "UTF-8");
  return Convert(conv.cd, utf8, "?", Utf8Unit, lossless);
}

std::vector<uint32_t> SjisToCodepoints(std::string_view sjis) {
  thread_local Converter conv("UTF-32LE", "CP932");
  // The replacement is U+FFFD in little-endian UTF-32, four bytes like every other code point, so
  // the division below stays aligned. Its length is explicit because it contains zero bytes.
  std::string wide = Convert(conv.cd, sjis, std::string_view("\xFD\xFF\x00\x00", 4), SjisUnit, nullptr);
  std::vector<uint32_t> cps(wide.size() / 4);
  for (size_t i = 0; i < cps.size(); ++i) {
    cps[i] = LoadLe32(wide.data() + i * 4);
  }
  return cps;
}

}  // namespace host
