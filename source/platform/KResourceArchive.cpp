/*
 * Keeps the process-wide list of mounted archives and answers path lookups from it under the
 * shared lock. Each query, whole read or open asks the mounted archives in mount order with the
 * data-relative path, then asks the separate file-system archive with the full path. mountArchive
 * tries the ZIP back end before the tar one and appends whichever opens, so earlier mounts win
 * over later ones. initDirectArchive must run before the file-system fallback answers anything,
 * and shutdownArchives deletes both kinds.
 */
#include "platform/KResourceArchive.h"

#include <cstring>

#include "host/files/HostFileSystem.h"
#include "platform/KResourceArchiveDirect.h"
#include "platform/KResourceArchiveTar.h"
#include "platform/KResourceArchiveZip.h"
#include "platform/KResourceFile.h"
#include "platform/KSystem.h"

bool g_resourceVerbose = false;

namespace {

// Longest path handed to a back end, without the terminator.
constexpr size_t kMaxPath = 259;

// Doubly linked through each archive's prev/next; count covers only the linked archives, while
// direct is held apart and never appears in the walk.
struct MountList {
  KResourceArchive* head = nullptr;
  KResourceArchive* tail = nullptr;
  int count = 0;
  KResourceArchive* direct = nullptr;
};

MountList g_mounts;

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// Copies at most kMaxPath characters of `path`, turning both kinds of separator into '/'.
void copyPath(const char* path, char* out) {
  size_t i = 0;
  // Stops after kMaxPath characters, so out needs kMaxPath + 1 bytes; a longer path is cut and
  // then looked up under the shorter name.
  for (; path[i] && i < kMaxPath; i++) out[i] = path[i] == '\\' ? '/' : path[i];
  out[i] = 0;
}

// The archive form of `path`: relative to the data path when it starts with it (any letter case).
void archivePath(const char* path, char* out) {
  const char* base = dataPath();
  size_t length = base ? strlen(base) : 0;
  if (length > 0) {
    size_t i = 0;
    while (i < length && path[i] && lowerAscii(path[i]) == lowerAscii(base[i])) i++;
    // Only a full match strips the data path, e.g. data path "/game" and "/GAME/Maps/a.bin" give i
    // == 5 and leave "Maps/a.bin" once the one separator is skipped.
    if (i == length) {
      path += length;
      if (*path == '/' || *path == ':' || *path == '\\') path++;
    }
  }
  copyPath(path, out);
}

// Runs `ask` on the mounted archives in mount order and then on the file system; true when one answered.
// `inArchive` tells which answered.
template <typename Ask>
bool lookup(const char* path, Ask ask, bool* inArchive) {
  char buffer[kMaxPath + 1];
  if (!path) return false;
  // With nothing mounted the relative form is never computed and only the file system is asked.
  if (g_mounts.count > 0) {
    archivePath(path, buffer);
    for (KResourceArchive* archive = g_mounts.head; archive; archive = archive->next) {
      if (ask(archive, buffer)) {
        *inArchive = true;
        return true;
      }
    }
  }
  // Before initDirectArchive, or after shutdownArchives, a path missing from every archive is
  // reported absent.
  if (!g_mounts.direct) return false;
  // The file system gets the full path with only its separators changed, not the data-relative
  // form.
  copyPath(path, buffer);
  *inArchive = false;
  return ask(g_mounts.direct, buffer);
}

void logOpen(const char* path, bool found, bool inArchive) {
  if (!g_resourceVerbose) return;
  if (!found)
    logMessage("Resource: failed to open '%s'", path);
  else
    logMessage("Resource: opened '%s' (%s)", path, inArchive ? "archive" : "filesystem");
}

}  // namespace

HostLock& resourceArchiveLock() {
  static HostLock lock;
  return lock;
}

KResourceArchive::~KResourceArchive() = default;

bool resourceNamesEqual(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; i++)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

bool listArchiveChildren(const char* prefix, size_t count, const char* (*nameAt)(const void*, size_t, bool*),
                         const void* entries, KResourceListCallback callback, void* user) {
  // A null prefix has length 0, so the walk reports the top-level entries.
  size_t prefixLength = prefix ? strlen(prefix) : 0;
  for (size_t i = 0; i < count; i++) {
    bool isFolder = false;
    const char* name = nameAt(entries, i, &isFolder);
    if (strlen(name) < prefixLength || !resourceNamesEqual(name, prefix, prefixLength)) continue;
    const char* rest = name + prefixLength;
    while (*rest == '/') rest++;
    if (!*rest) continue;
    const char* slash = strchr(rest, '/');
    // Example with prefix "maps": "maps/" leaves an empty rest and is skipped, "maps/a.bin"
    // reports "a.bin", "maps/sub/" reports "sub/" because its only slash is last, and
    // "maps/sub/b.bin" is skipped as a grandchild.
    if (slash && slash[1] != 0) continue;
    if (!callback(rest, isFolder, user)) return false;
  }
  return true;
}

int mountArchive(const char* path, const char* password) {
  HostLockGuard guard(resourceArchiveLock());
  // The ZIP back end gets the password and the tar back end ignores it; linkArchive takes the lock
  // again while this function holds it.
  KResourceArchive* archive = new KResourceArchiveZip();
  if (archive->openArchive(path, 0, password) == K_RES_OK) {
    linkArchive(archive);
    return K_RES_OK;
  }
  delete archive;
  archive = new KResourceArchiveTar();
  if (archive->openArchive(path, 0, nullptr) == K_RES_OK) {
    linkArchive(archive);
    return K_RES_OK;
  }
  delete archive;
  logMessage("Resource: missing archive '%s'", path ? path : "");
  return K_RES_ARCHIVE_MISSING;
}

void linkArchive(KResourceArchive* archive) {
  if (!archive) return;
  HostLockGuard guard(resourceArchiveLock());
  archive->next = nullptr;
  archive->prev = g_mounts.tail;
  if (g_mounts.tail)
    g_mounts.tail->next = archive;
  else
    g_mounts.head = archive;
  g_mounts.tail = archive;
  g_mounts.count++;
}

void unmountArchives() {
  HostLockGuard guard(resourceArchiveLock());
  KResourceArchive* archive = g_mounts.head;
  while (archive) {
    KResourceArchive* next = archive->next;
    // Each archive's destructor closes its back end; the file-system archive is not in this list
    // and survives.
    delete archive;
    archive = next;
  }
  g_mounts.head = g_mounts.tail = nullptr;
  g_mounts.count = 0;
}

void shutdownArchives() {
  HostLockGuard guard(resourceArchiveLock());
  // The same thread takes the lock a second time here, inside unmountArchives.
  unmountArchives();
  delete g_mounts.direct;
  g_mounts.direct = nullptr;
}

void initDirectArchive() {
  HostLockGuard guard(resourceArchiveLock());
  if (!g_mounts.direct) g_mounts.direct = new KResourceArchiveDirect();
}

KResourceArchive* mountedArchives() { return g_mounts.head; }

KResourceLookupSpan::KResourceLookupSpan() { hostBeginKeptLookups(); }

KResourceLookupSpan::~KResourceLookupSpan() { hostEndKeptLookups(); }

bool queryResource(const char* path, KResourceInfo* info) {
  HostLockGuard guard(resourceArchiveLock());
  bool inArchive = false;
  // info may be null when only existence matters, since every back end checks it before writing.
  return lookup(
      path, [info](KResourceArchive* archive, const char* name) { return archive->queryEntry(name, info); },
      &inArchive);
}

bool readWholeResource(const char* path, char** data, uint32_t* size) {
  if (!data || !size) return false;
  HostLockGuard guard(resourceArchiveLock());
  bool inArchive = false;
  bool found = lookup(
      path,
      [data, size](KResourceArchive* archive, const char* name) { return archive->readEntry(name, data, size); },
      &inArchive);
  logOpen(path ? path : "", found, inArchive);
  return found;
}

KResourceFile* openResource(const char* path) {
  HostLockGuard guard(resourceArchiveLock());
  bool inArchive = false;
  KResourceFile* file = nullptr;
  bool found = lookup(
      path,
      [&file](KResourceArchive* archive, const char* name) {
        // Each try overwrites file, so a back end that returns null leaves it null and lookup
        // moves on.
        file = archive->openEntry(name);
        return file != nullptr;
      },
      &inArchive);
  logOpen(path ? path : "", found, inArchive);
  return found ? file : nullptr;
}
