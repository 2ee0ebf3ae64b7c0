// ustar archives with GNU long names; the archive file stays open while mounted.
#pragma once

#include <cstdio>
#include <vector>

#include "platform/KResourceArchive.h"

// Tar back end that indexes an archive's regular files and folders when it is opened and serves
// them from the archive file it keeps open; entries() exposes that table, and findEntry matches
// names ignoring ASCII case for queries, opens and whole reads alike.
class KResourceArchiveTar : public KResourceArchive {
 public:
  ~KResourceArchiveTar() override;
  int openArchive(const char* path, int unused, const char* password) override;
  bool listEntries(const char* prefix, KResourceListCallback callback, void* user) override;
  bool queryEntry(const char* name, KResourceInfo* info) override;
  KResourceFile* openEntry(const char* name) override;
  bool readEntry(const char* name, char** data, uint32_t* size) override;

  struct Entry {
    char name[256];
    bool isFolder;
    int64_t offset;
    uint32_t size;
    int64_t modificationTime;
  };
  const std::vector<Entry>& entries() const { return m_entries; }

 private:
  void close();
  const Entry* findEntry(const char* name) const;

  FILE* m_file = nullptr;
  std::vector<Entry> m_entries;
};
