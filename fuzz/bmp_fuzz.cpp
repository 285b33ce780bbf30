// The BMP reader over arbitrary bytes: the first two are made "BM".
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kuv/image/image.h"
#include "kuv/core/debug/trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() < 2) bytes.resize(2);
  bytes[0] = 'B';
  bytes[1] = 'M';
  kuv::ImageRecord record;
  kuv::TgaBmpRead(&record, bytes.data(), bytes.size());
  // Trace lines are dropped, so that nothing stays from one input to the next.
  kuv::TraceClear();
  return 0;
}
