// The TGA reader over arbitrary bytes (anything not beginning "BM").
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kuv/image/image.h"
#include "kuv/core/debug/trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') bytes[0] = 'T';
  kuv::ImageRecord record;
  kuv::TgaBmpRead(&record, bytes.data(), bytes.size());
  // Trace lines are dropped, so that nothing stays from one input to the next.
  kuv::TraceClear();
  return 0;
}
