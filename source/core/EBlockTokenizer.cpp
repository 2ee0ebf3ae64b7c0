/*
 * Walks a text token by token. Lines from the line reader go to a token reader that splits on
 * spaces. next cuts a brace off its token by writing a NUL into the line in place, then restores
 * the saved character on the following call.
 */
#include "core/EBlockTokenizer.h"

#include <cstring>

EBlockTokenizer::EBlockTokenizer(const char* text) : lines(new ETextLineReader), tokens(new ETokenReader(' ')) {
  lines->setText(text);
}

EBlockTokenizer::~EBlockTokenizer() {
  delete tokens;
  delete lines;  // frees the text copy
}

bool EBlockTokenizer::next() {
  current = nullptr;
  char* token;
  // A pending split resumes at the restored character. For example, "a{b" yields "a", then "{",
  // then "b".
  if (splitPoint) {
    *splitPoint = savedChar;
    token = splitPoint;
    splitPoint = nullptr;
    savedChar = 0;
  } else {
    if (needLine) {
      if (!lines->readLine()) return false;
      tokens->setText(lines->line);
      needLine = false;
    }
    // When a line's tokens run out, one null result is returned, and the next call reads the
    // following line.
    if (!tokens->next()) {
      needLine = true;
      return true;
    }
    token = tokens->token;
  }
  current = token;
  if (!*token) return true;
  char* brace = std::strpbrk(token, "{}");
  if (!brace) return true;
  char* split = brace == token ? brace + 1 : brace;
  if (*split) {
    savedChar = *split;
    *split = 0;
    splitPoint = split;
  }
  return true;
}
