#include "kuv/core/files/pac.h"

#include <cstring>

namespace kuv::pac {

int64_t FileSource::Size() { return host::GetFileSize(h_); }
bool FileSource::SeekTo(int64_t offset) { return host::SetFilePointer(h_, offset, host::kFileBegin) == offset; }
bool FileSource::SeekBy(int64_t distance) { return host::SetFilePointer(h_, distance, host::kFileCurrent) >= 0; }
bool FileSource::Read(void* buffer, uint32_t size) {
  uint32_t got = 0;
  return host::ReadFile(h_, buffer, size, &got) && got == size;
}

bool KeptSource::SeekTo(int64_t offset) {
  if (offset < 0 || offset > size_) return false;
  pos_ = offset;
  return true;
}
bool KeptSource::Read(void* buffer, uint32_t size) {
  if (pos_ < 0 || static_cast<uint64_t>(pos_) > headSize_ || size > headSize_ - static_cast<size_t>(pos_)) return false;
  std::memcpy(buffer, head_ + pos_, size);
  pos_ += size;
  return true;
}

bool MemorySource::SeekTo(int64_t offset) {
  if (offset < 0 || static_cast<uint64_t>(offset) > size_) return false;
  pos_ = static_cast<size_t>(offset);
  return true;
}
bool MemorySource::Read(void* buffer, uint32_t size) {
  if (size > size_ - pos_) return false;
  std::memcpy(buffer, data_ + pos_, size);
  pos_ += size;
  return true;
}

bool FindEntry(Source& archive, std::string_view name, FileWindow* window) {
  // A name longer than the field would otherwise match an entry that holds
  // only its first 32 bytes; an empty name is no file at all.
  if (name.empty() || name.size() > kNameSize) return false;
  const uint8_t firstByte = static_cast<uint8_t>(name[0]);
  if (firstByte >= kGroupCount) return false;

  const int64_t archiveSize = archive.Size();
  if (archiveSize < static_cast<int64_t>(kDirectoryOffset)) return false;
  unsigned char index[kIndexSize];
  if (!archive.SeekTo(kIndexOffset) || !archive.Read(index, kIndexSize)) return false;
  const uint64_t first = host::LoadLe32(index + firstByte * 8);
  const uint64_t count = host::LoadLe32(index + firstByte * 8 + 4);
  if (count == 0) return false;
  // The whole group must lie inside the archive (64-bit sums cannot wrap).
  const uint64_t entriesInFile = (static_cast<uint64_t>(archiveSize) - kDirectoryOffset) / kEntrySize;
  if (first + count > entriesInFile) return false;

  unsigned char key[kNameSize] = {};
  std::memcpy(key, name.data(), name.size());

  // Binary search over entries [first, first + count), moving from one
  // probed name to the next by relative seeks.
  uint64_t lo = first, hi = first + count;
  int64_t pos = kIndexOffset + kIndexSize;  // where the index read left us
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    const int64_t at = kDirectoryOffset + static_cast<int64_t>(mid) * kEntrySize;
    unsigned char entry[kEntrySize];
    if (!archive.SeekBy(at - pos) || !archive.Read(entry, kNameSize)) return false;
    pos = at + kNameSize;
    const int cmp = std::memcmp(entry, key, kNameSize);  // unsigned bytes
    if (cmp < 0) {
      lo = mid + 1;
    } else if (cmp > 0) {
      hi = mid;
    } else {
      if (!archive.Read(entry + kNameSize, kEntrySize - kNameSize)) return false;
      const uint64_t size = host::LoadLe32(entry + kNameSize);
      const uint64_t offset = host::LoadLe32(entry + kNameSize + 4);
      // end must fit the window's 32-bit field and lie inside the archive.
      if (offset + size > static_cast<uint64_t>(archiveSize) || offset + size > UINT32_MAX) return false;
      if (!archive.SeekTo(static_cast<int64_t>(offset))) return false;
      if (window) *window = FileWindow{uint32_t(offset), uint32_t(offset + size), uint32_t(size)};
      return true;
    }
  }
  return false;
}

}  // namespace kuv::pac
