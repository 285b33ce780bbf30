// The common frame of the two-sprite filters: both sprites, equal non-zero
// cell sizes, and a packed copy of the source's cell (cut to both stores)
// to compute on while neither sprite is locked.
#pragma once
#include <cstdint>

#include "kuv/sprite/sprite_pixels.h"

namespace kuv {

// The block a two-sprite filter works on: the common cell size cut to both
// stores. False on a null sprite (ERROR_INVALID_HANDLE), a sprite without
// surface, cell sizes that differ or are 0, or a failed lock.
bool FilterExtent(KuvHandle destination, KuvHandle source, Extent* out);

class FilterJob {
 public:
  // ok() is false when FilterExtent refuses the pair or memory is short.
  FilterJob(KuvHandle destination, KuvHandle source);
  bool ok() const { return static_cast<bool>(copy_); }

  int32_t width() const { return extent_.width; }
  int32_t height() const { return extent_.height; }
  uint64_t count() const { return static_cast<uint64_t>(width()) * static_cast<uint64_t>(height()); }
  // The source copy, rows packed; the filters may compute in it.
  uint32_t* pixels() const { return copy_.get(); }

  // Writes a packed result of width() x height() into the destination's
  // rows, cut to its store as it is now; false when the lock fails.
  bool Write(const uint32_t* result) const;

 private:
  KuvHandle destination_;
  Extent extent_;
  WorkBuffer<uint32_t> copy_;
};

// Copies a packed block of width x height into the store's rows from its
// top-left corner, as much of it as fits.
void WritePacked(const LockedStore& store, const uint32_t* packed, int64_t width, int64_t height);

}  // namespace kuv
