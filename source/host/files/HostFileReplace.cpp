/*
 * Replaces files atomically on POSIX. Data goes to a temporary file named after the target, the
 * process id and a counter; it is flushed and renamed over the target, and the folder is flushed
 * too. hostCommitFile can first keep the old target as a backup. After a successful replace it
 * removes temporaries of that target left by processes that no longer exist. Every change is
 * reported through hostNoteWrite, and backslashes in every path become slashes.
 */
#include "host/files/HostFileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/system/HostLog.h"
#include "host/system/HostPausePoint.h"
#include "host/system/HostSystem.h"

namespace {

// Callers may pass either separator; null gives an empty string.
std::string slashed(const char* path) {
  std::string out = path ? path : "";
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

// Retries on EINTR and resumes after short writes; a zero-byte write counts as failure so the loop
// cannot spin.
bool writeAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t done = write(fd, bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

// Opens the file only to fsync it, so its data reaches the disk before the file is renamed into
// place.
bool syncFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// The folder of `path` made durable, so the rename survives a power loss too.
void syncFolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // A path with no slash lives in "." and "/name" lives in "/".
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

// Lists temporaries of `path` in its folder named "<name>.<pid>-<n>.tmp", the form
// hostTemporaryPathFor makes, whose process has ended. This process's own are skipped. A pid
// counts as ended only when kill with signal 0 fails with ESRCH, so a live process of another user
// (EPERM) keeps its file.
std::vector<std::string> hostStaleTemporaries(const char* path) {
  std::vector<std::string> stale;
  const std::string target = slashed(path);
  if (target.empty()) return stale;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return stale;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
    // "<pid>-<n>.tmp" after the prefix, nothing else.
    const char* at = name + prefix.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(at, &end, 10);
    // The pid must be a positive whole number within int32 followed by '-': "data.bin.1234-7.tmp"
    // passes, "data.bin.x-7.tmp" and "data.bin.1234-7.tmp.old" do not.
    if (end == at || *end != '-' || errno != 0 || pid <= 0 || pid > INT32_MAX) continue;
    const char* counter = end + 1;
    std::strtoul(counter, &end, 10);
    if (end == counter || std::strcmp(end, ".tmp") != 0) continue;
    if (static_cast<pid_t>(pid) == self) continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    stale.push_back(folder + "/" + name);
  }
  closedir(dir);
  return stale;
}

// Goes through hostRemoveTree, so a folder with a matching name is removed whole; returns how many
// were removed.
int hostRemoveStaleTemporaries(const char* path) {
  int removed = 0;
  for (const std::string& stale : hostStaleTemporaries(path))
    if (hostRemoveTree(stale.c_str())) {
      hostLog(HostLogLevel::Information, "System: removed '%s', left by a write that did not finish", stale.c_str());
      removed++;
    }
  return removed;
}

std::string hostTemporaryPathFor(const char* path) {
  static std::atomic<unsigned> counter{0};
  char suffix[48];
  // The counter makes names unique within the process and the pid across processes: the third call
  // in process 1234 for "a/b" gives "a/b.1234-3.tmp".
  std::snprintf(suffix, sizeof suffix, ".%d-%u.tmp", static_cast<int>(getpid()), counter.fetch_add(1) + 1);
  return slashed(path) + suffix;
}

// Flush, optional backup, rename, folder flush, cleanup. If the flush or the rename fails, the
// temporary is deleted and the target keeps its old contents.
bool hostCommitFile(const char* temporaryPath, const char* path, const char* backupPath) {
  const std::string temporary = slashed(temporaryPath), target = slashed(path);
  if (temporary.empty() || target.empty()) return false;
  if (!syncFile(temporary)) {
    hostLog(HostLogLevel::Error, "System: cannot flush '%s', FAILED", temporary.c_str());
    unlink(temporary.c_str());
    hostNoteWrite(temporary.c_str());
    return false;
  }
  if (backupPath && *backupPath) {
    const std::string backup = slashed(backupPath);
    struct stat st;
    // A backup is made only when the target exists as a regular file; a failed backup is logged
    // and the replace goes on.
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      // A hard link under a temporary name, renamed over the backup: the target stays in place and the
      // backup is the old one or the new one at every moment. A file system without links gets a copy.
      const std::string linked = hostTemporaryPathFor(backup.c_str());
      bool kept = link(target.c_str(), linked.c_str()) == 0 && rename(linked.c_str(), backup.c_str()) == 0;
      if (!kept) {
        unlink(linked.c_str());
        kept = hostCopyFile(target.c_str(), backup.c_str());
      }
      if (!kept)
        hostLog(HostLogLevel::Warning, "System: cannot keep '%s' as '%s', WARNING", target.c_str(), backup.c_str());
    }
  }
  // Called with the target just before the rename, while the old target and the complete temporary
  // both exist.
  hostPausePoint("file-replace", target.c_str());
  const bool replaced = rename(temporary.c_str(), target.c_str()) == 0;
  if (!replaced) {
    hostLog(HostLogLevel::Error, "System: cannot replace '%s': %s, FAILED", target.c_str(), std::strerror(errno));
    unlink(temporary.c_str());
  }
  // Noted whether or not the rename worked, since the temporary is gone either way.
  hostNoteWrite(temporary.c_str());
  hostNoteWrite(target.c_str());
  if (backupPath && *backupPath) hostNoteWrite(backupPath);
  if (!replaced) return false;
  syncFolderOf(target);
  // Runs only after a successful replace; this process's own temporaries are never touched.
  hostRemoveStaleTemporaries(target.c_str());
  return true;
}

bool hostReplaceFile(const char* path, const void* data, size_t size, const char* temporaryPath,
                     const char* backupPath) {
  if (!path || !*path) return false;
  // A generated name sits next to the target, so the rename stays within one folder.
  const std::string temporary = temporaryPath ? slashed(temporaryPath) : hostTemporaryPathFor(path);
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    hostLog(HostLogLevel::Error, "System: cannot create '%s': %s, FAILED", temporary.c_str(), std::strerror(errno));
    return false;
  }
  bool written = writeAll(fd, data, size);
  // close can report a delayed write error, so its failure fails the write too.
  if (close(fd) != 0) written = false;
  if (!written) {
    hostLog(HostLogLevel::Error, "System: cannot write '%s', FAILED", temporary.c_str());
    unlink(temporary.c_str());
    hostNoteWrite(temporary.c_str());
    return false;
  }
  return hostCommitFile(temporary.c_str(), path, backupPath);
}

// A folder, a file over `limit` or a failed open returns false with `out` unchanged. A read error
// midway keeps what was read and still returns true.
bool hostReadFile(const char* path, std::string* out, uint64_t limit) {
  if (!path || !*path || !out) return false;
  int fd = open(slashed(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > limit) {
    close(fd);
    return false;
  }
  out->assign(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < out->size()) {
    ssize_t got = read(fd, out->data() + done, out->size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  // A file that shrank while it was read is read as far as it went.
  out->resize(done);
  return true;
}

bool hostCopyFile(const char* from, const char* to) {
  std::string bytes;
  // The copy goes through hostReplaceFile, so it is atomic as well and makes no backup.
  if (!hostReadFile(from, &bytes, UINT64_MAX)) return false;
  return hostReplaceFile(to, bytes.data(), bytes.size());
}

bool hostRemoveFile(const char* path) {
  if (!path || !*path || unlink(slashed(path).c_str()) != 0) return false;
  hostNoteWrite(slashed(path).c_str());
  return true;
}

bool hostRemoveFolder(const char* path) {
  if (!path || !*path || rmdir(slashed(path).c_str()) != 0) return false;
  hostNoteWrite(slashed(path).c_str());
  return true;
}

namespace {

// Folders nested deeper than this are not walked.
constexpr int kDeepestRemoval = 16;

// lstat means symbolic links are unlinked, never followed, and anything already gone counts as
// removed. A folder at depth 16 is not entered and fails. Children go before their folder, and a
// failure anywhere leaves that folder and fails the result.
bool removeTree(const std::string& path, int depth) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 || errno == ENOENT;
  if (depth >= kDeepestRemoval) return false;
  bool ok = true;
  if (DIR* dir = opendir(path.c_str())) {
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
    closedir(dir);
    // The recursive call comes first in the &&, so every child is tried even after a failure.
    for (const std::string& name : names) ok = removeTree(path + "/" + name, depth + 1) && ok;
  }
  return rmdir(path.c_str()) == 0 && ok;
}

}  // namespace

bool hostRemoveTree(const char* path) {
  if (!path || !*path) return false;
  const std::string target = slashed(path);
  const bool removed = removeTree(target, 0);
  hostNoteWrite(target.c_str());
  return removed;
}

bool hostLinkFile(const char* from, const char* to) {
  if (!from || !to || !*from || !*to) return false;
  const std::string source = slashed(from), target = slashed(to);
  if (link(source.c_str(), target.c_str()) == 0) {
    hostNoteWrite(target.c_str());
    return true;
  }
  // An existing target or missing source fails outright; other link errors, such as a link across
  // devices, fall back to a copy.
  if (errno == EEXIST || errno == ENOENT) return false;
  return hostCopyFile(source.c_str(), target.c_str());
}

bool hostSyncPath(const char* path) { return path && *path && syncFile(slashed(path)); }

// Both paths go to hostNoteWrite only after a successful rename.
bool hostRenameFile(const char* from, const char* to) {
  if (!from || !to || !*from || !*to || rename(slashed(from).c_str(), slashed(to).c_str()) != 0) return false;
  hostNoteWrite(slashed(from).c_str());
  hostNoteWrite(slashed(to).c_str());
  return true;
}
