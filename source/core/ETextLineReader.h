// Splits a text into lines: CR, LF and CR LF each end one line; a last line without an end counts.
// Lines longer than kLineCapacity characters are cut; the rest of such a line is dropped.
#pragma once

#include <cstdint>

class ETextLineReader {
 public:
  static constexpr int kLineCapacity = 16384;

  ETextLineReader() = default;
  ~ETextLineReader() { release(); }
  ETextLineReader(const ETextLineReader&) = delete;
  ETextLineReader& operator=(const ETextLineReader&) = delete;

  // Takes a private copy of the text (a previous copy is freed) and starts at its beginning.
  void setText(const char* source);
  // The next line into `line`; false when the text is exhausted.
  bool readLine();
  void release();

  char* text = nullptr;
  uint32_t position = 0;
  char previous = 0;
  char line[kLineCapacity + 1] = {};
  int lineNumber = 0;
};
