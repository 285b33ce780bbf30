// Reading a data file found through the search folders into a buffer of the
// caller's: loads run on several threads, so none reads into shared scratch.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kuv {

// The first `limit` bytes of the file's data (all of it when it is shorter);
// false when the file is found nowhere, memory runs out or a read fails.
bool FileReadData(const char* name, std::vector<uint8_t>* out, size_t limit = SIZE_MAX);

}  // namespace kuv
