// Lookup of one entry in a .pac archive. The archive is read through a small
// byte-source interface so that the same code serves open files and, in the
// fuzzer and tests, bytes in memory.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/file.h"
#include "kuv/include/kuv.h"
#include "kuv/core/files/pac_format.h"

namespace kuv::pac {

class Source {
 public:
  virtual ~Source() = default;
  // Size of the whole archive in bytes, or -1.
  virtual int64_t Size() = 0;
  // Moves to an absolute position.
  virtual bool SeekTo(int64_t offset) = 0;
  // Moves by a distance from the current position.
  virtual bool SeekBy(int64_t distance) = 0;
  // Reads exactly size bytes; false on an error or a short read.
  virtual bool Read(void* buffer, uint32_t size) = 0;
};

// An open file of the host layer; the handle stays the caller's.
class FileSource final : public Source {
 public:
  explicit FileSource(host::FileHandle h) : h_(h) {}
  int64_t Size() override;
  bool SeekTo(int64_t offset) override;
  bool SeekBy(int64_t distance) override;
  bool Read(void* buffer, uint32_t size) override;

 private:
  host::FileHandle h_;
};

// Bytes in memory.
class MemorySource final : public Source {
 public:
  MemorySource(const void* data, size_t size) : data_(static_cast<const unsigned char*>(data)), size_(size) {}
  int64_t Size() override { return static_cast<int64_t>(size_); }
  bool SeekTo(int64_t offset) override;
  bool SeekBy(int64_t distance) override { return SeekTo(static_cast<int64_t>(pos_) + distance); }
  bool Read(void* buffer, uint32_t size) override;

 private:
  const unsigned char* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The head of an archive kept in memory (its index and directory) standing
// for the whole archive: sizes and positions are the archive's, and only the
// kept bytes can be read.
class KeptSource final : public Source {
 public:
  KeptSource(const void* head, size_t headSize, int64_t archiveSize)
      : head_(static_cast<const unsigned char*>(head)), headSize_(headSize), size_(archiveSize) {}
  int64_t Size() override { return size_; }
  bool SeekTo(int64_t offset) override;
  bool SeekBy(int64_t distance) override { return SeekTo(pos_ + distance); }
  bool Read(void* buffer, uint32_t size) override;

 private:
  const unsigned char* head_;
  size_t headSize_;
  int64_t size_;
  int64_t pos_ = 0;
};

// Looks up name (already an entry name: see EntryName) in the archive. On a
// hit fills *window with where the data lies, leaves the source positioned at
// the data and returns true. Every value read from the archive is checked
// against the archive's size first, so a damaged archive finds nothing.
bool FindEntry(Source& archive, std::string_view name, FileWindow* window);

}  // namespace kuv::pac
