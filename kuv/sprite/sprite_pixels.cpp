/*
 * Gives pixel operations a locked store and the limits they have to stay within. An operation
 * locks its sprite through LockedStore, cuts its work with CellExtent, ClipSpan or ClipRect, and
 * then walks the rows. A long one on the work thread can wrap its computing in Leave and Enter of
 * RenderLockYield.
 */
#include "kuv/sprite/sprite_pixels.h"

#include "pixel/pixel_math.h"

#include <algorithm>
#include <cmath>

#include "host/thread.h"
#include "kuv/render/render_list.h"

namespace kuv {

LockedStore::LockedStore(KuvHandle sprite, const LockedStore* same) : sprite_(sprite) {
  if (same && same->sprite_ == sprite && same->ok()) {
    // A shared store does not own the lock, so the other store has to stay locked for as long as
    // this one is used.
    pixels = same->pixels;
    pitch = same->pitch;
    rows = same->rows;
    return;
  }
  pixels = KuvSpriteLock(sprite, &pitch, &rows);
  owner_ = pixels != nullptr;
  // Ownership is set before this test, so a lock that returned an empty store is still given back.
  if (pitch <= 0 || rows <= 0) pixels = nullptr;
}

void LockedStore::Unlock() {
  if (owner_) KuvSpriteUnlock(sprite_);
  owner_ = false;
  pixels = nullptr;
}

Extent CellExtent(const SpriteRecord* s, const LockedStore& store) {
  Extent e;
  e.width = std::clamp(s->cellWidth, 0, store.pitch);
  e.height = std::clamp(s->cellHeight, 0, store.rows);
  return e;
}

namespace {

// One axis of ClipSpan.
bool ClipAxis(int64_t* pos, int64_t* spos, int64_t* size, int64_t dstLimit, int64_t srcLimit) {
  // Position -3 with size 10 and source start 0 becomes position 0, size 7 and source start 3.
  if (*pos < 0) {
    *size += *pos;
    *spos -= *pos;
    *pos = 0;
  }
  if (*spos < 0) {
    *size += *spos;
    *pos -= *spos;
    *spos = 0;
  }
  *size = std::min({*size, dstLimit - *pos, srcLimit - *spos});
  return *size > 0;
}

}  // namespace

bool ClipSpan(Span* s, int64_t dstW, int64_t dstH, int64_t srcW, int64_t srcH) {
  const bool across = ClipAxis(&s->x, &s->sx, &s->w, dstW, srcW);
  return ClipAxis(&s->y, &s->sy, &s->h, dstH, srcH) && across;
}

bool ClipRect(Span* s, int64_t width, int64_t height) {
  s->sx = s->sy = 0;
  return ClipSpan(s, width, height, INT64_MAX / 2, INT64_MAX / 2);
}

int32_t SaturateInt(double v) { return pixel::SaturateToInt32(v); }

RenderLockYield::RenderLockYield() {
  if (!KuvIsWorkThreadId()) return;
  // Only a lock this thread holds is given up, so that it is never taken
  // by a thread that did not hold it before.
  host::RecursiveLock* lock = ActiveRenderLock();
  active_ = lock && lock->HeldByCurrentThread();
}

void RenderLockYield::Leave() {
  if (!active_ || left_) return;
  KuvRenderLockLeave();
  left_ = true;
}

void RenderLockYield::Enter() {
  if (!left_) return;
  KuvRenderLockEnter();
  left_ = false;
}

}  // namespace kuv
