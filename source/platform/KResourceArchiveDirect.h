// The file-system back end, searched after every mounted archive. A path that does not exist as given is
// looked up again with each component matched ignoring case.
#pragma once

#include "platform/KResourceArchive.h"

class KResourceArchiveDirect : public KResourceArchive {
 public:
  int openArchive(const char* path, int unused, const char* password) override;
  bool listEntries(const char* prefix, KResourceListCallback callback, void* user) override;
  bool queryEntry(const char* name, KResourceInfo* info) override;
  KResourceFile* openEntry(const char* name) override;
  bool readEntry(const char* name, char** data, uint32_t* size) override;
};
