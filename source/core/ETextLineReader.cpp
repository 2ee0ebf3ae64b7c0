/*
 * Keeps a private copy of a text and hands it out one line at a time into a fixed buffer. position
 * and previous carry over between calls, so a CR LF pair split across two calls still ends one
 * line.
 */
#include "core/ETextLineReader.h"

#include <cstring>

void ETextLineReader::setText(const char* source) {
  release();
  if (source) {
    const size_t length = std::strlen(source);
    text = new char[length + 1];
    std::memcpy(text, source, length + 1);
  }
  position = 0;
  previous = 0;
  lineNumber = 0;
}

void ETextLineReader::release() {
  delete[] text;
  text = nullptr;
}

bool ETextLineReader::readLine() {
  if (!text) return false;
  int length = 0;
  line[0] = 0;
  if (!text[position]) return false;
  while (char c = text[position]) {
    position++;
    if (c == '\r' || c == '\n') {
      // A CR ending the previous call's line leaves previous at CR, so the LF that follows is
      // skipped.
      if (c == '\n' && previous == '\r') {
        previous = c;  // the LF of a CR LF pair
        continue;
      }
      line[length] = 0;
      lineNumber++;
      previous = c;
      return true;
    }
    if (length < kLineCapacity) line[length++] = c;
    previous = c;
  }
  // For remaining text "\n" after a CR line, the LF is skipped and nothing is read, so no empty
  // line is reported.
  if (length == 0) return false;
  line[length] = 0;
  lineNumber++;
  return true;
}
