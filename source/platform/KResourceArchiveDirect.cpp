#include "platform/KResourceArchiveDirect.h"

#include <cstdio>
#include <cstring>

#include "host/files/HostFileSystem.h"
#include "platform/KResourceFileDirect.h"
#include "platform/KSystem.h"

namespace {

// Opens a regular file for reading (folders are refused).
FILE* openRegular(const char* name) {
  HostFileStat st;
  if (!hostStatNoCase(name, &st) || st.isFolder) return nullptr;
  return hostOpenFileNoCase(name, "rb");
}

}  // namespace

int KResourceArchiveDirect::openArchive(const char*, int, const char*) { return K_RES_NOT_SUPPORTED; }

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
  FILE* file = openRegular(name);
  return file ? new KResourceFileDirect(file) : nullptr;
}

bool KResourceArchiveDirect::readEntry(const char* name, char** data, uint32_t* size) {
  FILE* file = openRegular(name);
  if (!file) return false;
  long length = -1;
  if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
  if (length < 0 || length > 0x7FFFFFFE || fseek(file, 0, SEEK_SET) != 0) {
    fclose(file);
    return false;
  }
  char* buffer = new char[length + 1];
  size_t got = fread(buffer, 1, (size_t)length, file);
  fclose(file);
  if (got != (size_t)length) {
    delete[] buffer;
    return false;
  }
  buffer[length] = 0;
  *data = buffer;
  *size = (uint32_t)length;
  return true;
}
