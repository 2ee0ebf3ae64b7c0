/*
 * Cuts tokens from a borrowed line and reads numbers from them with the shared text-number
 * parsers.
 */
#include "core/ETokenReader.h"

#include <cstring>

#include "core/TextNumbers.h"

bool ETokenReader::next() {
  if (!text || !text[position]) return false;
  int length = 0;
  while (char c = text[position]) {
    position++;
    // As signed char, bytes 128-255 are negative and fall below 32 with the control characters.
    if (static_cast<signed char>(c) < 32 || c == separator) {
      if (length) break;
      continue;
    }
    if (length < kTokenCapacity) token[length++] = c;
  }
  token[length] = 0;
  return length > 0;
}

int ETokenReader::nextInt(int fallback) { return next() ? parseInt(token) : fallback; }

// Traces: "2" gives 2,2,2,2; "2 3" gives 2,3,2,3; "2 : 4" gives 2,2,4,4; "2 3 : 4 5" gives
// 2,3,4,5, each times scale; with no token at all, out is left untouched.
void ETokenReader::readRange(float scale, float* out) {
  if (!next()) return;
  out[0] = parseFloat(token) * scale;
  if (!next()) {
    out[1] = out[2] = out[3] = out[0];
    return;
  }
  if (std::strcmp(token, ":") != 0) {
    out[1] = parseFloat(token) * scale;
    if (!next() || std::strcmp(token, ":") != 0) {
      out[2] = out[0];
      out[3] = out[1];
      return;
    }
  } else {
    out[1] = out[0];
  }
  if (!next()) {
    out[2] = out[0];
    out[3] = out[1];
    return;
  }
  out[2] = parseFloat(token) * scale;
  out[3] = next() ? parseFloat(token) * scale : out[2];
}

void ETokenReader::readColorPair(float* out) {
  // One 255th: 255 becomes 1.0 and 128 about 0.502.
  constexpr float kByteToUnit = 0.003921569f;
  if (!next()) return;
  out[0] = parseFloat(token) * kByteToUnit;
  out[1] = next() ? parseFloat(token) * kByteToUnit : out[0];
}
