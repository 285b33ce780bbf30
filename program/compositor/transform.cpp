/*
 * Turns a placement with angle, scale, pivot and mirroring into a destination box plus a 16.16
 * walk through the source. The forward transform of the four corners gives the box, and the
 * inverse transform gives the start point and the steps per destination pixel. Each float passes a
 * checked conversion before it is stored as fixed point, and one failure rejects the call.
 */
#include "program/compositor/transform.h"

#include <algorithm>
#include <cmath>

namespace comp {

namespace {

// Beyond this magnitude consecutive floats lie a radian or more apart, so an
// angle carries no meaning; such calls draw nothing.
constexpr float kMaxAngle = 16777216.0f;

}  // namespace

bool ComputeTransform(const BlendParams& p, int64_t w, int64_t h, int32_t dstX, int32_t dstY, TransformBox* out) {
  if (!std::isfinite(p.angle) || !(std::fabs(p.angle) < kMaxAngle)) return false;
  if (!std::isfinite(p.scaleX) || !std::isfinite(p.scaleY) || !std::isfinite(p.pivotX) || !std::isfinite(p.pivotY))
    return false;

  const float c = static_cast<float>(std::cos(static_cast<double>(p.angle)));
  const float s = static_cast<float>(std::sin(static_cast<double>(p.angle)));
  // A zero scale becomes 0.0001, which keeps the reciprocal finite: 10000, or 655360000 in 16.16,
  // still fits int32_t.
  const float sx = p.scaleX == 0.0f ? 0.0001f : p.scaleX;
  const float sy = p.scaleY == 0.0f ? 0.0001f : p.scaleY;
  const float isx = 1.0f / sx;
  const float isy = 1.0f / sy;

  TransformBox b{};
  // Steps are source distance per destination pixel, hence the inverse scale: at angle 0 and
  // scaleX 2, dudx is 32768, half a source pixel.
  if (!TruncToInt32((c * isx) * 65536.0f, &b.dudx) || !TruncToInt32((s * isy) * -65536.0f, &b.dvdx) ||
      !TruncToInt32((s * isx) * 65536.0f, &b.dudy) || !TruncToInt32((c * isy) * 65536.0f, &b.dvdy))
    return false;

  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // Corners are measured from the pivot. A negative scale swaps their order, so the extremes are
  // searched over all four.
  const float x0 = sx * (0.0f - p.pivotX), x1 = sx * (fw - p.pivotX);
  const float y0 = sy * (0.0f - p.pivotY), y1 = sy * (fh - p.pivotY);
  const float cx[4] = {x0, x1, x1, x0};
  const float cy[4] = {y0, y0, y1, y1};
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const float X = cx[i] * c - cy[i] * s;
    const float Y = cx[i] * s + cy[i] * c;
    if (i == 0) {
      minX = maxX = X;
      minY = maxY = Y;
    } else {
      minX = std::min(minX, X);
      maxX = std::max(maxX, X);
      minY = std::min(minY, Y);
      maxY = std::max(maxY, Y);
    }
  }

  const float px = static_cast<float>(dstX) + p.pivotX;
  const float py = static_cast<float>(dstY) + p.pivotY;
  int32_t left, top, right, bottom;
  // Rounding outwards keeps partly covered pixels: a span from 10.2 to 13.5 becomes 10 to 14.
  if (!TruncToInt32(std::floor(px + minX), &left) || !TruncToInt32(std::floor(py + minY), &top) ||
      !TruncToInt32(std::ceil(px + maxX), &right) || !TruncToInt32(std::ceil(py + maxY), &bottom))
    return false;
  b.boxLeft = left;
  b.boxTop = top;
  // Both ends fit int32 and right >= left, but the difference may not.
  const int64_t bw = static_cast<int64_t>(right) - left;
  const int64_t bh = static_cast<int64_t>(bottom) - top;
  if (bw > INT32_MAX || bh > INT32_MAX) return false;
  b.boxWidth = static_cast<int32_t>(bw);
  b.boxHeight = static_cast<int32_t>(bh);

  // The walk starts at the centre of the box's first pixel, taken relative to the pivot.
  const float rx = (static_cast<float>(b.boxLeft) + 0.5f) - px;
  const float ry = (static_cast<float>(b.boxTop) + 0.5f) - py;
  const float fsx = static_cast<float>(p.srcX), fsy = static_cast<float>(p.srcY);
  float u = (rx * c + ry * s) * isx + (p.pivotX + fsx);
  float v = (ry * c - rx * s) * isy + (p.pivotY + fsy);
  if (p.flipX) {
    // Mirrors u inside the source rectangle and reverses its steps: with srcX 10 and w 20, 10.5
    // becomes 29.5.
    u = static_cast<float>(w + p.srcX) - (u - fsx);
    b.dudx = -b.dudx;
    b.dvdx = -b.dvdx;
  }
  if (p.flipY) {
    v = static_cast<float>(h + p.srcY) - (v - fsy);
    b.dudy = -b.dudy;
    b.dvdy = -b.dvdy;
  }
  // out is written only after this last check, so a rejected call leaves it untouched.
  if (!TruncToInt32(u * 65536.0f, &b.startU) || !TruncToInt32(v * 65536.0f, &b.startV)) return false;
  *out = b;
  return true;
}

}  // namespace comp
