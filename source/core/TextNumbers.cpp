#include "core/TextNumbers.h"

#include <cstdint>

namespace {
// Space, control characters and bytes 128-255 end a number.
inline bool endsNumber(char c) { return static_cast<signed char>(c) <= 32; }
inline int digitValue(char c) { return static_cast<signed char>(c) - '0'; }
// Skips a leading '-' and tells whether there was one.
inline bool skipMinus(const char*& text) {
  if (*text != '-') return false;
  text++;
  return true;
}
}  // namespace

int parseInt(const char* text) {
  if (!text) return 0;
  const bool negative = skipMinus(text);
  // Unsigned arithmetic wraps where a long digit run would overflow a signed int.
  uint32_t value = 0;
  for (; !endsNumber(*text); text++) value = value * 10u + static_cast<uint32_t>(digitValue(*text));
  return static_cast<int>(negative ? 0u - value : value);
}

float parseFloat(const char* text) {
  if (!text) return 0.0f;
  const bool negative = skipMinus(text);
  float value = 0.0f;
  bool fraction = false;
  for (; !endsNumber(*text); text++) {
    if (*text == '.') {
      fraction = true;
      text++;
      break;
    }
    value = value * 10.0f + static_cast<float>(digitValue(*text));
  }
  if (fraction) {
    float divisor = 1.0f;
    for (; !endsNumber(*text); text++) {
      divisor *= 10.0f;
      value += static_cast<float>(digitValue(*text)) / divisor;
    }
  }
  return negative ? -value : value;
}
