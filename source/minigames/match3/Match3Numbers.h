// Script numbers as the board uses them: truncated to whole numbers without overflow, sides modulo 4.
#pragma once

#include <cmath>
#include <cstdint>

namespace NSMatch3 {

// Truncated towards zero; not-a-number gives 0 and the ends of the range stay inside it.
inline int32_t truncToInt(float value) {
  if (!(value == value)) return 0;
  if (value >= 2.0e9f) return 2000000000;
  if (value <= -2.0e9f) return -2000000000;
  return static_cast<int32_t>(value);
}

// A side or direction number brought into 0..3 (a negative one counts back from 4).
inline int32_t wrapSide(int32_t n) { return ((n % 4) + 4) % 4; }

}  // namespace NSMatch3
