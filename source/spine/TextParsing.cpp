/*
 * Trims spaces, tabs and carriage returns from both ends of a text, and reads a trimmed signed
 * decimal whole number within a limit.
 */
#include "spine/TextParsing.h"

namespace skel {

std::string_view trimText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool parseWholeNumber(std::string_view text, int limit, int* out) {
  text = trimText(text);
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // A lone "-" fails here; out is written only on success.
  if (text.empty()) return false;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // Checking after each digit stops the long long from overflowing: with limit 99, "100" fails
    // at its third digit.
    if (value > limit) return false;
  }
  *out = static_cast<int>(negative ? -value : value);
  return true;
}

}  // namespace skel
