// Small helpers shared across the engine: rounding, a random unit number, the visible-area test
// and locale-aware number text.
#pragma once

#include <locale>
#include <string>

// Rounds half away from zero: 2.5 -> 3, -2.5 -> -3, 0.49 -> 0.
inline int roundToInt(float x) { return (int)(x > 0 ? x + 0.5f : x - 0.5f); }

// The next number of the program's generator scaled to 0..1, both ends included.
float randomUnit();

// True when the point lies on the visible game area.
bool isPointOnScreen(float x, float y);

// The value in fixed notation with the user's default locale's grouping and decimal separator:
// 2 decimals when it has a fraction, else none.
std::string formatLocalNumber(float value);
// The same with a given locale.
std::string formatLocalNumber(float value, const std::locale& locale);
