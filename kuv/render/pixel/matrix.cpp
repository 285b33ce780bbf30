/*
 * Builds scale, rotation and view matrices for row vectors, so products apply from left to right.
 * The three rotations convert their angle through AngleToRadians and fill the 3 x 3 part through
 * Set. Builders returning int give 0 for a null out; the look-at builder needs a valid one.
 */
#include "kuv/render/pixel/matrix.h"

#include <cmath>

namespace kuv {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

void Set(Matrix4* out, float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21,
         float a22) {
  *out = Matrix4{{{a00, a01, a02, 0}, {a10, a11, a12, 0}, {a20, a21, a22, 0}, {0, 0, 0, 1}}};
}

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normal(const Vec3& v) {
  const float len = std::sqrt(Dot(v, v));
  // A zero vector comes back unchanged instead of as NaNs.
  if (len == 0.0f) return v;
  return {v.x / len, v.y / len, v.z / len};
}

}  // namespace

float AngleToRadians(float angle, float resolution) {
  const float r = (resolution == 512.0f || resolution == 360.0f) ? resolution : 512.0f;
  // At 512, an angle of 128 is a quarter turn.
  return angle * kTwoPi / r;
}

int MatrixScale(Matrix4* out, float x, float y, float z) {
  if (!out) return 0;
  *out = Matrix4{{{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}, {0, 0, 0, 1}}};
  return 1;
}

int MatrixRotateX(Matrix4* out, float angle, float resolution) {
  if (!out) return 0;
  const float a = AngleToRadians(angle, resolution), c = std::cos(a), s = std::sin(a);
  // A positive quarter turn takes +y to +z.
  Set(out, 1, 0, 0, 0, c, s, 0, -s, c);
  return 1;
}

int MatrixRotateY(Matrix4* out, float angle, float resolution) {
  if (!out) return 0;
  const float a = AngleToRadians(angle, resolution), c = std::cos(a), s = std::sin(a);
  // A positive quarter turn takes +z to +x.
  Set(out, c, 0, -s, 0, 1, 0, s, 0, c);
  return 1;
}

int MatrixRotateZ(Matrix4* out, float angle, float resolution) {
  if (!out) return 0;
  const float a = AngleToRadians(angle, resolution), c = std::cos(a), s = std::sin(a);
  // A positive quarter turn takes +x to +y.
  Set(out, c, s, 0, -s, c, 0, 0, 0, 1);
  return 1;
}

void MatrixLookAtLH(Matrix4* out, const Vec3& eye, const Vec3& target, const Vec3& up) {
  const Vec3 z = Normal(Sub(target, eye));
  // If up is parallel to the view direction, x and y become zero and the view collapses.
  const Vec3 x = Normal(Cross(up, z));
  // Already unit length when z and x are perpendicular unit vectors.
  const Vec3 y = Cross(z, x);
  *out = Matrix4{{{x.x, y.x, z.x, 0},
                  {x.y, y.y, z.y, 0},
                  {x.z, y.z, z.z, 0},
                  {-Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1}}};
}

}  // namespace kuv
