// Sine and cosine of the 65536 steps of a full turn, the cosine table directly after the sine table.
// An angle a in degrees is looked up at the index (int)(a * 182.04445) & 0xFFFF.
#pragma once

#include <cmath>

extern float angleTables[2 * 65536];

inline const float* sineTable() { return angleTables; }
inline const float* cosineTable() { return angleTables + 65536; }

// Fills both tables; the game object calls it once the window is open.
void buildSineTables();

// The table index of an angle in degrees: truncated toward zero, then wrapped to 16 bits. Angles too large
// for an int are first brought into one turn.
inline int angleTableIndex(float degrees) {
  float steps = degrees * 182.04445f;
  if (!(std::fabs(steps) < 2147483520.0f)) steps = std::isfinite(degrees) ? std::fmod(degrees, 360.0f) * 182.04445f : 0.0f;
  return static_cast<int>(steps) & 0xFFFF;
}
inline float tableSin(float degrees) { return angleTables[angleTableIndex(degrees)]; }
inline float tableCos(float degrees) { return angleTables[65536 + angleTableIndex(degrees)]; }

// Corners TL, TR, BR, BL of a w x h rectangle turned by `degrees` about its pivot (fractions of w and h),
// the pivot at (x, y).
inline void turnedRectangle(float x, float y, float w, float h, float pivotX, float pivotY, float degrees,
                            float* corners) {
  const float c = tableCos(degrees), s = tableSin(degrees);
  corners[0] = x - c * w * pivotX - s * h * pivotY;
  corners[1] = y - c * h * pivotY + s * w * pivotX;
  corners[2] = corners[0] + c * w;
  corners[3] = corners[1] - s * w;
  corners[4] = corners[2] + s * h;
  corners[5] = corners[3] + c * h;
  corners[6] = corners[0] + s * h;
  corners[7] = corners[1] + c * h;
}
