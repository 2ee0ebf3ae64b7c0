// Tokens across the lines of a text, with '{' and '}' split off as tokens of their own.
// Every line end yields one result without a token (current == null).
#pragma once

#include "core/ETextLineReader.h"
#include "core/ETokenReader.h"

class EBlockTokenizer {
 public:
  explicit EBlockTokenizer(const char* text);
  ~EBlockTokenizer();
  EBlockTokenizer(const EBlockTokenizer&) = delete;
  EBlockTokenizer& operator=(const EBlockTokenizer&) = delete;

  // False at the end of the text; otherwise `current` is the next token, or null at a line end.
  bool next();

  ETextLineReader* lines;
  ETokenReader* tokens;
  char* current = nullptr;
  char* splitPoint = nullptr;
  char savedChar = 0;
  bool needLine = true;
};
