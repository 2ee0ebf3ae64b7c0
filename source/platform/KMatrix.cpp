/*
 * Builds and combines the row-major 4x4 matrices declared beside it. Identity, translation,
 * scaling, both rotations and the orthographic projection each start from the identity and
 * overwrite only their own entries. The product puts the left operand's transform first for row
 * vectors.
 */
#include "platform/KMatrix.h"

#include <cmath>
#include <cstring>

// Each entry is row i of a dotted with column j of b, and all sixteen are written, so r needs no
// clearing.
KMatrix matrixMultiply(const KMatrix& a, const KMatrix& b) {
  KMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

KMatrix matrixIdentity() {
  KMatrix r;
  memset(&r, 0, sizeof r);
  r.m[0][0] = r.m[1][1] = r.m[2][2] = r.m[3][3] = 1.0f;
  return r;
}

KMatrix matrixHalfPixel() { return matrixTranslation(-0.5f, 0.5f, 0.0f); }

KMatrix matrixTranslation(float x, float y, float z) {
  KMatrix r = matrixIdentity();
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

KMatrix matrixScaling(float x, float y, float z) {
  KMatrix r = matrixIdentity();
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  return r;
}

KMatrix matrixRotationZ(float radians) {
  KMatrix r = matrixIdentity();
  float c = std::cos(radians), s = std::sin(radians);
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

KMatrix matrixRotationAxis(float x, float y, float z, float radians) {
  float length = std::sqrt(x * x + y * y + z * z);
  // A zero-length axis has no direction, so the identity is returned instead of dividing by zero.
  if (length == 0.0f) return matrixIdentity();
  x /= length;
  y /= length;
  z /= length;
  // Axis-angle form with t = 1 - cos; for the axis (0, 0, 1) it gives the same entries as
  // matrixRotationZ, with m[2][2] = t + c = 1.
  float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
  KMatrix r = matrixIdentity();
  r.m[0][0] = t * x * x + c;
  r.m[0][1] = t * x * y + s * z;
  r.m[0][2] = t * x * z - s * y;
  r.m[1][0] = t * x * y - s * z;
  r.m[1][1] = t * y * y + c;
  r.m[1][2] = t * y * z + s * x;
  r.m[2][0] = t * x * z + s * y;
  r.m[2][1] = t * y * z - s * x;
  r.m[2][2] = t * z * z + c;
  return r;
}

KMatrix matrixOrthoLH(float width, float height, float nearZ, float farZ) {
  KMatrix r = matrixIdentity();
  r.m[0][0] = 2.0f / width;
  r.m[1][1] = 2.0f / height;
  r.m[2][2] = 1.0f / (farZ - nearZ);
  // Maps z = nearZ to 0 and z = farZ to 1: with near 0 and far 10, z 10 gives 10 * (1/10) + 0 = 1.
  r.m[3][2] = nearZ / (nearZ - farZ);
  return r;
}
