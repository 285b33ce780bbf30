// What the pixel operations and filters share: sprite stores locked for a
// scope, the bounds they clip to, work buffers of counted memory, and leaving
// the render lock on the work thread while a long filter computes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

#include "kuv/include/kuv.h"
#include "kuv/sprite/sprite.h"

namespace kuv {

// A sprite's pixel store locked until the end of the scope. Given a store
// of the same sprite that is already locked, it shares that lock instead of
// taking a second one.
class LockedStore {
 public:
  explicit LockedStore(KuvHandle sprite, const LockedStore* same = nullptr);
  ~LockedStore() { Unlock(); }
  LockedStore(const LockedStore&) = delete;
  LockedStore& operator=(const LockedStore&) = delete;

  bool ok() const { return pixels != nullptr; }
  uint32_t* Row(int64_t y) const { return pixels + static_cast<ptrdiff_t>(y * pitch); }
  void Unlock();

  uint32_t* pixels = nullptr;
  int pitch = 0;  // row length in pixels
  int rows = 0;

 private:
  KuvHandle sprite_;
  bool owner_ = false;
};

// A sprite's cell size cut to its store: the most a cell-bound operation
// may touch (the whole cell whenever the cell width is the pitch).
struct Extent {
  int32_t width = 0, height = 0;
};
Extent CellExtent(const SpriteRecord* s, const LockedStore& store);

// A block of w x h pixels from (sx, sy) of a source to (x, y) of a
// destination, in 64 bits so that no sum of positions and sizes overflows.
struct Span {
  int64_t x, y, sx, sy, w, h;
};
// Clips a span to a destination of dstW x dstH and a source of srcW x srcH:
// a negative position on either side shortens the block and moves the other
// side's start on by as much; the size is then cut to the room left on both
// sides. False when nothing is left.
bool ClipSpan(Span* s, int64_t dstW, int64_t dstH, int64_t srcW, int64_t srcH);
// The same for a rectangle of one store (no source).
bool ClipRect(Span* s, int64_t width, int64_t height);

// Truncation toward zero that saturates at the int32 range; NaN gives 0.
int32_t SaturateInt(double v);

// An array of counted memory freed at the end of the scope; empty (null)
// when the size is too large or memory is short.
template <typename T>
class WorkBuffer {
 public:
  explicit WorkBuffer(uint64_t count) {
    if (count > 0 && count <= kMaxBytes / sizeof(T)) data_ = static_cast<T*>(KuvMemoryAlloc(Bytes(count), 0));
  }
  ~WorkBuffer() { KuvMemoryFree(data_); }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  T* get() const { return data_; }
  T& operator[](size_t i) const { return data_[i]; }
  explicit operator bool() const { return data_ != nullptr; }
  void swap(WorkBuffer& other) { std::swap(data_, other.data_); }

 private:
  static constexpr uint64_t kMaxBytes = uint64_t{1} << 30;
  static int Bytes(uint64_t count) { return static_cast<int>(count * sizeof(T)); }
  T* data_ = nullptr;
};

// On the work thread, while it holds the render lock, Leave lets the frames
// go on (after the source has been copied) and Enter takes the lock back
// (before the destination is written). Elsewhere both do nothing; a lock
// left is entered again at the end of the scope.
class RenderLockYield {
 public:
  RenderLockYield();
  ~RenderLockYield() { Enter(); }
  RenderLockYield(const RenderLockYield&) = delete;
  RenderLockYield& operator=(const RenderLockYield&) = delete;
  void Leave();
  void Enter();

 private:
  bool active_ = false;
  bool left_ = false;
};

}  // namespace kuv
