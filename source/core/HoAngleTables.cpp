/*
 * Fills the sine and cosine tables; step i holds the radian angle of i out of 65536 steps of a
 * full turn.
 */
#include "core/HoAngleTables.h"

#include <cmath>

float angleTables[2 * 65536];

void buildSineTables() {
  float* sine = angleTables;
  float* cosine = angleTables + 65536;
  for (int i = 0; i < 65536; i += 4) {
    for (int k = 0; k < 4; k++) {
      float angle = (float)(i + k) * 9.58738e-5f;
      sine[i + k] = sinf(angle);
      cosine[i + k] = cosf(angle);
    }
  }
}
