#include "host/files/HostFileSystem.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "host/system/HostSystem.h"

bool hostStatExact(const char* path, HostFileStat* out) {
  struct stat st;
  if (!path || !*path || stat(path, &st) != 0) return false;
  if (out) {
    out->isFolder = S_ISDIR(st.st_mode);
    out->modificationTime = (int64_t)st.st_mtime;
    out->size = (uint64_t)st.st_size;
  }
  return true;
}

namespace {

// ASCII letters folded, as strcasecmp folds them.
std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Hashing and comparing by string_view, so that a lookup by part of a path makes no string.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
template <class Value>
using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

// Names read this soon after the folder last changed (or before it, by the file system's clock) may miss an
// entry added later within the same tick of that clock, which leaves the folder's time as it was.
constexpr int64_t kUnsettledNs = 2'000'000'000;

// The names of one folder: each folded name with the smallest entry name that folds to it (so the choice
// does not depend on the directory order), and the names as they are. Kept names also hold the folder's
// modification time when they were read, and the lookup span that last compared it.
struct FolderNames {
  NameMap<std::string> byFolded;
  NameSet exact;
  int64_t modified = -1;  // nanoseconds since 1970; -1: the folder could not be read
  bool unsettled = false;
  uint64_t span = 0;
};

// The folder's modification time, or -1 when it is not a folder that can be read.
int64_t folderTime(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

int64_t wallClockNs() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void readFolderNames(const std::string& folder, FolderNames* names) {
  names->byFolded.clear();
  names->exact.clear();
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  while (struct dirent* entry = readdir(dir)) {
    names->exact.insert(entry->d_name);
    auto [at, added] = names->byFolded.emplace(folded(entry->d_name), entry->d_name);
    if (!added && strcmp(entry->d_name, at->second.c_str()) < 0) at->second = entry->d_name;
  }
  closedir(dir);
}

// Reads the names with the folder's time, taken first so that a change during the read shows next time.
void readDatedFolderNames(const std::string& folder, FolderNames* names) {
  names->modified = folderTime(folder.empty() ? "." : folder.c_str());
  names->unsettled = names->modified >= 0 && wallClockNs() - names->modified < kUnsettledNs;
  readFolderNames(folder, names);
}

// The folder whose names are kept (no trailing '/'; empty: none), as given and made absolute, and the kept
// names of the folders read under it. A folder that cannot be read is kept with no names.
constexpr size_t kMaxKeptFolders = 4096;
std::mutex g_namesLock;
std::string g_root, g_absoluteRoot;
NameMap<FolderNames> g_kept;

// Lookup spans: the serial of this thread's open span (0: none) and how deeply spans are nested on it.
std::atomic<uint64_t> g_spanSerial{0};
thread_local uint64_t t_span = 0;
thread_local int t_spanDepth = 0;

// The kept names of `folder`, read on their first use. In a lookup span their first use compares the
// folder's time, and reads them again when it changed or when they were read just after a change.
const FolderNames& keptNames(const std::string& folder) {
  auto at = g_kept.find(std::string_view(folder));
  if (at == g_kept.end()) {
    if (g_kept.size() >= kMaxKeptFolders) g_kept.clear();
    at = g_kept.emplace(folder, FolderNames()).first;
    readDatedFolderNames(folder, &at->second);
    at->second.span = t_span;
    return at->second;
  }
  FolderNames& names = at->second;
  if (t_span != 0 && names.span != t_span) {
    if (names.unsettled || folderTime(folder.empty() ? "." : folder.c_str()) != names.modified)
      readDatedFolderNames(folder, &names);
    names.span = t_span;
  }
  return names;
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char current[4096];
  if (!hostCurrentFolder(current, sizeof current)) return path;
  std::string base = withoutTrailingSlashes(current);
  return path.empty() || path == "." ? base : (base == "/" ? "/" : base + "/") + path;
}

// `path` is `root` or lies below it.
bool isWithin(std::string_view path, const std::string& root) {
  if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/' || root == "/";
}

// The entry of `names` named `name`, else the one whose name equals it ignoring case (the smallest such
// name when several do).
const std::string* findIn(const FolderNames& names, std::string_view name) {
  auto exact = names.exact.find(name);
  if (exact != names.exact.end()) return &*exact;
  auto match = names.byFolded.find(std::string_view(folded(name)));
  return match == names.byFolded.end() ? nullptr : &match->second;
}

// As findIn, in `folder`: from its kept names when `kept`, else from the folder itself.
bool findName(const std::string& folder, std::string_view name, bool kept, std::string* found) {
  const std::string* match = nullptr;
  FolderNames read;
  if (kept) {
    match = findIn(keptNames(folder), name);
  } else {
    struct stat st;
    std::string exact = folder;
    if (!exact.empty() && exact.back() != '/') exact += '/';
    if (lstat((exact += name).c_str(), &st) == 0) {
      found->assign(name);
      return true;
    }
    readFolderNames(folder, &read);
    match = findIn(read, name);
  }
  if (!match) return false;
  *found = *match;
  return true;
}

enum class Kept { Unknown, Found, Missing };

// Matches the components of `path` one by one ignoring case (an exact name first); Found puts the path as
// matched in `out`. Below the kept folder they are matched against the kept names, and a "." or ".."
// component ends the use of them. `keptOnly` (a lookup span): the answer comes from the kept names alone,
// and is Unknown for a path outside the kept folder or with a "." or ".." component. Otherwise each folder
// without kept names is asked, and the path found must exist.
Kept matchPath(std::string_view path, bool keptOnly, std::string* out) {
  std::lock_guard<std::mutex> hold(g_namesLock);
  std::string result;
  size_t at = 0;
  bool kept = isWithin(path, g_root) && path.size() > g_root.size();
  if (kept) {
    result = g_root;
    at = g_root.size();
  } else if (keptOnly) {
    return Kept::Unknown;
  } else if (!path.empty() && path[0] == '/') {
    result = "/";
  }
  std::string match;
  while (at < path.size()) {
    while (at < path.size() && path[at] == '/') at++;
    if (at == path.size()) break;
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(at, end - at);
    at = end;
    std::string_view name = component;
    if (component == "." || component == "..") {
      if (keptOnly) return Kept::Unknown;
      kept = false;
    } else if (findName(result, component, kept, &match)) {
      name = match;
    } else {
      return Kept::Missing;
    }
    if (!result.empty() && result.back() != '/') result += '/';
    result += name;
  }
  struct stat st;
  if (!keptOnly && (result.empty() || stat(result.c_str(), &st) != 0)) return Kept::Missing;
  *out = std::move(result);
  return Kept::Found;
}

// In a lookup span, `path` looked up in the kept names alone (see matchPath); Unknown outside a span.
Kept lookUpKept(const char* path, std::string* out) {
  return path && t_span != 0 ? matchPath(path, true, out) : Kept::Unknown;
}

// The existing path whose components match those of `path` (which does not exist as given) ignoring case.
bool resolveMissing(const char* path, std::string* out) { return matchPath(path, false, out) == Kept::Found; }

// The write listener: a change in the kept folder, of anything in it, or of a folder above it drops the
// kept names.
void dropKeptNames(const char* path) {
  if (!path || !*path) return;
  std::string written = path;
  for (char& c : written)
    if (c == '\\') c = '/';
  std::lock_guard<std::mutex> hold(g_namesLock);
  if (g_kept.empty() || g_absoluteRoot.empty()) return;
  written = absolute(withoutTrailingSlashes(written));
  if (isWithin(written, g_absoluteRoot) || isWithin(g_absoluteRoot, written)) g_kept.clear();
}

}  // namespace

void hostKeepFolderNames(const char* folder) {
  std::lock_guard<std::mutex> hold(g_namesLock);
  g_kept.clear();
  struct stat st;
  const bool isFolder = folder && *folder && stat(folder, &st) == 0 && S_ISDIR(st.st_mode);
  g_root = isFolder ? withoutTrailingSlashes(folder) : std::string();
  g_absoluteRoot = g_root.empty() ? std::string() : absolute(g_root);
  hostSetWriteListener(g_root.empty() ? nullptr : dropKeptNames);
}

void hostBeginKeptLookups() {
  if (t_spanDepth++ == 0) t_span = ++g_spanSerial;
}

void hostEndKeptLookups() {
  if (t_spanDepth > 0 && --t_spanDepth == 0) t_span = 0;
}

bool hostResolvePathNoCase(const char* path, char* out, size_t capacity) {
  if (!path || !*path || !out || capacity == 0) return false;
  struct stat st;
  std::string result;
  switch (lookUpKept(path, &result)) {
    case Kept::Missing: return false;
    case Kept::Found:
      if (stat(result.c_str(), &st) != 0) return false;
      break;
    case Kept::Unknown:
      if (stat(path, &st) == 0) result = path;
      else if (!resolveMissing(path, &result)) return false;
  }
  if (result.size() + 1 > capacity) return false;
  memcpy(out, result.c_str(), result.size() + 1);
  return true;
}

bool hostStatNoCase(const char* path, HostFileStat* out) {
  std::string kept;
  switch (lookUpKept(path, &kept)) {
    case Kept::Missing: return false;
    case Kept::Found: return hostStatExact(kept.c_str(), out);
    case Kept::Unknown: break;
  }
  if (hostStatExact(path, out)) return true;
  std::string resolved;
  return path && *path && resolveMissing(path, &resolved) && hostStatExact(resolved.c_str(), out);
}

FILE* hostOpenFileNoCase(const char* path, const char* mode) {
  if (!path || !*path || !mode) return nullptr;
  if (mode[0] == 'r' && !strchr(mode, '+')) {
    std::string kept;
    switch (lookUpKept(path, &kept)) {
      case Kept::Missing: return nullptr;
      case Kept::Found: return fopen(kept.c_str(), mode);
      case Kept::Unknown: break;
    }
  }
  if (FILE* file = fopen(path, mode)) return file;
  std::string resolved;
  if (!resolveMissing(path, &resolved)) return nullptr;
  return fopen(resolved.c_str(), mode);
}

FILE* hostOpenRegularFileNoCase(const char* path, uint64_t* size) {
  FILE* file = hostOpenFileNoCase(path, "rb");
  if (!file) return nullptr;
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
    fclose(file);
    return nullptr;
  }
  if (size) *size = static_cast<uint64_t>(st.st_size);
  return file;
}
