/*
 * Keeps decoded pictures in the reference-counted slots of a fixed table. QimDecodeImage takes a
 * slot, decodes into a local record by format, and TakeRecord moves that record into the slot; if
 * a step fails, the slot is released again. Callers hold pointers into the table's vector, so it
 * must not be resized while slots are in use. Acquire and release change inUse together with the
 * count that makes a slot taken or free.
 */
#include "kuv/image/image_slot.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kuv/image/image.h"
#include "kuv/image/qim.h"

namespace kuv {

namespace {

bool InTable(const ImageSlotTable& table, const ImageSlot* slot) {
  if (!slot || table.slots.empty()) return false;
  const ImageSlot* first = table.slots.data();
  return slot >= first && slot < first + table.slots.size();
}

// Moves a decoded record into the slot.
int TakeRecord(ImageSlot* slot, ImageRecord&& record) {
  try {
    slot->record = std::make_unique<ImageRecord>(std::move(record));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Read from the slot's record, since the argument has been moved from. If the allocation above
  // failed, the slot still has its earlier picture and size.
  slot->width = slot->record->width;
  slot->height = slot->record->height;
  return 1;
}

}  // namespace

std::string_view ImageSlotName(const ImageSlot& slot) {
  return std::string_view(slot.name, strnlen(slot.name, kImageSlotNameBytes));
}

// Does not look for an equal name: acquiring one name twice takes two slots.
ImageSlot* ImageSlotAcquire(ImageSlotTable* table, std::string_view name) {
  if (!table) return nullptr;
  for (ImageSlot& s : table->slots) {
    if (s.refCount != 0) continue;
    s.refCount = 1;
    // Cleared first so that a shorter name ends in NUL. A name of 32 bytes or more fills the array
    // without one, hence the strnlen in ImageSlotName.
    std::memset(s.name, 0, sizeof s.name);
    std::memcpy(s.name, name.data(), std::min(name.size(), kImageSlotNameBytes));
    ++table->inUse;
    return &s;
  }
  return nullptr;
}

int ImageSlotAllocPixels(ImageSlot* slot, int width, int height) {
  if (!slot) return 0;
  ImageRecord record;
  if (!ImageRecordAlloc(&record, width, height)) return 0;
  return TakeRecord(slot, std::move(record));
}

int ImageSlotRelease(ImageSlotTable* table, ImageSlot* slot) {
  // A slot already at 0 is refused; otherwise a second release would lower inUse again.
  if (!table || !InTable(*table, slot) || slot->refCount <= 0) return 0;
  if (--slot->refCount == 0) {
    std::memset(slot->name, 0, sizeof slot->name);
    slot->record.reset();
    slot->width = slot->height = 0;
    --table->inUse;
  }
  return 1;
}

int GdipDecodeToSlot(ImageSlot* slot, const uint8_t* data, size_t size) {
  if (!slot) return 0;
  ImageRecord record;
  const ImageFormat f = ImageFormatOf(data, size);
  const bool ok = f == ImageFormat::kPng ? PngDecode(data, size, &record)
                  : f == ImageFormat::kJpeg ? JpegDecode(data, size, &record)
                                            : false;
  return ok ? TakeRecord(slot, std::move(record)) : 0;
}

ImageSlot* QimDecodeImage(ImageSlotTable* table, std::string_view name, const uint8_t* data, size_t size) {
  ImageSlot* slot = ImageSlotAcquire(table, name);
  if (!slot) return nullptr;
  int ok = 0;
  switch (ImageFormatOf(data, size)) {
    case ImageFormat::kQim: {
      // Unpacked before the pixels are allocated: a damaged file costs none.
      ImageRecord record;
      ok = QimDecodeToRecord(data, size, &record) && TakeRecord(slot, std::move(record));
      break;
    }
    case ImageFormat::kPng:
    case ImageFormat::kJpeg:
      ok = GdipDecodeToSlot(slot, data, size);
      break;
    default: {
      ImageRecord record;
      ok = TgaBmpRead(&record, data, size) && TakeRecord(slot, std::move(record));
      break;
    }
  }
  if (ok) return slot;
  // The count is still 1 from the acquire, so this one release frees the slot and clears its name.
  ImageSlotRelease(table, slot);
  return nullptr;
}

}  // namespace kuv
