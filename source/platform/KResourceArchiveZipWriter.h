// Writes ZIP archives readable by KResourceArchiveZip: entries deflated, optionally encrypted with the
// traditional ZIP encryption. Used to make data archives (hotool pak make) and test archives.
#pragma once

#include <cstddef>
#include <cstdint>

class KResourceArchiveZipWriter {
 public:
  KResourceArchiveZipWriter() = default;
  ~KResourceArchiveZipWriter();
  KResourceArchiveZipWriter(const KResourceArchiveZipWriter&) = delete;
  KResourceArchiveZipWriter& operator=(const KResourceArchiveZipWriter&) = delete;

  bool create(const char* path);
  // Adds a file entry; `password` null or empty writes it unencrypted. `deflated` false stores it.
  bool addFile(const char* name, const void* data, size_t size, const char* password, int64_t modificationTime,
               bool deflated = true);
  // Adds a folder entry (the name gets a trailing '/').
  bool addFolder(const char* name, int64_t modificationTime);
  // Writes the central directory; false when any step failed.
  bool close();

 private:
  bool addRaw(const char* name, const uint8_t* raw, size_t rawSize, size_t size, uint32_t crc, int method,
              bool encrypted, int64_t modificationTime);
  void* m_zip = nullptr;
  bool m_failed = false;
};
