// Alpha masks and the displacement map.
#include <algorithm>
#include <cmath>

#include "host/error.h"
#include "kuv/sprite/sprite_pixels.h"

namespace kuv {
namespace {

// alpha = alpha x m >> 8, with m the mask pixel's blue byte (or 255 - m),
// over a span already clipped to the store and the mask.
void MaskSpan(const LockedStore& store, const Span& s, const uint32_t* mask, int64_t maskPitch, bool invert) {
  for (int64_t i = 0; i < s.h; ++i) {
    uint32_t* row = store.Row(s.y + i) + s.x;
    const uint32_t* m = mask + (s.sy + i) * maskPitch + s.sx;
    for (int64_t j = 0; j < s.w; ++j) {
      uint32_t k = m[j] & 255u;
      if (invert) k = 255u - k;
      row[j] = (row[j] & 0x00FFFFFFu) | ((((row[j] >> 24) * k) >> 8) << 24);
    }
  }
}

int MaskWithImage(KuvHandle sprite, int x, int y, int width, int height, const MaskImage* mask, int maskX, int maskY,
                  bool invert) {
  if (!SpriteOrError(sprite)) return 0;
  if (!mask || !mask->pixels) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  if (width <= 0 || height <= 0) return 0;
  LockedStore store(sprite);
  if (!store.ok()) return 0;
  Span s{x, y, maskX, maskY, width, height};
  if (ClipSpan(&s, store.pitch, store.rows, mask->width, mask->height))
    MaskSpan(store, s, mask->pixels, mask->width, invert);
  return 1;
}

// Position p wrapped into 0..size-1.
inline int64_t Wrap(int64_t p, int64_t size) {
  const int64_t m = p % size;
  return m < 0 ? m + size : m;
}

}  // namespace
}  // namespace kuv

using kuv::LockedStore;
using kuv::Span;

extern "C" int KuvSpriteMaskAlpha(KuvHandle sprite, int x, int y, int width, int height, const MaskImage* mask,
                                  int maskX, int maskY) {
  return kuv::MaskWithImage(sprite, x, y, width, height, mask, maskX, maskY, false);
}

extern "C" int KuvSpriteMaskAlpha2(KuvHandle sprite, int x, int y, int width, int height, const MaskImage* mask,
                                   int maskX, int maskY) {
  return kuv::MaskWithImage(sprite, x, y, width, height, mask, maskX, maskY, true);
}

extern "C" int KuvSpriteMaskAlphaEx(KuvHandle sprite, int x, int y, int width, int height, KuvHandle mask, int maskX,
                                    int maskY, int flags) {
  if (!kuv::SpriteOrError(sprite) || !kuv::SpriteOrError(mask)) return 0;
  if (width <= 0 || height <= 0) return 0;
  LockedStore store(sprite);
  if (!store.ok()) return 0;
  LockedStore m(mask, &store);
  if (!m.ok()) return 0;
  Span s{x, y, maskX, maskY, width, height};
  if (kuv::ClipSpan(&s, store.pitch, store.rows, m.pitch, m.rows))
    kuv::MaskSpan(store, s, m.pixels, m.pitch, flags & 1);
  return 1;
}

// The rect is clipped to the sprite; the mask pattern stays where the whole
// rect would have put it.
extern "C" int KuvSpriteApplyAlphaMask(KuvHandle sprite, int x, int y, int width, int height, KuvHandle mask,
                                       float offsetX, float offsetY, float stepX, float stepY) {
  if (!kuv::SpriteOrError(sprite) || !kuv::SpriteOrError(mask)) return 0;
  if (width <= 0 || height <= 0) return 0;
  if (!(stepX > 0.0f) || !(stepY > 0.0f) || !std::isfinite(stepX) || !std::isfinite(stepY) || !std::isfinite(offsetX) ||
      !std::isfinite(offsetY))
    return 0;
  LockedStore store(sprite);
  if (!store.ok()) return 0;
  LockedStore m(mask, &store);
  if (!m.ok()) return 0;
  Span s{x, y, 0, 0, width, height};
  if (!kuv::ClipRect(&s, store.pitch, store.rows)) return 1;
  const float mw = static_cast<float>(m.pitch), mh = static_cast<float>(m.rows);
  // fmod, then the size added to a negative result; float rounding may land
  // on the size itself, which is the last pixel. A position that overflowed
  // to infinity (a tiny step) has no place in the mask: its first pixel.
  auto cell = [](float p, float size, int limit) {
    float f = std::fmod(p, size);
    if (f < 0.0f) f += size;
    if (!(f >= 0.0f)) return 0;
    return f >= static_cast<float>(limit) ? limit - 1 : static_cast<int>(f);
  };
  for (int64_t i = 0; i < s.h; ++i) {
    const int v = cell(static_cast<float>(s.sy + i) / stepY + offsetY, mh, m.rows);
    const uint32_t* mrow = m.Row(v);
    uint32_t* row = store.Row(s.y + i) + s.x;
    for (int64_t j = 0; j < s.w; ++j) {
      const int u = cell(static_cast<float>(s.sx + j) / stepX + offsetX, mw, m.pitch);
      row[j] = (row[j] & 0x00FFFFFFu) | ((((row[j] >> 24) * (mrow[u] & 255u)) >> 8) << 24);
    }
  }
  return 1;
}

extern "C" int KuvSpriteDisplacementMap(KuvHandle destination, int x, int y, int width, int height, KuvHandle map,
                                        int mapX, int mapY, int mapStepX, int mapStepY, KuvHandle source, int sx,
                                        int sy, int amountX, int amountY) {
  if (!kuv::SpriteOrError(destination) || !kuv::SpriteOrError(map) || !kuv::SpriteOrError(source)) return 0;
  if (width <= 0 || height <= 0 || mapStepX < 1 || mapStepY < 1) return 0;
  LockedStore dst(destination);
  if (!dst.ok()) return 0;
  LockedStore mp(map, &dst);
  if (!mp.ok()) return 0;
  LockedStore src(source, source == destination ? &dst : &mp);
  if (!src.ok()) return 0;
  // Only the columns and rows that land inside the destination can change.
  const int64_t j0 = std::max<int64_t>(0, -int64_t{x}), j1 = std::min<int64_t>(width, int64_t{dst.pitch} - x);
  const int64_t i0 = std::max<int64_t>(0, -int64_t{y}), i1 = std::min<int64_t>(height, int64_t{dst.rows} - y);
  for (int64_t i = i0; i < i1; ++i) {
    const uint32_t* mrow = mp.Row(kuv::Wrap(mapY + i / mapStepY, mp.rows));
    uint32_t* drow = dst.Row(y + i);
    for (int64_t j = j0; j < j1; ++j) {
      const uint32_t m = mrow[kuv::Wrap(mapX + j / mapStepX, mp.pitch)];
      const int64_t du = (int64_t{amountX} * (static_cast<int64_t>(m & 255u) - 128) * 257) >> 16;
      const int64_t dv = (int64_t{amountY} * (static_cast<int64_t>((m >> 8) & 255u) - 128) * 257) >> 16;
      const int64_t u = j + sx + du, v = i + sy + dv;
      if (u >= 0 && u < src.pitch && v >= 0 && v < src.rows) drow[x + j] = src.Row(v)[u];
    }
  }
  return 1;
}
