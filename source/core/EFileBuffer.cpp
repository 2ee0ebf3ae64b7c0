#include "core/EFileBuffer.h"

#include "host/system/HostLock.h"
#include "platform/KResourceArchive.h"
#include "platform/KResourceFile.h"
#include "platform/KResourceHandle.h"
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
  makeDataPath(path, fullPath);
  KResourceHandle handle;
  if (handle.open(fullPath) != K_RES_OK || !handle.file()) return false;
  KResourceInfo info;
  const uint32_t fileSize = queryResource(fullPath, &info) ? info.size : 0;
  char* buffer = new char[fileSize + 1];
  if (fileSize && handle.file()->readBytes(buffer, fileSize) != K_RES_OK) {
    // A short read would leave bytes that were never read.
    delete[] buffer;
    return false;
  }
  buffer[fileSize] = 0;
  handle.close();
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
