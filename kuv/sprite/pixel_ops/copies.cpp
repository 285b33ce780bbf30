// Scaled, whole-pixel and channel copies between sprites, and blending one
// sprite onto another.
#include <algorithm>
#include <cstring>

#include "host/error.h"
#include "kuv/sprite/pixel_ops/blend.h"
#include "kuv/sprite/sprite_pixels.h"

namespace kuv {
namespace {

// Runs op(destination row, source row, pixels) over the clipped block.
// Within one store, rows are taken in the order that reads each source row
// before it is written.
template <typename RowOp>
int BetweenSprites(KuvHandle destination, int64_t x, int64_t y, int64_t width, int64_t height, KuvHandle source,
                   int64_t sx, int64_t sy, RowOp op) {
  // Returns 0 for a bad handle, a non-positive size or a failed lock, but 1 when clipping leaves
  // nothing to do, so 1 does not prove that a pixel was written.
  if (!SpriteOrError(destination) || !SpriteOrError(source)) return 0;
  if (width <= 0 || height <= 0) return 0;
  LockedStore dst(destination);
  if (!dst.ok()) return 0;
  // The source lock is given the destination's, because both handles may lead to the same store.
  LockedStore src(source, &dst);
  if (!src.ok()) return 0;
  Span s{x, y, sx, sy, width, height};
  if (!ClipSpan(&s, dst.pitch, dst.rows, src.pitch, src.rows)) return 1;
  // Moving down inside one store must start at the last row. For rows 0-2 going to 1-3 the order
  // is 2, 1, 0; from the top, row 1 would be overwritten before it was read.
  const bool upward = dst.pixels == src.pixels && s.y > s.sy;
  for (int64_t k = 0; k < s.h; ++k) {
    const int64_t i = upward ? s.h - 1 - k : k;
    op(dst.Row(s.y + i) + s.x, src.Row(s.sy + i) + s.sx, s.w);
  }
  return 1;
}

// A negative source position becomes the destination position, whatever
// destination position was given.
inline void NegativeSourceMoves(int64_t* x, int64_t* sx) {
  // The size is not reduced: x = 100 with sx = -5 becomes x = 5, sx = 0 at the full width.
  if (*sx < 0) {
    *x = -*sx;
    *sx = 0;
  }
}

// memmove rather than memcpy, since with equal row numbers in one store the two ranges can
// overlap.
void CopyRow(uint32_t* d, const uint32_t* s, int64_t n) { std::memmove(d, s, static_cast<size_t>(n) * 4); }

// One scaled axis of the stretch: destination pos/size, source spos/ssize,
// clipped in the order the copy has always used, stopping as soon as a size
// reaches 0 (no later step then divides by it).
bool ClipStretchAxis(int64_t* pos, int64_t* size, int64_t* spos, int64_t* ssize, int64_t dstLimit, int64_t srcLimit) {
  // The caller must pass positive sizes, as this step divides by the size before any check. With
  // pos -10, size 100, spos 0 and ssize 50, the cut is 10 * 50 / 100 = 5, leaving pos 0, size 90,
  // spos 5 and ssize 45.
  if (*pos < 0) {
    const int64_t cut = (-*pos * *ssize) / *size;
    *spos += cut;
    *ssize -= cut;
    *size += *pos;
    *pos = 0;
    if (*size <= 0 || *ssize <= 0) return false;
  }
  // A position at or past the limit makes the excess at least the whole size, so the axis is
  // refused here. Later steps only shrink the size, which keeps this bound valid.
  if (*pos + *size > dstLimit) {
    const int64_t over = *pos + *size - dstLimit;
    *size -= over;
    if (*size <= 0) return false;
    *ssize -= *ssize * over / *size;
    if (*ssize <= 0) return false;
  }
  // The destination position stays put and only its size shrinks: spos -10, ssize 50 and size 100
  // give ssize 40 and size 100 - 10 * 100 / 40 = 75.
  if (*spos < 0) {
    const int64_t cut = -*spos;
    *ssize -= cut;
    *spos = 0;
    if (*ssize <= 0) return false;
    *size -= (cut * *size) / *ssize;
    if (*size <= 0) return false;
  }
  if (*spos + *ssize > srcLimit) {
    const int64_t over = *spos + *ssize - srcLimit;
    *ssize -= over;
    if (*ssize <= 0) return false;
    *size -= *size * over / *ssize;
    if (*size <= 0) return false;
  }
  // Here both sizes are at least 1 and both ranges lie inside their limits.
  return true;
}

// The per-byte rules of the extended channel copy.
inline uint32_t ChannelRule(int mode, uint32_t s, uint32_t d) {
  switch (mode) {
    case 0:
      return s;
    case 1:
      return std::min(255u, s + d);
    // Reached for mode 2 only, as the caller rejects other values. It is s x d / 255 rounded to
    // nearest without a division: 255 and 255 give 255, 128 and 255 give 128.
    default:
      return (s * d * 257u + 32896u) >> 16;
  }
}

}  // namespace
}  // namespace kuv

using kuv::LockedStore;

extern "C" void KuvSpriteStretchBlt(KuvHandle destination, int x, int y, int width, int height, KuvHandle source,
                                    int sx, int sy, int sw, int sh) {
  if (!kuv::SpriteOrError(destination) || !kuv::SpriteOrError(source)) return;
  // Keeps zero divisors out of ClipStretchAxis.
  if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return;
  LockedStore dst(destination);
  if (!dst.ok()) return;
  LockedStore src(source, &dst);
  if (!src.ok()) return;
  int64_t px = x, py = y, pw = width, ph = height, psx = sx, psy = sy, psw = sw, psh = sh;
  if (!kuv::ClipStretchAxis(&px, &pw, &psx, &psw, dst.pitch, src.pitch) ||
      !kuv::ClipStretchAxis(&py, &ph, &psy, &psh, dst.rows, src.rows))
    return;
  for (int64_t r = 0; r < ph; ++r) {
    // Nearest row, rounded down: 2 source rows over 5 destination rows are read as 0, 0, 0, 1, 1.
    // Columns follow the same rule.
    const int64_t v = std::clamp<int64_t>(psy + r * psh / ph, 0, src.rows - 1);
    const uint32_t* srow = src.Row(v);
    uint32_t* drow = dst.Row(py + r) + px;
    for (int64_t c = 0; c < pw; ++c) drow[c] = srow[std::clamp<int64_t>(psx + c * psw / pw, 0, src.pitch - 1)];
  }
}

extern "C" int KuvMixSpriteToSprite(KuvHandle destination, int x, int y, int width, int height, KuvHandle source,
                                    int sx, int sy) {
  return kuv::BetweenSprites(destination, x, y, width, height, source, sx, sy, kuv::MixRowOver);
}

extern "C" int KuvMixSpriteToSpriteEx(const SpriteMixRecord* mix) {
  if (!mix) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  return kuv::BetweenSprites(mix->destination, mix->x, mix->y, mix->width, mix->height, mix->source, mix->sx, mix->sy,
                             [](uint32_t* d, const uint32_t* s, int64_t n) {
                               for (int64_t i = 0; i < n; ++i) d[i] = kuv::MixBoth(d[i], s[i]);
                             });
}

// Whole pixels are copied, alpha included, despite the name.
extern "C" int KuvCopySpriteToSpriteRGB(KuvHandle destination, int x, int y, KuvHandle source, int sx, int sy,
                                        int width, int height) {
  int64_t px = x, py = y, psx = sx, psy = sy;
  kuv::NegativeSourceMoves(&px, &psx);
  kuv::NegativeSourceMoves(&py, &psy);
  return kuv::BetweenSprites(destination, px, py, width, height, source, psx, psy, kuv::CopyRow);
}

extern "C" int KuvCopySpriteToSpriteRGBStr(KuvHandle destination, int x, int y, int /*ignored1*/, int /*ignored2*/,
                                           KuvHandle source, int sx, int sy, int width, int height) {
  return KuvCopySpriteToSpriteRGB(destination, x, y, source, sx, sy, width, height);
}

// The source's own position says where its current cell lands in the destination.
extern "C" int KuvCopySpriteToSpriteRectRGB(KuvHandle destination, KuvHandle source) {
  const kuv::SpriteRecord* s = kuv::SpriteOrError(source);
  if (!s || !kuv::SpriteOrError(destination)) return 0;
  return KuvCopySpriteToSpriteRGB(destination, kuv::SaturateInt(s->x), kuv::SaturateInt(s->y), source, s->rect.left,
                                  s->rect.top, s->cellWidth, s->cellHeight);
}

extern "C" int KuvCopySpriteToSpriteChannel(KuvHandle destination, int x, int y, int dstChannel, KuvHandle source,
                                            int sx, int sy, int width, int height, int srcChannel) {
  // Channel 0 is the lowest byte and 3 the alpha; anything higher would shift beyond the 32-bit
  // pixel.
  if (dstChannel < 0 || dstChannel > 3 || srcChannel < 0 || srcChannel > 3) return 0;
  const int ds = dstChannel * 8, ss = srcChannel * 8;
  int64_t px = x, py = y, psx = sx, psy = sy;
  kuv::NegativeSourceMoves(&px, &psx);
  kuv::NegativeSourceMoves(&py, &psy);
  // Only the target byte changes: channel 0 of 0xAABBCCDD into channel 3 of 0x11223344 gives
  // 0xDD223344.
  return kuv::BetweenSprites(destination, px, py, width, height, source, psx, psy,
                             [ds, ss](uint32_t* d, const uint32_t* s, int64_t n) {
                               for (int64_t i = 0; i < n; ++i)
                                 d[i] = (d[i] & ~(255u << ds)) | (((s[i] >> ss) & 255u) << ds);
                             });
}

// Bounded by each sprite's cell (cut to its store), rows at each store's
// pitch; the same sprite may be both.
extern "C" int KuvChannelCopyEx(KuvHandle destination, const KuvRect* rect, int dstChannel, KuvHandle source, int sx,
                                int sy, int srcChannel, int mode) {
  const kuv::SpriteRecord* d = kuv::SpriteOrError(destination);
  const kuv::SpriteRecord* s = kuv::SpriteOrError(source);
  if (!d || !s) return 0;
  if (!rect) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  if (dstChannel < 0 || dstChannel > 3 || srcChannel < 0 || srcChannel > 3 || mode < 0 || mode > 2) return 0;
  // Widened before subtracting, so that extreme rect edges cannot overflow.
  const int64_t w = int64_t{rect->right} - rect->left, h = int64_t{rect->bottom} - rect->top;
  if (w <= 0 || h <= 0) return 0;
  LockedStore dst(destination);
  if (!dst.ok()) return 0;
  LockedStore src(source, &dst);
  if (!src.ok()) return 0;
  // The extents depend on the stores, so both locks must be held first.
  const kuv::Extent de = kuv::CellExtent(d, dst), se = kuv::CellExtent(s, src);
  kuv::Span span{rect->left, rect->top, sx, sy, w, h};
  if (!kuv::ClipSpan(&span, de.width, de.height, se.width, se.height)) return 1;
  const int ds = dstChannel * 8, ss = srcChannel * 8;
  for (int64_t i = 0; i < span.h; ++i) {
    uint32_t* drow = dst.Row(span.y + i) + span.x;
    const uint32_t* srow = src.Row(span.sy + i) + span.sx;
    for (int64_t j = 0; j < span.w; ++j) {
      // Both bytes are read before the write, so a sprite can combine two of its own channels in
      // place.
      const uint32_t v = kuv::ChannelRule(mode, (srow[j] >> ss) & 255u, (drow[j] >> ds) & 255u);
      drow[j] = (drow[j] & ~(255u << ds)) | (v << ds);
    }
  }
  return 1;
}
