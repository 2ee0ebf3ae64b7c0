// Splits one line into tokens at a separator character; control characters and bytes 128-255 also
// separate, and runs of separators count as one. Tokens longer than kTokenCapacity are cut.
#pragma once

#include <cstdint>

class ETokenReader {
 public:
  static constexpr int kTokenCapacity = 1023;

  explicit ETokenReader(char separatorChar = ' ', const char* line = nullptr)
      : separator(separatorChar), text(line) {}

  // Points the reader at a new text (not copied), from its start.
  void setText(const char* line) {
    text = line;
    position = 0;
  }
  // The next token into `token`; false when none is left.
  bool next();
  // The next token read with parseInt, or `fallback` when none is left.
  int nextInt(int fallback);
  // One to four numbers (times `scale`) with an optional ":" between the start pair and the end pair.
  void readRange(float scale, float* out);
  // One or two 0-255 values as 0-1 floats.
  void readColorPair(float* out);
  void clear() { position = 0; }

  char separator;
  const char* text;
  uint32_t position = 0;
  char token[kTokenCapacity + 1] = {};
};
