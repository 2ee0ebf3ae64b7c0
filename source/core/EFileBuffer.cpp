#include "core/EFileBuffer.h"

#include "host/system/HostLock.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

HostLock& wholeFileReadLock() {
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
