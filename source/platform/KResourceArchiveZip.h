// ZIP archives: the structure read through minizip, entries decrypted (traditional ZIP encryption),
// inflated and CRC-checked here, and held whole in memory once opened.
#pragma once

#include <minizip/unzip.h>

#include <vector>

#include "platform/KResourceArchive.h"

class KResourceArchiveZip : public KResourceArchive {
 public:
  KResourceArchiveZip();
  ~KResourceArchiveZip() override;
  int openArchive(const char* path, int unused, const char* password) override;
  bool listEntries(const char* prefix, KResourceListCallback callback, void* user) override;
  bool queryEntry(const char* name, KResourceInfo* info) override;
  KResourceFile* openEntry(const char* name) override;
  bool readEntry(const char* name, char** data, uint32_t* size) override;
  // The entry's size as its header gives it, or -1 when there is no such file.
  int64_t entrySize(const char* name) const;
  // readEntry into memory from `allocate` (size + 1 bytes, zero terminated), which the caller frees with
  // the matching function; on failure it is freed with `release`.
  bool readEntry(const char* name, char** data, uint32_t* size, void* (*allocate)(size_t), void (*release)(void*));

  struct Entry {
    char name[260];
    int nameLength;
    bool isFolder;
    unz_file_info64 info;
    unz64_file_pos position;
  };
  const std::vector<Entry>& entries() const { return m_entries; }

 private:
  void close();
  const Entry* findEntry(const char* name, bool filesOnly) const;
  // The entry's bytes into a buffer of size + 1 (zero terminated) from `allocate`, new[] when null; false when
  // it cannot be read.
  bool readEntryData(const Entry& entry, char** data, uint32_t* size, void* (*allocate)(size_t) = nullptr,
                     void (*release)(void*) = nullptr);

  unzFile m_zip = nullptr;
  char m_password[256] = {};
  char m_path[260] = {};
  uint64_t m_archiveSize = 0;
  bool m_warned = false;
  zlib_filefunc64_def m_fileFunctions;
  std::vector<Entry> m_entries;
};
