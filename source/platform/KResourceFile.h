// An open resource: a plain file, a ZIP entry held in memory or a tar entry read through its archive.
#pragma once

#include <cstdint>

class KResourceFile {
 public:
  virtual ~KResourceFile();
  // whence 0: from the start, 1: from the position, 2: from the end. Returns a resource code.
  virtual int seekTo(int whence, int64_t offset) = 0;
  // Writes the current position to `out`. Returns a resource code.
  virtual int position(int64_t* out) = 0;
  // Reads exactly `length` bytes; 0 when all were read, else K_RES_READ_ERROR (missing bytes read as zeros).
  virtual int readBytes(void* buffer, uint32_t length) = 0;
};
