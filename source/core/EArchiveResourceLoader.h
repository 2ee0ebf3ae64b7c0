// Mounts the game's data archives ("data.pak", "data_hd.pak", "data_sd.pak") into the platform's resource
// layer with the archive password, and remembers the archives it mounted.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class EArchiveResourceLoader {
 public:
  // The process-wide loader, created empty on first use.
  static EArchiveResourceLoader* instance();
  // Deletes the process-wide loader (after shutdownArchives).
  static void deleteInstance();

  virtual ~EArchiveResourceLoader();

  // Mounts the archive `name` (relative to the data folder); true when it was mounted.
  bool mount(const char* name);

  // The archive password into `out`: the setting HO_ARCHIVE_PASSWORD, empty when unset. False (with a log
  // line that never shows the value) when the value is longer than 255 characters or does not fit `out`.
  static bool buildPassword(char* out, size_t capacity);

  // Full paths of the archives mounted through the loader, in mount order.
  const std::vector<std::string>& names() const { return m_names; }

 private:
  std::vector<std::string> m_names;
};
