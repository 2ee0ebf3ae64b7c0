/*
 * Answers lookups straight from the file system, resolving each name without regard to letter
 * case; it cannot be opened as an archive and lists nothing.
 */
#include "platform/KResourceArchiveDirect.h"

#include <cstdio>
#include <cstring>

#include "host/files/HostFileSystem.h"
#include "platform/KResourceFileDirect.h"
#include "platform/KSystem.h"

int KResourceArchiveDirect::openArchive(const char*, int, const char*) { return K_RES_NOT_SUPPORTED; }

// Lists nothing and reports the walk as finished.
bool KResourceArchiveDirect::listEntries(const char*, KResourceListCallback, void*) { return true; }

bool KResourceArchiveDirect::queryEntry(const char* name, KResourceInfo* info) {
  HostFileStat st;
  if (!hostStatNoCase(name, &st)) return false;
  if (info) {
    info->isFolder = st.isFolder ? 1 : 0;
    info->inArchive = 0;
    info->modificationTime = st.modificationTime;
    info->size = (uint32_t)st.size;
  }
  return true;
}

KResourceFile* KResourceArchiveDirect::openEntry(const char* name) {
  FILE* file = hostOpenRegularFileNoCase(name, nullptr);
  return file ? new KResourceFileDirect(file) : nullptr;
}

bool KResourceArchiveDirect::readEntry(const char* name, char** data, uint32_t* size) {
  uint64_t fileSize = 0;
  FILE* file = hostOpenRegularFileNoCase(name, &fileSize);
  if (!file) return false;
  // Files over 0x7FFFFFFE bytes are refused, so length + 1 for the terminator stays below
  // 0x80000000 and the size fits uint32_t.
  if (fileSize > 0x7FFFFFFE) {
    fclose(file);
    return false;
  }
  // Read whole in one call, without a buffer of the stream's own.
  setvbuf(file, nullptr, _IONBF, 0);
  const size_t length = static_cast<size_t>(fileSize);
  char* buffer = new char[length + 1];
  const size_t got = fread(buffer, 1, length, file);
  fclose(file);
  // A short read frees the buffer and fails, leaving data and size untouched.
  if (got != length) {
    delete[] buffer;
    return false;
  }
  buffer[length] = 0;
  *data = buffer;
  *size = static_cast<uint32_t>(length);
  return true;
}
