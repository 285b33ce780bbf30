/*
 * Gives a filter a packed copy of the source cell and writes its result back row by row.
 * FilterExtent settles the common size under locks it drops again, so the constructor and Write
 * each lock anew and go by the size they then find. The copy enters the job only when complete.
 */
#include "kuv/sprite/filters/filter_job.h"

#include <algorithm>
#include <cstring>

namespace kuv {

bool FilterExtent(KuvHandle destination, KuvHandle source, Extent* out) {
  const SpriteRecord* d = SpriteOrError(destination);
  const SpriteRecord* s = SpriteOrError(source);
  if (!d || !s || !d->surface || !s->surface) return false;
  if (d->cellWidth != s->cellWidth || d->cellHeight != s->cellHeight) return false;
  if (d->cellWidth <= 0 || d->cellHeight <= 0) return false;
  LockedStore dst(destination);
  if (!dst.ok()) return false;
  LockedStore src(source, &dst);
  if (!src.ok()) return false;
  // A cell may be larger than the locked rows: a width of 256 with a pitch of 200 in either store
  // gives 200 columns.
  out->width = std::min({d->cellWidth, dst.pitch, src.pitch});
  out->height = std::min({d->cellHeight, dst.rows, src.rows});
  return true;
}

FilterJob::FilterJob(KuvHandle destination, KuvHandle source) : destination_(destination), copy_(0) {
  if (!FilterExtent(destination, source, &extent_)) return;
  LockedStore src(source);
  if (!src.ok() || src.pitch < width() || src.rows < height()) return;
  WorkBuffer<uint32_t> copy(count());
  if (!copy) return;
  for (int32_t y = 0; y < height(); ++y)
    std::memcpy(copy.get() + static_cast<size_t>(y) * width(), src.Row(y), static_cast<size_t>(width()) * 4);
  copy_.swap(copy);
}

bool FilterJob::Write(const uint32_t* result) const {
  LockedStore dst(destination_);
  if (!dst.ok()) return false;
  WritePacked(dst, result, width(), height());
  return true;
}

void WritePacked(const LockedStore& store, const uint32_t* packed, int64_t width, int64_t height) {
  const int64_t cols = std::min<int64_t>(width, store.pitch), rows = std::min<int64_t>(height, store.rows);
  // A negative width would turn into a huge byte count in the copy.
  if (cols <= 0) return;
  for (int64_t y = 0; y < rows; ++y) std::memcpy(store.Row(y), packed + y * width, static_cast<size_t>(cols) * 4);
}

}  // namespace kuv
