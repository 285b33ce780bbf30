// Byte layout of a .pac archive and the entry-name rule, shared by the
// reader in the library and the archive writer in tools/ (header only, so
// the tool needs nothing else of the library).
//
//   0     12    header (written by our tool, never read)
//   12    2040  index: 255 x {u32 first, u32 count}, one per first name byte
//   2052  40 n  directory: PacDirectoryEntry n, sorted by name within a group
//   ...         entry data at the offsets the directory gives
//
// All integers are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/bytes.h"
#include "host/sjis.h"

namespace kuv::pac {

constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kGroupCount = 255;  // first bytes 0-254; 255 has no group
constexpr uint32_t kIndexOffset = 12;
constexpr uint32_t kIndexSize = kGroupCount * 8;
constexpr uint32_t kDirectoryOffset = kIndexOffset + kIndexSize;
constexpr uint32_t kNameSize = 32;
constexpr uint32_t kEntrySize = 40;
// Longest name (file name and extension) the lookup takes; longer ones are
// reduced to nothing.
constexpr size_t kMaxNameLength = 259;

struct PacDirectoryEntry {
  char name[kNameSize];  // zero-padded; 32 bytes leave no terminator
  uint32_t size;
  uint32_t offset;
};
static_assert(sizeof(PacDirectoryEntry) == kEntrySize);
static_assert(kDirectoryOffset == 2052);

// The file name and extension of a Shift-JIS path (after the last '\' or
// '/'; the second byte of a double-byte character is never a separator),
// with ASCII letters upper-cased as archives store names. Empty when the name
// reaches 260 bytes.
inline std::string EntryName(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(path[i]);
    if (host::IsSjisLead(c) && i + 1 < path.size()) {
      ++i;
    } else if (c == '\\' || c == '/') {
      start = i + 1;
    }
  }
  std::string name(path.substr(start));
  if (name.size() > kMaxNameLength) return {};
  host::UpperCaseName(name);
  return name;
}

}  // namespace kuv::pac
