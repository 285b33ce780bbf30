// Fills, discs, clearing by alpha, whole-buffer replacement and single
// pixels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/error.h"
#include "kuv/sprite/sprite_pixels.h"

namespace kuv {
namespace {

using u128 = unsigned __int128;

uint64_t ISqrt(u128 n) {
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<long double>(n)));
  while (static_cast<u128>(r) * r > n) --r;
  while (static_cast<u128>(r + 1) * (r + 1) <= n) ++r;
  return r;
}

// The disc of the midpoint loop (x = 0, y = r, d = 1 - r; spans at rows
// cy +- y of half-width x and at rows cy +- x of half-width y while y >= x)
// in closed form, so that a radius far larger than the image costs one step
// per image row. The loop's y at column x is the largest y with
// x^2 + y^2 - y <= r^2 - 1, and it runs up to the largest x with
// 2x^2 - x <= r^2 - 1.
class MidpointDisc {
 public:
  explicit MidpointDisc(int64_t r) : rr_(r * r - 1) {
    lastX_ = static_cast<int64_t>((1 + ISqrt(1 + static_cast<u128>(8) * static_cast<uint64_t>(rr_))) / 4);
    while (2 * lastX_ * lastX_ - lastX_ > rr_) --lastX_;
    while (2 * (lastX_ + 1) * (lastX_ + 1) - (lastX_ + 1) <= rr_) ++lastX_;
  }
  // Half-width of the span at row offset k (0 <= k), or -1 for no span.
  int64_t HalfWidth(int64_t k) const {
    int64_t best = -1;
    if (k <= lastX_) best = YAt(k);
    const int64_t t = rr_ - k * k + k;
    if (t >= 0) best = std::max(best, std::min(static_cast<int64_t>(ISqrt(static_cast<u128>(t))), lastX_));
    return best;
  }

 private:
  int64_t YAt(int64_t x) const {
    const int64_t t = rr_ - x * x;
    if (t < 0) return -1;
    return static_cast<int64_t>((1 + ISqrt(1 + static_cast<u128>(4) * static_cast<uint64_t>(t))) / 2);
  }
  int64_t rr_;
  int64_t lastX_ = 0;
};

// Runs op(row, pixels) over the rect clipped to the sprite's store.
template <typename RowOp>
int OverRect(KuvHandle sprite, int x, int y, int width, int height, RowOp op) {
  if (!SpriteOrError(sprite)) return 0;
  if (width <= 0 || height <= 0) return 0;
  LockedStore store(sprite);
  if (!store.ok()) return 0;
  Span s{x, y, 0, 0, width, height};
  if (ClipRect(&s, store.pitch, store.rows))
    for (int64_t i = 0; i < s.h; ++i) op(store.Row(s.y + i) + s.x, s.w);
  return 1;
}

// The pixel (x, y) when it lies in the sprite's cell and store, else null.
uint32_t* CellPixel(const SpriteRecord* s, const LockedStore& store, int x, int y) {
  const Extent e = CellExtent(s, store);
  if (x < 0 || y < 0 || x >= e.width || y >= e.height) return nullptr;
  return store.Row(y) + x;
}

}  // namespace
}  // namespace kuv

using kuv::LockedStore;

extern "C" int KuvSpriteBoxFill(KuvHandle sprite, int x, int y, int width, int height, uint32_t colour) {
  return kuv::OverRect(sprite, x, y, width, height,
                       [colour](uint32_t* row, int64_t n) { std::fill_n(row, n, colour); });
}

extern "C" int KuvSpriteCircleFill(KuvHandle sprite, int cx, int cy, int radius, uint32_t colour) {
  if (!kuv::SpriteOrError(sprite)) return 0;
  if (radius <= 0) return 0;
  LockedStore store(sprite);
  if (!store.ok()) return 0;
  const kuv::MidpointDisc disc(radius);
  const int64_t top = std::max<int64_t>(0, int64_t{cy} - radius);
  const int64_t bottom = std::min<int64_t>(store.rows - 1, int64_t{cy} + radius);
  for (int64_t row = top; row <= bottom; ++row) {
    const int64_t h = disc.HalfWidth(row > cy ? row - cy : cy - row);
    if (h < 0) continue;
    const int64_t left = std::max<int64_t>(0, cx - h), right = std::min<int64_t>(store.pitch - 1, cx + h);
    if (left <= right) std::fill(store.Row(row) + left, store.Row(row) + right + 1, colour);
  }
  return 1;
}

extern "C" int KuvSpriteDeleteNoAlpha(KuvHandle sprite, int x, int y, int width, int height) {
  return kuv::OverRect(sprite, x, y, width, height, [](uint32_t* row, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
      if ((row[i] >> 24) == 0) row[i] = 0;
  });
}

extern "C" int KuvSpriteDeleteNoAlpha255(KuvHandle sprite, int x, int y, int width, int height) {
  return kuv::OverRect(sprite, x, y, width, height, [](uint32_t* row, int64_t n) {
    for (int64_t i = 0; i < n; ++i) row[i] = (row[i] >> 24) == 0 ? 0 : row[i] | 0xFF000000u;
  });
}

// The caller's rows (width apart) go row by row into the store, as much of
// each as fits.
extern "C" int KuvSpriteSetBuffer(KuvHandle sprite, const uint32_t* pixels, int width, int height) {
  if (!kuv::SpriteOrError(sprite)) return 0;
  if (!pixels) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  LockedStore store(sprite);
  if (!store.ok()) return 0;
  if (width <= 0 || height <= 0) return 1;
  const int cols = std::min(width, store.pitch), rows = std::min(height, store.rows);
  for (int y = 0; y < rows; ++y)
    std::memcpy(store.Row(y), pixels + static_cast<size_t>(y) * static_cast<size_t>(width),
                static_cast<size_t>(cols) * 4);
  return 1;
}

extern "C" uint32_t KuvGetPixel(KuvHandle sprite, int x, int y) {
  const kuv::SpriteRecord* s = kuv::SpriteOrError(sprite);
  if (!s) return 0;
  LockedStore store(sprite);
  if (!store.ok()) return 0;
  const uint32_t* p = kuv::CellPixel(s, store, x, y);
  return p ? *p : 0;
}

extern "C" void KuvSetPixel(KuvHandle sprite, int x, int y, uint32_t value) {
  const kuv::SpriteRecord* s = kuv::SpriteOrError(sprite);
  if (!s) return;
  LockedStore store(sprite);
  if (!store.ok()) return;
  if (uint32_t* p = kuv::CellPixel(s, store, x, y)) *p = value;
}
