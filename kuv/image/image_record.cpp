/*
 * Gives a record its zeroed pixels and takes them away, keeping sizes and buffer in step:
 * allocation frees the old picture first and sets the sizes only once memory is there, so failure
 * leaves the record empty.
 */
#include "kuv/image/image_record.h"

#include <new>

namespace kuv {

bool ImageRecordAlloc(ImageRecord* record, int width, int height) {
  ImageRecordFree(record);
  if (!ImageSizeOk(width, height)) return false;
  try {
    record->pixels = host::ZeroedArray<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  record->width = width;
  record->height = height;
  record->byteSize = static_cast<uint32_t>(static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4);
  return true;
}

void ImageRecordFree(ImageRecord* record) {
  record->pixels = host::ZeroedArray<uint32_t>();
  record->width = record->height = 0;
  record->byteSize = 0;
}

}  // namespace kuv
