// Resource archives: the mount list of ZIP and tar archives searched in mount order, then the file system.
// Every lookup and back-end call is serialised by one process-wide lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include "host/system/HostLock.h"

class KResourceFile;

// What a query reports about a resource.
struct KResourceInfo {
  uint8_t isFolder = 0;
  uint8_t inArchive = 0;
  int64_t modificationTime = 0;  // seconds since 1970
  uint32_t size = 0;
};

using KResourceListCallback = bool (*)(const char* name, bool isFolder, void* user);

class KResourceArchive {
 public:
  virtual ~KResourceArchive();
  // Opens the archive at `path`; `password` may be null. Returns a resource code.
  virtual int openArchive(const char* path, int unused, const char* password) = 0;
  // Calls `callback` for each direct child of the folder `prefix`; false when the callback stopped the walk.
  virtual bool listEntries(const char* prefix, KResourceListCallback callback, void* user) = 0;
  virtual bool queryEntry(const char* name, KResourceInfo* info) = 0;
  // A new file owned by the caller, or null.
  virtual KResourceFile* openEntry(const char* name) = 0;
  // The whole entry into a new[] buffer of size + 1 bytes ending in NUL, freed by the caller with delete[].
  virtual bool readEntry(const char* name, char** data, uint32_t* size) = 0;

  // Mount list links.
  KResourceArchive* prev = nullptr;
  KResourceArchive* next = nullptr;
};

// Mounts a ZIP archive (read with `password`, may be null) or else a tar archive.
// 0, or K_RES_ARCHIVE_MISSING with "Resource: missing archive '%s'".
int mountArchive(const char* path, const char* password);
// Appends an opened archive to the tail of the mount list; the list owns it from then on.
void linkArchive(KResourceArchive* archive);
void unmountArchives();
// unmountArchives, then deletes the file-system archive.
void shutdownArchives();
// Creates the file-system archive (searched after the mounted ones).
void initDirectArchive();

// While one lives, this thread's look-ups of files in the data folder answer from the folder names as read
// at its first use of each folder, with no look at the disk for a name not among them: a load asks for many
// files, most of them absent. A file added by another program during the span may be missed in it.
class KResourceLookupSpan {
 public:
  KResourceLookupSpan();
  ~KResourceLookupSpan();
  KResourceLookupSpan(const KResourceLookupSpan&) = delete;
  KResourceLookupSpan& operator=(const KResourceLookupSpan&) = delete;
};

bool queryResource(const char* path, KResourceInfo* info);
// The whole resource into a new[] buffer of size + 1 bytes ending in NUL; the caller frees it with delete[].
bool readWholeResource(const char* path, char** data, uint32_t* size);

// Opens a resource as KResourceHandle::open does; the caller owns the file. Null when absent.
KResourceFile* openResource(const char* path);

// The head of the mount list (follow `next`), or null when nothing is mounted.
KResourceArchive* mountedArchives();

// For the back ends: compares `length` characters ignoring ASCII letter case.
bool resourceNamesEqual(const char* a, const char* b, size_t length);
// For the back ends: calls `callback` for each direct child of the folder `prefix` among `count` entries,
// whose name and folder flag `nameAt` gives. False when the callback stopped the walk.
bool listArchiveChildren(const char* prefix, size_t count, const char* (*nameAt)(const void*, size_t, bool*),
                         const void* entries, KResourceListCallback callback, void* user);

// The same over a vector of entries with `name` and `isFolder` members.
template <typename Entry>
bool listArchiveChildren(const char* prefix, const std::vector<Entry>& entries, KResourceListCallback callback,
                         void* user) {
  auto nameAt = [](const void* list, size_t i, bool* isFolder) -> const char* {
    const Entry& entry = (*(const std::vector<Entry>*)list)[i];
    *isFolder = entry.isFolder;
    return entry.name;
  };
  return listArchiveChildren(prefix, entries.size(), nameAt, &entries, callback, user);
}

// The lock around every archive lookup, back-end call and tar read.
HostLock& resourceArchiveLock();

// Enables the "opened" and "failed to open" log lines (off by default).
extern bool g_resourceVerbose;
