// The GIF reader over arbitrary bytes: giflib's memory reader, the first
// frame into a store that must match the logical screen's size.
#include <cstddef>
#include <cstdint>

#include "kuv/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kuv::ImageRecord record;
  if (kuv::GifDecode(data, size, &record) &&
      (record.width <= 0 || record.height <= 0 ||
       record.pixels.size() != static_cast<size_t>(record.width) * static_cast<size_t>(record.height)))
    __builtin_trap();
  return 0;
}
