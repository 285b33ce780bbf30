// The wall-spring effect: a radial remapping around a centre.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kuv/sprite/filters/filter_job.h"

namespace kuv {
namespace {

// The exponent of the table; 0 when the picture is to stay as it is.
// Strengths between 0 and 1 take 1 / strength like those above 1 (-strength
// would give entries without bound); negative ones give -strength.
float WallSpringExponent(float strength) {
  if (strength == 0.0f || !std::isfinite(strength)) return 0.0f;
  if (strength == 1.0f) return 0.9990009665489197f;
  if (strength < 0.0f) return -strength;
  return 1.0f / strength;
}

void WallSpringImage(uint32_t* dst, const uint32_t* src, int w, int h, int cx, int cy, float strength) {
  const float e = WallSpringExponent(strength);
  if (e == 0.0f) {
    std::memcpy(dst, src, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    return;
  }
  float table[1024];
  for (int i = 0; i < 1024; ++i) table[i] = std::pow(static_cast<float>(i) / 1023.0f, e);
  const double radius = static_cast<double>(w / 2);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = static_cast<double>(x) - cx, dy = static_cast<double>(y) - cy;
      const double d2 = dx * dx + dy * dy;
      int u = x, v = y;
      if (d2 < radius * radius) {
        const double q = std::sqrt(d2) / radius;
        if (q > 0.000001) {
          const double f = table[std::clamp(SaturateInt(q * 1023.0), 0, 1023)] / q;
          u = std::clamp(SaturateInt(cx + f * dx + 0.5), 0, w - 1);
          v = std::clamp(SaturateInt(cy + f * dy + 0.5), 0, h - 1);
        }
      }
      dst[static_cast<size_t>(y) * w + x] = src[static_cast<size_t>(v) * w + u];
    }
  }
}

}  // namespace
}  // namespace kuv

// Within half the cell width of the centre; the second float is not read.
extern "C" int KuvSpriteWallSpringEffect(KuvHandle destination, KuvHandle source, int centreX, int centreY,
                                         float strength, float /*unused*/) {
  kuv::FilterJob job(destination, source);
  if (!job.ok()) return 0;
  kuv::WorkBuffer<uint32_t> out(job.count());
  if (!out) return 0;
  kuv::WallSpringImage(out.get(), job.pixels(), job.width(), job.height(), centreX, centreY, strength);
  return job.Write(out.get()) ? 1 : 0;
}
