// Full PNG decodes over arbitrary bytes (the signature is forced). A picture
// that decodes encodes and decodes again to the same pixels.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/image_support.h"
#include "kuv/core/debug/trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> bytes(data, data + size);
  // A shorter input grows with zeros to the signature's eight bytes, so the copy below never
  // writes past the vector; longer inputs keep their length and lose their first eight bytes.
  if (bytes.size() < sizeof kSignature) bytes.resize(sizeof kSignature);
  std::memcpy(bytes.data(), kSignature, sizeof kSignature);
  if (!fuzz::ClaimedSizeFits(bytes.data(), bytes.size())) return 0;
  kuv::ImageRecord first;
  if (kuv::PngDecode(bytes.data(), bytes.size(), &first)) {
    if (first.pixels.size() != size_t(first.width) * size_t(first.height)) __builtin_trap();
    std::string encoded;
    kuv::PixelView view{first.pixels.data(), first.width, first.height, first.width};
    // A picture with no width or height is not encoded again. Alpha is kept in the encoding
    // because the comparison covers whole 32-bit pixels, and dropping it would make a translucent
    // picture differ.
    if (first.width > 0 && first.height > 0 && kuv::PngEncode(view, true, &encoded)) {
      kuv::ImageRecord second;
      if (!kuv::PngDecode(reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size(), &second) ||
          second.pixels != first.pixels)
        __builtin_trap();
    }
  }
  kuv::TraceClear();
  return 0;
}
