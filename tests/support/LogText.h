// The engine's memory log as one string, for tests that check log lines.
#pragma once

#include <string>

#include "platform/KSystem.h"

inline std::string logText() {
  int fill = logBufferText(nullptr, 0);
  std::string text((size_t)fill + 1, '\0');
  text.resize((size_t)logBufferText(text.data(), fill + 1));
  return text;
}
