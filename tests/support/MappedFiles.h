// Whether the process has mapped a file, for tests of what a process loads only once it needs it. Header
// only.
#pragma once

#include <fstream>
#include <string>

// True when a file whose name starts with `name` (such as "libSDL2") is mapped into this process.
inline bool processHasMapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("/" + name) != std::string::npos) return true;
  return false;
}
