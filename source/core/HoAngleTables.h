// Sine and cosine of the 65536 steps of a full turn, the cosine table directly after the sine table.
// An angle a in degrees is looked up at the index (int)(a * 182.04445) & 0xFFFF.
#pragma once

extern float angleTables[2 * 65536];

inline const float* sineTable() { return angleTables; }
inline const float* cosineTable() { return angleTables + 65536; }

// Fills both tables; the game object calls it once the window is open.
void buildSineTables();
