// Small helpers shared across the engine: rounding, a random unit number, the visible-area test
// and locale-aware number text.
#pragma once

#include <climits>
#include <locale>
#include <string>

// Rounds half away from zero: 2.5 -> 3, -2.5 -> -3, 0.49 -> 0. Not a number gives 0 and a value beyond the
// int range the nearest end, so no float outside the range is ever converted.
inline int roundToInt(float x) {
  if (x > 0) return x + 0.5f < 2147483648.0f ? (int)(x + 0.5f) : INT_MAX;
  if (x < 0) return x - 0.5f >= -2147483648.0f ? (int)(x - 0.5f) : INT_MIN;
  return 0;
}

// Asks for the cache lines of `bytes` bytes from `p` ahead of their use; a hint only.
inline void prefetchBytes(const void* p, unsigned bytes) {
  const char* at = static_cast<const char*>(p);
  for (unsigned offset = 0; offset < bytes; offset += 64) __builtin_prefetch(at + offset);
}

// The next number of the program's generator scaled to 0..1, both ends included.
float randomUnit();

// True when the point lies on the visible game area.
bool isPointOnScreen(float x, float y);

// The value in fixed notation with the user's default locale's grouping and decimal separator:
// 2 decimals when it has a fraction, else none.
std::string formatLocalNumber(float value);
// The same with a given locale.
std::string formatLocalNumber(float value, const std::locale& locale);
