// The GIF reader over arbitrary bytes: giflib's memory reader, the first
// frame into a store that must match the logical screen's size.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/image_support.h"
#include "kuv/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Screens the decoder would allocate in full are skipped: they only slow
  // the run down.
  if (size >= 10 && uint64_t(data[6] | data[7] << 8) * uint64_t(data[8] | data[9] << 8) * 4 > fuzz::kImageCapBytes)
    return 0;
  kuv::ImageRecord record;
  if (kuv::GifDecode(data, size, &record) &&
      (record.width <= 0 || record.height <= 0 ||
       record.pixels.size() != static_cast<size_t>(record.width) * static_cast<size_t>(record.height)))
    __builtin_trap();
  return 0;
}
