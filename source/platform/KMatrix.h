// Row-major 4x4 float matrices for row vectors (translation in the fourth row), as the device takes them.
#pragma once

struct KMatrix {
  float m[4][4];
};

// a x b: a applies first.
KMatrix matrixMultiply(const KMatrix& a, const KMatrix& b);
KMatrix matrixIdentity();
// Identity with translation x -0.5, y +0.5.
KMatrix matrixHalfPixel();
KMatrix matrixTranslation(float x, float y, float z);
KMatrix matrixScaling(float x, float y, float z);
// Rotation about z by `radians` (counter-clockwise for a y-up space).
KMatrix matrixRotationZ(float radians);
// Rotation about an arbitrary axis (normalised here) by `radians`.
KMatrix matrixRotationAxis(float x, float y, float z, float radians);
// Left-handed orthographic projection of width x height centred on the origin, depth near..far to 0..1.
KMatrix matrixOrthoLH(float width, float height, float nearZ, float farZ);
