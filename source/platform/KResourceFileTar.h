// A tar entry read through its archive's open file (not owned); the archive must outlive it.
#pragma once

#include <cstdio>

#include "platform/KResourceFile.h"

class KResourceFileTar : public KResourceFile {
 public:
  KResourceFileTar(FILE* archive, int64_t offset, uint32_t size) : m_archive(archive), m_offset(offset), m_size(size) {}
  int seekTo(int whence, int64_t offset) override;
  int position(int64_t* out) override;
  int readBytes(void* buffer, uint32_t length) override;

 private:
  FILE* m_archive;
  int64_t m_offset;
  uint32_t m_size;
  int64_t m_position = 0;
};
