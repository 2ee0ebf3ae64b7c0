// A whole file read into memory through the data paths (mounted archives, then the data folder),
// NUL-terminated. All whole-file reads of all threads are serialised.
#pragma once

#include <cstdint>

class HostLock;

// The lock of every whole-file read (and of the sound files' lookups and loads).
HostLock& wholeFileReadLock();

class EFileBuffer {
 public:
  EFileBuffer() = default;
  ~EFileBuffer() { release(); }
  EFileBuffer(const EFileBuffer&) = delete;
  EFileBuffer& operator=(const EFileBuffer&) = delete;

  // Reads the file at the data-relative path; false when it cannot be opened or read whole.
  bool load(const char* path);
  // Frees the data. A caller that takes the data over sets `data` to null first.
  void release();

  uint32_t size = 0;
  uint32_t position = 0;
  char* data = nullptr;
};
