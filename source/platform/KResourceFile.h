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

 protected:
  // For files read from memory or through an archive: the position `seekTo` gives, from the current
  // position and the size.
  static int64_t seekTarget(int whence, int64_t offset, int64_t position, int64_t size) {
    return whence == 1 ? position + offset : whence == 2 ? size + offset : offset;
  }
  // Zero-fills the part of a read at `position` that lies before the start; returns its length.
  static uint32_t zerosBeforeStart(int64_t position, void* buffer, uint32_t length);
};
