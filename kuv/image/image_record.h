// Decoded pictures and views of pixels, shared by every image decoder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/zeroed_array.h"

namespace kuv {

// Largest picture any decoder makes: width x height x 4 at most 256 MiB,
// each side at most 65536. Sizes in files are not trusted; this bounds what
// a header can ask for (and how many empty rows a loop may walk).
constexpr uint64_t kImageMaxBytes = uint64_t{256} << 20;
constexpr int64_t kImageMaxSide = 65536;

inline bool ImageSizeOk(int64_t width, int64_t height) {
  return width >= 0 && height >= 0 && width <= kImageMaxSide && height <= kImageMaxSide &&
         static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 <= kImageMaxBytes;
}

// A decoded picture: top row first, no padding, zero-filled when allocated.
struct ImageRecord {
  int width = 0;
  int height = 0;
  host::ZeroedArray<uint32_t> pixels;
  uint32_t byteSize = 0;  // width x height x 4
};

// Allocates width x height zero pixels; false (record emptied) when the size
// is out of range or memory runs out.
bool ImageRecordAlloc(ImageRecord* record, int width, int height);
void ImageRecordFree(ImageRecord* record);

// Pixels someone else owns: pitch counts pixels.
struct PixelView {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
};

}  // namespace kuv
