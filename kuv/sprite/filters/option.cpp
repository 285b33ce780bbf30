// The option word: re-processing a sprite's own pixels, undone by option 0
// from the backup taken before the first option.
#include <array>
#include <cstring>

#include "host/error.h"
#include "kuv/render/pixel/pixel.h"
#include "kuv/sprite/filters/filters.h"
#include "kuv/sprite/sprite_pixels.h"

namespace kuv {
namespace {

struct ToneStop {
  int level;
  uint32_t colour;  // 0x00RRGGBB
};
constexpr ToneStop kToneStops[] = {{0, 0x00000C},   {32, 0x142744},  {64, 0x2F4D70}, {128, 0x6D92B1},
                                   {192, 0xB4CCDD}, {240, 0xEDF3F7}, {255, 0xFFFFFF}};

// Between two stops each channel runs linearly, rounded to nearest.
constexpr std::array<uint32_t, 256> MakeToneTable() {
  std::array<uint32_t, 256> t{};
  for (size_t k = 0; k + 1 < std::size(kToneStops); ++k) {
    const ToneStop a = kToneStops[k], b = kToneStops[k + 1];
    const int span = b.level - a.level;
    for (int g = a.level; g <= b.level; ++g) {
      uint32_t c = 0;
      for (int sh = 0; sh < 24; sh += 8) {
        const int ca = static_cast<int>((a.colour >> sh) & 255u), cb = static_cast<int>((b.colour >> sh) & 255u);
        const int v = (2 * (ca * span + (cb - ca) * (g - a.level)) + span) / (2 * span);
        c |= static_cast<uint32_t>(v) << sh;
      }
      t[static_cast<size_t>(g)] = c;
    }
  }
  return t;
}
constexpr std::array<uint32_t, 256> kToneTable = MakeToneTable();
static_assert(kToneTable[32] == 0x142744 && kToneTable[240] == 0xEDF3F7 && kToneTable[255] == 0xFFFFFF);

// Blur levels 0x105 ... 0x805: halved (nearest), blurred with kernel row
// n - 1, scaled back up bilinearly.
void HalfSizeBlur(uint32_t* pixels, int width, int height, int level) {
  const int hw = width / 2, hh = height / 2;
  if (hw <= 0 || hh <= 0) return;
  WorkBuffer<uint32_t> half(static_cast<uint64_t>(hw) * hh), blurred(static_cast<uint64_t>(hw) * hh);
  if (!half || !blurred) return;
  PixelScaleNearest(half.get(), hw, hh, pixels, width, height, 0.5f, 0.5f);
  if (PixelBlur16(blurred.get(), half.get(), hw, hh, hw, level))
    PixelScaleBilinear(pixels, width, height, blurred.get(), hw, hh, 2.0f, 2.0f);
}

void ApplyOption(uint32_t* pixels, int width, int height, int option) {
  switch (option) {
    case 1:
      PixelGreyRow(pixels, width, height, kToneTable.data());
      return;
    case 2:
      PixelGreyRow(pixels, width, height, nullptr);
      return;
    case 3:
      PixelSmooth5(pixels, width, height, width);
      return;
    case 4:
      PixelInvertRect(pixels, width, height, width);
      return;
    default:
      if ((option & 0xFF) == 5 && option >= 0x105 && option <= 0x805)
        HalfSizeBlur(pixels, width, height, (option >> 8) - 1);
      return;
  }
}

// Option 0. The backup goes back only into a store of the size it was
// taken from (a texture load may have resized it since); it is dropped
// either way once the store could be locked.
int RestoreBackup(SpriteRecord* s) {
  if (!s->backup) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 1;
  }
  bool restored = false;
  {
    LockedStore store(s->handle);
    if (!store.ok()) {
      host::SetLastError(host::kErrorInvalidHandle);
      return 1;
    }
    if (store.pitch == s->backupWidth && store.rows == s->backupHeight) {
      std::memcpy(store.pixels, s->backup, s->backupBytes);
      restored = true;
    }
  }
  KuvMemoryFree(s->backup);
  s->backup = nullptr;
  s->backupBytes = 0;
  s->backupWidth = s->backupHeight = 0;
  host::SetLastError(restored ? host::kErrorSuccess : host::kErrorInvalidHandle);
  return 1;
}

}  // namespace

const uint32_t* ToneTable() { return kToneTable.data(); }

}  // namespace kuv

// Works on the whole store (under a texture the padding too). The pixels
// are processed in a copy, so that on the work thread the frames go on
// meanwhile; the result is written back inside the render lock.
extern "C" int KuvSpriteSetOption(KuvHandle sprite, int option) {
  kuv::SpriteRecord* s = kuv::SpriteOrError(sprite);
  if (!s || !s->surface) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  s->option = option;
  if (option == 0) return kuv::RestoreBackup(s);

  kuv::RenderLockYield yield;
  int width = 0, height = 0;
  kuv::WorkBuffer<uint32_t> work(0);
  {
    kuv::LockedStore store(sprite);
    if (!store.ok()) return 1;
    width = store.pitch;
    height = store.rows;
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    kuv::WorkBuffer<uint32_t> copy(count);
    if (!copy) return 0;
    work.swap(copy);
    std::memcpy(work.get(), store.pixels, count * 4);
    if (!s->backup) {
      // Without a backup the option could not be undone: nothing is changed.
      if (count * 4 > INT32_MAX) return 0;
      s->backup = static_cast<uint32_t*>(KuvMemoryAlloc(static_cast<int>(count * 4), 0));
      if (!s->backup) return 0;
      std::memcpy(s->backup, store.pixels, count * 4);
      s->backupBytes = static_cast<uint32_t>(count * 4);
      s->backupWidth = width;
      s->backupHeight = height;
    }
  }
  yield.Leave();
  kuv::ApplyOption(work.get(), width, height, option);
  yield.Enter();
  kuv::LockedStore store(sprite);
  if (store.ok() && store.pitch == width && store.rows == height)
    std::memcpy(store.pixels, work.get(), static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return 1;
}
