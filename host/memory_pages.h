// Which pages of the process's memory were ever written, where the system
// tells: a page of zero-filled memory (heap, statics) that was never written
// reads as zero, and looking at it would map it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// The size of the pages that PagesInUse reports on.
constexpr uintptr_t kMemoryPage = 4096;

// Fills used[i] for each page from the one holding p to the one holding the
// last of size bytes: non-zero when the page may hold data (in memory or
// swapped out). False when the system cannot tell; only meaningful for
// memory that came zero-filled, not for a file's pages.
bool PagesInUse(const void* p, size_t size, std::vector<uint8_t>* used);

}  // namespace host
