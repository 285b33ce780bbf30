// 4 x 4 float matrices in row-vector convention for the Direct3D-style
// device. Angles are in 1/resolution of a turn; a resolution other than
// exactly 512 or 360 counts as 512.
#pragma once

namespace kuv {

struct Matrix4 {
  float m[4][4];
};
static_assert(sizeof(Matrix4) == 64);

struct Vec3 {
  float x, y, z;
};

// Radians of an angle in 1/resolution turns.
float AngleToRadians(float angle, float resolution);

int MatrixScale(Matrix4* out, float x, float y, float z);
int MatrixRotateX(Matrix4* out, float angle, float resolution);
int MatrixRotateY(Matrix4* out, float angle, float resolution);
int MatrixRotateZ(Matrix4* out, float angle, float resolution);

// Left-handed look-at view matrix: the camera at eye looks at target with up
// as the upward direction. The device's camera setter keeps the three
// vectors and stores this matrix as its view.
void MatrixLookAtLH(Matrix4* out, const Vec3& eye, const Vec3& target, const Vec3& up);

}  // namespace kuv
