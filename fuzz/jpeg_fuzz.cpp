// Full JPEG decodes over arbitrary bytes (the start marker is forced).
#include <cstdint>
#include <vector>

#include "fuzz/support/image_support.h"
#include "kuv/core/debug/trace.h"

// Forcing the start marker lets mutated inputs get past the format check and into the decoder. An
// input under two bytes is first padded with zeros, so both marker writes stay inside the vector.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() < 2) bytes.resize(2);
  bytes[0] = 0xFF;
  bytes[1] = 0xD8;
  if (!fuzz::ClaimedSizeFits(bytes.data(), bytes.size())) return 0;
  kuv::ImageRecord record;
  if (kuv::JpegDecode(bytes.data(), bytes.size(), &record) &&
      record.pixels.size() != size_t(record.width) * size_t(record.height))
    __builtin_trap();
  kuv::TraceClear();
  return 0;
}
