// A plain file opened from the file system.
#pragma once

#include <cstdio>

#include "platform/KResourceFile.h"

class KResourceFileDirect : public KResourceFile {
 public:
  explicit KResourceFileDirect(FILE* file) : m_file(file) {}
  ~KResourceFileDirect() override;
  int seekTo(int whence, int64_t offset) override;
  int position(int64_t* out) override;
  int readBytes(void* buffer, uint32_t length) override;

 private:
  FILE* m_file;
};
