// The swirl with a radial blur inside a rectangle, at half resolution.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kuv/sprite/filters/filter_job.h"

namespace kuv {
namespace {

inline int ClampTo(int32_t v, int limit) { return std::clamp(v, 0, limit - 1); }

// Swirls and blurs the block of 2n x 2m pixels at (l, t) of a packed image
// of rows `pitch` apart, through a half image of n x m.
bool SwirlBlock(uint32_t* image, int64_t pitch, int64_t l, int64_t t, int n, int m, float swirl, float blur) {
  const uint64_t count = static_cast<uint64_t>(n) * static_cast<uint64_t>(m);
  WorkBuffer<uint32_t> half(count), turned(count);
  if (!half || !turned) return false;
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < n; ++x) half[static_cast<size_t>(y) * n + x] = image[(t + 2 * y) * pitch + l + 2 * x];
  const int cx = n / 2, cy = m / 2;
  const int radius = std::min(n, m) / 2;
  if (radius < 1) {
    std::memcpy(turned.get(), half.get(), count * 4);
  } else {
    for (int y = 0; y < m; ++y) {
      for (int x = 0; x < n; ++x) {
        const float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
        const float d = std::sqrt(dx * dx + dy * dy);
        const float k = std::max(0.0f, 1.0f - std::max(d, 1.0f) / static_cast<float>(radius));
        const int u = ClampTo(SaturateInt(static_cast<float>(x) + dy * swirl * k), n);
        const int v = ClampTo(SaturateInt(static_cast<float>(y) - dx * swirl * k), m);
        turned[static_cast<size_t>(y) * n + x] = half[static_cast<size_t>(v) * n + u];
      }
    }
  }
  // Four samples towards the centre; the result is doubled back into the block.
  for (int y = 0; y < m; ++y) {
    for (int x = 0; x < n; ++x) {
      const float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
      uint32_t sum[3] = {0, 0, 0};
      for (int i = 0; i < 4; ++i) {
        const float f = static_cast<float>(i) * 0.25f * blur;
        const int u = ClampTo(SaturateInt(static_cast<float>(x) - f * dx), n);
        const int v = ClampTo(SaturateInt(static_cast<float>(y) - f * dy), m);
        const uint32_t p = turned[static_cast<size_t>(v) * n + u];
        for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 255u;
      }
      const uint32_t out = 0xFF000000u | ((sum[2] >> 2) << 16) | ((sum[1] >> 2) << 8) | (sum[0] >> 2);
      uint32_t* block = image + (t + 2 * y) * pitch + l + 2 * x;
      block[0] = block[1] = block[pitch] = block[pitch + 1] = out;
    }
  }
  return true;
}

}  // namespace
}  // namespace kuv

// The rect is clipped to the source's cell (cut to its store); the result,
// the whole source cell with the rect processed, goes into as much of the
// destination's store as it covers. Sizes are not compared.
extern "C" void KuvSpriteSwirlBlur(KuvHandle destination, KuvHandle source, const KuvRect* rect, float swirl,
                                   float blur) {
  const kuv::SpriteRecord* s = kuv::SpriteOrError(source);
  if (!kuv::SpriteOrError(destination) || !s || !rect) return;
  kuv::WorkBuffer<uint32_t> work(0);
  int w = 0, h = 0;
  {
    kuv::LockedStore src(source);
    if (!src.ok()) return;
    const kuv::Extent e = kuv::CellExtent(s, src);
    w = e.width;
    h = e.height;
    kuv::WorkBuffer<uint32_t> copy(static_cast<uint64_t>(w) * static_cast<uint64_t>(h));
    if (!copy) return;
    work.swap(copy);
    for (int y = 0; y < h; ++y)
      std::memcpy(work.get() + static_cast<size_t>(y) * w, src.Row(y), static_cast<size_t>(w) * 4);
  }
  const int64_t l = std::clamp<int64_t>(rect->left, 0, w), r = std::clamp<int64_t>(rect->right, 0, w);
  const int64_t t = std::clamp<int64_t>(rect->top, 0, h), b = std::clamp<int64_t>(rect->bottom, 0, h);
  const int n = static_cast<int>((r - l) / 2), m = static_cast<int>((b - t) / 2);
  if (n > 0 && m > 0 && !kuv::SwirlBlock(work.get(), w, l, t, n, m, swirl, blur)) return;
  kuv::LockedStore dst(destination);
  if (dst.ok()) kuv::WritePacked(dst, work.get(), w, h);
}
