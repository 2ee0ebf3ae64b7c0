// The engine's memory log as one string, and the lines logged with their levels, for tests that check log
// lines.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/KSystem.h"

inline std::string logText() {
  int fill = logBufferText(nullptr, 0);
  std::string text((size_t)fill + 1, '\0');
  text.resize((size_t)logBufferText(text.data(), fill + 1));
  return text;
}

// Every line logged while it lives, with its level (it is the log's one listener for that time).
class HeardLog {
 public:
  HeardLog() { setLogListener(&hear, this); }
  ~HeardLog() { setLogListener(nullptr, nullptr); }
  HeardLog(const HeardLog&) = delete;
  HeardLog& operator=(const HeardLog&) = delete;

  // True when a line of that level holds `part`.
  bool has(LogLevel level, const std::string& part) const {
    for (const auto& [heardLevel, text] : lines)
      if (heardLevel == level && text.find(part) != std::string::npos) return true;
    return false;
  }
  // The lines of that level, one a line.
  std::string at(LogLevel level) const {
    std::string all;
    for (const auto& [heardLevel, text] : lines)
      if (heardLevel == level) all += text + "\n";
    return all;
  }
  void clear() { lines.clear(); }

  std::vector<std::pair<LogLevel, std::string>> lines;

 private:
  static void hear(LogLevel level, const char* text, void* user) {
    static_cast<HeardLog*>(user)->lines.emplace_back(level, text ? text : "");
  }
};
