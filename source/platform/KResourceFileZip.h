// A ZIP entry held whole in memory.
#pragma once

#include "platform/KResourceFile.h"

class KResourceFileZip : public KResourceFile {
 public:
  // Takes ownership of `data` (new[]).
  KResourceFileZip(char* data, uint32_t size) : m_data(data), m_size(size) {}
  ~KResourceFileZip() override;
  int seekTo(int whence, int64_t offset) override;
  int position(int64_t* out) override;
  int readBytes(void* buffer, uint32_t length) override;

 private:
  char* m_data;
  uint32_t m_size;
  int64_t m_position = 0;
};
