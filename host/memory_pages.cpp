#include "host/memory_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

namespace host {

namespace {

// /proc/self/pagemap: one 64-bit word a page, bit 63 present, bit 62 swapped.
class PageMap {
 public:
  static PageMap& Get() {
    static PageMap m;
    return m;
  }

  bool Used(uintptr_t firstPage, size_t count, std::vector<uint8_t>* used) {
#if defined(__linux__)
    if (fd_ < 0) return false;
    std::lock_guard<std::mutex> guard(lock_);
    words_.resize(count);
    const off_t at = off_t(firstPage / kMemoryPage * sizeof(uint64_t));
    const size_t bytes = count * sizeof(uint64_t);
    if (::pread(fd_, words_.data(), bytes, at) != ssize_t(bytes)) return false;
    used->resize(count);
    for (size_t i = 0; i < count; ++i) (*used)[i] = (words_[i] >> 62) != 0;
    return true;
#else
    (void)firstPage, (void)count, (void)used;
    return false;
#endif
  }

 private:
#if defined(__linux__)
  PageMap() : fd_(::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC)) {
    // A map with other pages, or one that does not report a page just
    // written as in use, cannot be trusted to tell unwritten pages either.
    if (fd_ < 0) return;
    alignas(4096) static unsigned char probe[2 * kMemoryPage];
    const uintptr_t page = (reinterpret_cast<uintptr_t>(probe) + kMemoryPage - 1) & ~(kMemoryPage - 1);
    *reinterpret_cast<volatile unsigned char*>(page) = 1;
    uint64_t word = 0;
    if (::sysconf(_SC_PAGESIZE) != long(kMemoryPage) ||
        ::pread(fd_, &word, sizeof word, off_t(page / kMemoryPage * sizeof word)) != ssize_t(sizeof word) ||
        (word >> 62) == 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  int fd_;
  std::mutex lock_;
  std::vector<uint64_t> words_;
#endif
};

}  // namespace

bool PagesInUse(const void* p, size_t size, std::vector<uint8_t>* used) {
  if (size == 0) {
    used->clear();
    return true;
  }
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = begin & ~(kMemoryPage - 1);
  const size_t pages = size_t((begin + size - 1 - first) / kMemoryPage + 1);
  return PageMap::Get().Used(first, pages, used);
}

}  // namespace host
