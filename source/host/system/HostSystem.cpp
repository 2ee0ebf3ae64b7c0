/*
 * Wraps POSIX calls for the host layer. Each path is turned from '\' to '/' before it reaches the
 * system, and each text result is copied into a caller buffer that must hold the text and its
 * terminator. The user's folders come from XDG variables, falling back to a home folder taken from
 * HOME or the password database. Functions that create folders or open files for writing report
 * each change through hostNoteWrite to a single atomic listener. The rest covers thread affinity
 * and niceness, a per-user instance claim held by an abstract Unix socket, the bell, and replacing
 * the process with a program that sits beside it.
 */
#include "host/system/HostSystem.h"

#include "host/system/HostLog.h"

#include <dirent.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Refuses rather than truncates: a 5-character text needs a capacity of at least 6, and a smaller
// buffer is left untouched.
bool copyOut(const std::string& text, char* out, size_t capacity) {
  if (!out || capacity == 0 || text.size() >= capacity) return false;
  memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

std::string slashed(const char* path) {
  std::string result = path ? path : "";
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

// The password-database entry of the process's user, into `buffer`.
bool passwordEntry(struct passwd* entry, std::vector<char>& buffer) {
  // sysconf may return -1 (no limit known), in which case 16384 bytes are tried first. On ERANGE
  // the buffer doubles (16384, 32768, …) until it reaches 1 MiB, after which the error is returned
  // as a failure.
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  buffer.resize(hint > 0 ? (size_t)hint : 16384);
  struct passwd* found = nullptr;
  for (;;) {
    int error = getpwuid_r(getuid(), entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    return error == 0 && found;
  }
}

std::string homeFolder() {
  const char* home = getenv("HOME");
  // Only an absolute HOME counts; a relative or empty one falls through to the password database,
  // and an empty result means no home is known.
  if (home && home[0] == '/') return home;
  struct passwd entry;
  std::vector<char> buffer;
  if (passwordEntry(&entry, buffer) && entry.pw_dir && entry.pw_dir[0] == '/') return entry.pw_dir;
  return std::string();
}

// The absolute folder named by the variable, else home + fallback; empty when neither is known.
std::string userFolder(const char* variable, const char* fallback) {
  const char* value = getenv(variable);
  if (value && value[0] == '/') return value;
  std::string home = homeFolder();
  if (home.empty()) return home;
  // Drops one trailing slash so "/home/a/" plus "/.local/share" gives "/home/a/.local/share"; a
  // home of "/" is kept as it is.
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return home + fallback;
}

}  // namespace

bool hostSystemDescription(char* out, size_t capacity) {
  struct utsname name;
  if (uname(&name) != 0) return false;
  std::string text = std::string(name.sysname) + " " + name.release + " (" + name.version + ")";
  // A description longer than the buffer is cut to capacity - 1 characters, so copyOut, which
  // refuses overlong text, accepts it.
  if (text.size() >= capacity) text.resize(capacity - 1);
  return copyOut(text, out, capacity);
}

bool hostCurrentFolder(char* out, size_t capacity) {
  if (!out || capacity == 0) return false;
  // getcwd fails instead of truncating when the buffer is too small.
  return getcwd(out, capacity) != nullptr;
}

bool hostUserName(char* out, size_t capacity) {
  struct passwd entry;
  std::vector<char> buffer;
  if (!passwordEntry(&entry, buffer) || !entry.pw_name) return false;
  return copyOut(entry.pw_name, out, capacity);
}

bool hostAppDataFolder(char* out, size_t capacity) {
  std::string folder = userFolder("XDG_DATA_HOME", "/.local/share");
  // The folder is created before it is reported, so a caller never receives a data folder that
  // could not be made.
  if (folder.empty() || !hostCreateFolders(folder.c_str())) return false;
  return copyOut(folder, out, capacity);
}

bool hostDocumentsFolder(char* out, size_t capacity) {
  std::string folder = userFolder("XDG_DOCUMENTS_DIR", "/Documents");
  return !folder.empty() && copyOut(folder, out, capacity);
}

void hostSlashPath(char* path) {
  for (; path && *path; path++)
    if (*path == '\\') *path = '/';
}

bool hostPathExists(const char* path) {
  struct stat st;
  // stat follows symbolic links, so a link whose target is missing counts as not existing.
  return path && *path && stat(slashed(path).c_str(), &st) == 0;
}

bool hostCreateFolder(const char* path) {
  if (!path || !*path) return false;
  std::string folder = slashed(path);
  // mkdir's 0777 is narrowed by the umask. The write is noted only when the folder is new; an
  // existing path succeeds only if it is a directory.
  if (mkdir(folder.c_str(), 0777) == 0) {
    hostNoteWrite(folder.c_str());
    return true;
  }
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool hostCreateFolders(const char* path) {
  if (!path || !*path) return false;
  std::string folder = slashed(path);
  // Searching from index 1 skips the leading '/' of an absolute path. "/x/y/z" tries mkdir on "/x"
  // and then "/x/y", and hostCreateFolder makes "/x/y/z". Prefixes ending in '/' (from "a//b") are
  // skipped. A failed intermediate mkdir is ignored, because the final call decides the result.
  for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
    std::string above = folder.substr(0, at);
    if (!above.empty() && above.back() != '/' && mkdir(above.c_str(), 0777) == 0) hostNoteWrite(above.c_str());
  }
  return hostCreateFolder(folder.c_str());
}

FILE* hostOpenFile(const char* path, const char* mode) {
  if (!path || !*path || !mode) return nullptr;
  char plainMode[8];
  size_t length = 0;
  // Every 't' is dropped ("rt" becomes "r", "w+t" becomes "w+"); at most 7 mode characters are
  // kept.
  for (const char* m = mode; *m && length + 1 < sizeof plainMode; m++)
    if (*m != 't') plainMode[length++] = *m;
  plainMode[length] = 0;
  const std::string file = slashed(path);
  FILE* opened = fopen(file.c_str(), plainMode);
  // "r+" counts as a write too, because any '+' lets the stream write.
  if (opened && strpbrk(plainMode, "wa+")) hostNoteWrite(file.c_str());
  return opened;
}

bool hostListFolder(const char* folder, bool (*callback)(const char* name, bool isFolder, void* user), void* user) {
  if (!folder || !callback) return false;
  std::string base = slashed(folder);
  // An empty folder lists the current one. A slash is then added to base so entry paths can be
  // built for stat.
  DIR* dir = opendir(base.empty() ? "." : base.c_str());
  if (!dir) return false;
  if (!base.empty() && base.back() != '/') base += '/';
  while (struct dirent* entry = readdir(dir)) {
    bool isFolder = entry->d_type == DT_DIR;
    // Some filesystems report DT_UNKNOWN. Symbolic links are resolved through stat, so a link to a
    // folder is reported as a folder and a broken link as a file.
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st;
      isFolder = stat((base + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (!callback(entry->d_name, isFolder, user)) break;
  }
  closedir(dir);
  // True even when the callback stopped the listing early.
  return true;
}

std::string hostInstanceKey(const char* prefix, const char* name) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  // The hash covers the data-folder path, so an empty path leaves the starting value unchanged.
  for (char c : userFolder("XDG_DATA_HOME", "/.local/share")) hash = (hash ^ (unsigned char)c) * 1099511628211ull;
  char folder[20];
  // 16 hex digits, the dash and the terminator take 18 of the 20 bytes.
  snprintf(folder, sizeof folder, "%016llx-", (unsigned long long)hash);
  return std::string(prefix ? prefix : "") + folder + (name ? name : "");
}

bool hostClaimInstance(const char* name) {
  // An abstract socket name is released by the kernel when the process ends.
  static std::vector<std::string> held;
  std::string key = hostInstanceKey("hogame-", name);
  for (const std::string& claimed : held)
    if (claimed == key) return true;
  struct sockaddr_un address;
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // sun_path[0] stays zero, which puts the name in the abstract namespace. The key is cut to the
  // bytes that follow that zero.
  size_t length = key.size() < sizeof address.sun_path - 1 ? key.size() : sizeof address.sun_path - 1;
  memcpy(address.sun_path + 1, key.data(), length);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;  // cannot tell; let the game run
  // The address length stops at the key's last byte, because every byte given is part of an
  // abstract name. On success the descriptor stays open for the life of the process, which keeps
  // the name bound.
  if (bind(fd, (struct sockaddr*)&address, (socklen_t)(offsetof(struct sockaddr_un, sun_path) + 1 + length)) != 0) {
    bool taken = errno == EADDRINUSE;
    close(fd);
    // Only EADDRINUSE means another holder; any other bind error lets the game run.
    return !taken;
  }
  held.push_back(key);
  return true;
}

namespace {
std::atomic<void (*)(const char*)> g_writeListener{nullptr};
}  // namespace

void hostNoteWrite(const char* path) {
  // The acquire load pairs with the release store in hostSetWriteListener, so a thread that sees
  // the new listener also sees the writes made before it was set.
  if (auto listener = g_writeListener.load(std::memory_order_acquire)) listener(path);
}

void hostSetWriteListener(void (*listener)(const char* path)) {
  g_writeListener.store(listener, std::memory_order_release);
}

std::vector<int> hostThreadProcessors() {
  std::vector<int> processors;
  cpu_set_t set;
  CPU_ZERO(&set);
  // Empty when the affinity cannot be read.
  if (pthread_getaffinity_np(pthread_self(), sizeof set, &set) != 0) return processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
    if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
  return processors;
}

bool hostPinThread(const std::vector<int>& processors) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : processors)
    if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(cpu, &set);
  return CPU_COUNT(&set) > 0 && pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

namespace {

std::atomic<bool> g_priorityRefusalLogged{false};

int niceOf(int which, id_t who) {
  // getpriority can legitimately return -1, so errno is cleared first and checked afterwards; on
  // failure the niceness counts as 0.
  errno = 0;
  const int value = getpriority(which, who);
  return errno == 0 ? value : 0;
}

}  // namespace

int hostThreadNiceness() { return niceOf(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

bool hostSetThreadPriority(HostThreadPriority priority) {
  // On Linux a niceness set for a thread id applies to that thread alone.
  const int base = niceOf(PRIO_PROCESS, static_cast<id_t>(getpid()));
  int wanted = base;
  if (priority == HostThreadPriority::Lowest) wanted = 19;
  // Highest is two steps stronger than the process, clamped to -20: a base of 0 gives -2, a base
  // of -19 gives -20.
  if (priority == HostThreadPriority::Highest) wanted = base - 2 < -20 ? -20 : base - 2;
  const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
  // Skips the call when the thread already has the wanted value, so asking for the current
  // priority succeeds even without the privilege needed to raise it.
  if (niceOf(PRIO_PROCESS, thread) == wanted) return true;
  if (setpriority(PRIO_PROCESS, thread, wanted) == 0) return true;
  const int error = errno;
  // exchange makes only the first refusal in the process log a warning, even when threads race.
  if (!g_priorityRefusalLogged.exchange(true))
    hostLog(HostLogLevel::Warning, "System: thread priority %d refused (%s); the thread keeps its priority", wanted,
            strerror(error));
  return false;
}

void hostBeep() {
  if (isatty(STDERR_FILENO)) {
    ssize_t written = write(STDERR_FILENO, "\a", 1);
    (void)written;
  }
}

void hostExecSibling(const char* name, char** argv) {
  char self[4096];
  // readlink does not terminate its result, so one byte is kept free for the '\0'.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return;
  self[length] = '\0';
  std::string path(self);
  const size_t slash = path.rfind('/');
  // When the path has no slash the bare name is used. execv does not search PATH, so that name is
  // resolved against the current folder.
  path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
  execv(path.c_str(), argv);
}
