// The software device's image table: fixed capacity, chosen when the device
// is created. A slot is free while its reference count is 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "kuv/image/image_record.h"

namespace kuv {

constexpr size_t kImageSlotNameBytes = 32;

struct ImageSlot {
  std::unique_ptr<ImageRecord> record;
  int width = 0;
  int height = 0;
  int refCount = 0;
  char name[kImageSlotNameBytes] = {};  // the first 32 bytes; NUL-terminated only when shorter
};

struct ImageSlotTable {
  explicit ImageSlotTable(size_t capacity) : slots(capacity) {}
  std::vector<ImageSlot> slots;
  int inUse = 0;
};

// The stored name, up to its first NUL or all 32 bytes.
std::string_view ImageSlotName(const ImageSlot& slot);

// Takes the first free slot (reference count 1) and stores the name's first
// 32 bytes; null when the table is full.
ImageSlot* ImageSlotAcquire(ImageSlotTable* table, std::string_view name);
// Gives the slot a zero-filled width x height image; 1, or 0 when the size
// is out of range or memory runs out (width and height set only on success).
int ImageSlotAllocPixels(ImageSlot* slot, int width, int height);
// Lowers the reference count; at 0 the name is cleared, the pixels freed and
// the table's count lowered. 1, or 0 when the slot is not a taken slot of
// the table.
int ImageSlotRelease(ImageSlotTable* table, ImageSlot* slot);

// Fills the slot from PNG or JPEG bytes; 1 or 0.
int GdipDecodeToSlot(ImageSlot* slot, const uint8_t* data, size_t size);

// The software device's decoder: acquires a slot under the name, recognises
// the format and fills the slot; the slot, or null (a failed decode gives
// its slot back at once).
ImageSlot* QimDecodeImage(ImageSlotTable* table, std::string_view name, const uint8_t* data, size_t size);

}  // namespace kuv
