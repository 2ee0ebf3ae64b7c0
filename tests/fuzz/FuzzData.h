// What every harness shares: a data folder of its own (a fresh temporary folder read through the file-system
// archive, removed at exit) with an intern table installed, and a way to put the input there as a file, so
// that readers run on their real loading path. Header only: one harness runs in a process.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/HoStringTable.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

namespace fuzz {

struct DataFolder {
  DataFolder() {
    folder = std::filesystem::temp_directory_path() / ("ho_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    HoStringTable::setActive(&strings);
    setDataPath(folder.c_str());
    initDirectArchive();
  }
  ~DataFolder() {
    shutdownArchives();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Writes the bytes at a data-relative path (folders made) and returns the path as given.
  const char* write(const char* relative, const uint8_t* data, size_t size) {
    const std::filesystem::path file = folder / relative;
    std::filesystem::create_directories(file.parent_path());
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
      if (size) std::fwrite(data, 1, size, out);
      std::fclose(out);
    }
    return relative;
  }
  std::string absolute(const char* relative) const { return (folder / relative).string(); }

  std::filesystem::path folder;
  HoStringTable strings;
};

inline DataFolder*& dataSlot() {
  static DataFolder* folder = nullptr;
  return folder;
}

// Made on first use and removed at exit.
inline DataFolder& data() {
  DataFolder*& folder = dataSlot();
  if (!folder) {
    folder = new DataFolder();
    std::atexit([] {
      delete dataSlot();
      dataSlot() = nullptr;
    });
  }
  return *folder;
}

}  // namespace fuzz
