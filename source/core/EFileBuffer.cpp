/*
 * Loads whole data files under one process-wide lock and checks whether the loaded bytes read as
 * text. load drops any earlier data first, so a failed load leaves the buffer empty. isText
 * rejects control bytes. Then, only when more than half the bytes are above 127, it requires every
 * byte to belong to a well-formed UTF-8 sequence.
 */
#include "core/EFileBuffer.h"

#include "host/system/HostLock.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

HostLock& wholeFileReadLock() {
  // As a function-local static, the lock is built on its first use.
  static HostLock lock;
  return lock;
}

bool EFileBuffer::load(const char* path) {
  release();
  if (!path) return false;
  HostLockGuard guard(wholeFileReadLock());
  char fullPath[260];
  char* buffer = nullptr;
  uint32_t fileSize = 0;
  if (!readWholeResource(makeDataPath(path, fullPath), &buffer, &fileSize)) return false;
  data = buffer;
  size = fileSize;
  position = 0;
  return true;
}

void EFileBuffer::release() {
  delete[] data;
  data = nullptr;
  size = 0;
  position = 0;
}

bool EFileBuffer::isText(uint32_t* badByte) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  uint32_t high = 0;
  for (uint32_t i = 0; bytes && i < size; i++) {
    const unsigned char c = bytes[i];
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      if (badByte) *badByte = i;
      return false;
    }
    if (c >= 0x80) high++;
  }
  // Example: 10 bytes with 5 above 127 pass without the UTF-8 pass (5 * 2 <= 10), but 6 such bytes
  // need it.
  if (!bytes || high * 2 <= size) return true;
  // Mostly bytes above 127: only as UTF-8.
  for (uint32_t i = 0; i < size;) {
    const unsigned char c = bytes[i];
    // The lead byte sets how many continuation bytes follow: 0xC0..0xDF one, 0xE0..0xEF two,
    // 0xF0..0xF7 three. Any other byte from 0x80 up fails.
    const int follow = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // A sequence cut off by the end of the data fails.
    bool ok = follow >= 0 && i + follow < size;
    for (int k = 1; ok && k <= follow; k++) ok = (bytes[i + k] & 0xC0) == 0x80;
    if (!ok) {
      if (badByte) *badByte = i;
      return false;
    }
    i += static_cast<uint32_t>(follow) + 1;
  }
  return true;
}
