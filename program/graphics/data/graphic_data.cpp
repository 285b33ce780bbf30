/*
 * Reads graphic.dat into one block, undoes its scrambling when the first byte marks it, and finds
 * records by the bucket of a name's first byte and then a linear search. A lookup before a
 * successful load finds nothing, and loading again frees the old block first. A found record is
 * applied separately, which copies it into the object and sends the selected settings to its
 * sprite.
 */
#include "program/graphics/data/graphic_data.h"

#include <cstring>

#include "host/bytes.h"
#include "program/engine/state/data_format.h"
#include "program/engine/state/script_load.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/object/graphic_object.h"
#include "program/kuvapi/kuv_api.h"

namespace {

// The buckets are a copy, but records points into image, so the image must stay allocated as long
// as the table is in use.
struct Table {
  uint8_t* image;  // the whole file and one zero byte
  uint32_t size;
  uint8_t buckets[kGraphicBucketCount * kGraphicBucketSize];
  const uint8_t* records;
  int loaded;
};
Table g_table;

// The allocator takes an int, so a size above INT32_MAX is refused here rather than turned
// negative.
uint8_t* CountedBlock(uint32_t bytes) {
  return bytes > uint32_t(INT32_MAX) ? nullptr : static_cast<uint8_t*>(Kuv().KuvMemoryAlloc(int(bytes), 1));
}

}  // namespace

int AdvGraphicInfoLoad() {
  AdvGraphicInfoFree();
  uint32_t size = 0, read = 0;
  uint8_t* image = AdvPlatformFileRead("graphic.dat", CountedBlock, &size, &read);
  if (!image) return 0;
  // At least 2056 bytes also keeps the later unsigned subtractions of the header size and
  // kGraphicRecordsAt from wrapping.
  if (read < kGraphicRecordsAt) {
    Kuv().KuvMemoryFree(image);
    return 0;
  }
  if (image[0] == kDataScrambledMark) AdvDataUnscramble(image + kDataHeaderSize, read - kDataHeaderSize);
  g_table.image = image;
  g_table.size = read;
  std::memcpy(g_table.buckets, image + kGraphicBucketsAt, sizeof g_table.buckets);
  g_table.records = image + kGraphicRecordsAt;
  g_table.loaded = 1;
  return 1;
}

void AdvGraphicInfoFree() {
  if (g_table.image) Kuv().KuvMemoryFree(g_table.image);
  g_table = Table{};
}

int AdvGraphicFindInfo(const char name[32], GraphicInfo* out) {
  std::memset(out, 0, sizeof *out);
  if (!g_table.loaded || !name) return 0;
  const uint8_t first = uint8_t(name[0]);
  if (first >= kGraphicBucketCount) return 0;
  const uint8_t* bucket = g_table.buckets + first * kGraphicBucketSize;
  const uint32_t count = host::LoadLe16(bucket);
  const uint64_t offset = host::LoadLe32(bucket + 4);
  const uint64_t area = g_table.size - kGraphicRecordsAt;
  // The sum is 64-bit, so it can't wrap. With a 2320-byte file the area is 264: offset 132 with
  // one record ends at 264 and passes, with two it ends at 396 and is refused.
  if (offset + uint64_t(count) * sizeof(GraphicInfo) > area) return 0;
  const uint8_t* r = g_table.records + offset;
  for (uint32_t n = 0; n < count; ++n, r += sizeof(GraphicInfo)) {
    // Bytes after the name's terminator count too, so the key must be padded exactly as the record
    // is.
    if (std::memcmp(r, name, 32) == 0) {
      std::memcpy(out, r, sizeof *out);
      return 1;
    }
  }
  return 0;
}

void AdvGraphicSetInfo(GraphicObject* object, const GraphicInfo* info, uint32_t mask) {
  if (!object || !info || info->flags == 0) return;
  object->info = *info;
  // Centre and position have two bits each, and either bit is enough to set both coordinates.
  const uint32_t m = mask & info->flags;
  KuvApi& kuv = Kuv();
  const KuvHandle h = object->hSprite;
  if (m & kInfoRenderMode) kuv.KuvSpriteSetRenderMode(h, int32_t(uint32_t(info->renderMode) + 1));
  if (m & kInfoAnime) {
    // A 32-byte name may have no terminator; the 33rd byte supplies it.
    char name[33] = {};
    std::memcpy(name, info->anime, 32);
    AdvGraphicLater().animLoad(name, object);
  }
  if (m & kInfoColour) kuv.KuvSpriteSetColor(h, info->colour);
  if (m & kInfoScale) {
    const float scale = float(info->scale / 100.0);
    kuv.KuvSpriteSetScale(h, scale, scale);
  }
  if (m & kInfoPosition) kuv.KuvSpriteMovePos(h, float(info->x), float(info->y), 0.0f);
  if (m & kInfoCentre) kuv.KuvSpriteSetCenterOffset(h, info->centreX, info->centreY);
}
