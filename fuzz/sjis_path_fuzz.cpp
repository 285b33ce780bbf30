// The Shift-JIS and path helpers over arbitrary bytes.
//
// Input: a field number, a separator, a limit byte, then two texts a and b
// separated by the first NUL (b is the rest).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "host/path.h"
#include "host/sjis.h"
#include "program/engine/state/util.h"
#include "program/engine/system/startup_settings.h"

namespace {

// Traps rather than asserts, so a failed check stops the run even in a build with NDEBUG.
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void Conversions(const std::string& a) {
  const std::string utf8 = host::SjisToUtf8(a);
  bool lossless = false;
  const std::string back = host::Utf8ToSjis(utf8, &lossless);
  // Whatever one conversion gives, the way back and forth keeps it.
  if (lossless) Check(host::SjisToUtf8(back) == utf8);
  // A code point takes at least one byte of input, so there can't be more of them than bytes.
  Check(host::SjisToCodepoints(a).size() <= a.size());
  host::Utf8ToSjis(a, &lossless);
}

void Paths(const std::string& a, const std::string& b) {
  bool absolute = false;
  size_t bytes = 0;
  // Separators are dropped and parts are never empty, so the lengths add up to at most the
  // input's.
  for (const std::string& part : host::SplitSjisPath(a, &absolute)) {
    Check(!part.empty());
    bytes += part.size();
  }
  Check(bytes <= a.size());
  Check(host::SjisEqualNoCase(a, a));
  Check(host::SjisEqualNoCase(a, b) == host::SjisEqualNoCase(b, a));
  if (a.find_first_of("*?") == std::string::npos) Check(host::WildcardMatchNoCase(a, a));
  host::WildcardMatchNoCase(a, b);
  // Inside the scratch folder only: a path never leaves it through "..".
  bool climbs = false;
  for (const std::string& part : host::SplitSjisPath(a))
    if (part == "..") climbs = true;
  if (!climbs) {
    const std::string native = host::NativePath(fuzz::Folder() + "/" + a);
    host::SjisPath(native, &absolute);
    UtilFileKind((fuzz::Folder() + "/" + a).c_str());
  }
}

void Utilities(const std::string& a, const std::string& b, int n, char separator, int limit) {
  std::vector<char> dest(a.size() + 8);
  // Runs from 0 to the full size of dest: a 3-byte text gives 11 bytes and a capacity of 0 to 11.
  // The terminator is checked only when the call returns more than 0.
  const int capacity = int(limit % (dest.size() + 1));
  if (UtilGetField(dest.data(), capacity, a.c_str(), n, separator) > 0) Check(std::strlen(dest.data()) < size_t(capacity));
  // The last byte is a guard: with limit 0 the call may write indexes 0 to 2, and index 3 must
  // still hold 0x7f.
  std::vector<char> until(size_t(limit) + 3 + 1, '\x7f');
  const int taken = UtilCopyUntil(until.data(), a.c_str(), b.c_str(), limit);
  Check(taken >= 1 && size_t(taken) <= a.size() + 1 && until.back() == '\x7f');
  char buffer[260] = {};
  // A text of 260 bytes or more fills the buffer and leaves no terminator, yet the call below gets
  // the full length; byte 259 must be zero afterwards.
  std::memcpy(buffer, a.data(), a.size() < sizeof buffer ? a.size() : sizeof buffer);
  Check(UtilRemoveChars(buffer, b.c_str(), int(a.size()), int(b.size())) < 260 && buffer[259] == 0);
  Check(UtilLineLength(a.c_str()) <= int(a.size()));
  int count = 0;
  UtilHexToInt(a.c_str(), &count);
  UtilDecToInt(a.c_str(), &count);
  char field[16];
  AdvCopyField(field, sizeof field, a);
  // Bounded search, as strlen would run past a field left unterminated.
  Check(std::memchr(field, 0, sizeof field) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int n = in.U8() % 8;
  const char separator = char(in.U8());
  const int limit = in.U8();
  const std::string_view rest = in.Rest();
  const size_t cut = rest.find('\0');
  // Without a NUL, cut is npos and a takes everything. Further NULs stay in b, so b.c_str() can
  // read shorter than b.size().
  const std::string a(rest.substr(0, cut));
  const std::string b(cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1));
  Conversions(a);
  Paths(a, b);
  Utilities(a, b, n, separator, limit);
  return 0;
}
