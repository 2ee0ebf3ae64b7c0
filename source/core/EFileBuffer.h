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
  // True when the data reads as a text file: no NUL or other control byte but tab and line ends, and, when
  // most of its bytes are above 127, valid UTF-8 (a text file whose bytes were all changed is neither).
  // Otherwise `badByte` gets the offset of the first byte that shows it.
  bool isText(uint32_t* badByte) const;
  // Frees the data. A caller that takes the data over sets `data` to null first.
  void release();

  uint32_t size = 0;
  uint32_t position = 0;
  char* data = nullptr;
};
