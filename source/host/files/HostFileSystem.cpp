#include "host/files/HostFileSystem.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <string>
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
std::string folded(const char* name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The names of one folder: each folded name with the smallest entry name that folds to it (so the choice
// does not depend on the directory order), and the names as they are.
struct FolderNames {
  std::unordered_map<std::string, std::string> byFolded;
  std::unordered_set<std::string> exact;
};

void readFolderNames(const std::string& folder, FolderNames* names) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  while (struct dirent* entry = readdir(dir)) {
    names->exact.insert(entry->d_name);
    auto [at, added] = names->byFolded.emplace(folded(entry->d_name), entry->d_name);
    if (!added && strcmp(entry->d_name, at->second.c_str()) < 0) at->second = entry->d_name;
  }
  closedir(dir);
}

// The folder whose names are kept (no trailing '/'; empty: none), as given and made absolute, and the kept
// names of the folders read under it. A folder that cannot be read is kept with no names.
constexpr size_t kMaxKeptFolders = 4096;
std::mutex g_namesLock;
std::string g_root, g_absoluteRoot;
std::unordered_map<std::string, FolderNames> g_kept;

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
bool isWithin(const std::string& path, const std::string& root) {
  if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/' || root == "/";
}

// The entry of `folder` named `name`, else the one whose name equals it ignoring case (the smallest such
// name when several do). `kept`: from the folder's kept names (read once), else from the folder itself.
bool findName(const std::string& folder, const std::string& name, bool kept, std::string* found) {
  if (!kept) {
    struct stat st;
    std::string exact = folder;
    if (!exact.empty() && exact.back() != '/') exact += '/';
    if (lstat((exact + name).c_str(), &st) == 0) {
      *found = name;
      return true;
    }
    FolderNames names;
    readFolderNames(folder, &names);
    auto match = names.byFolded.find(folded(name.c_str()));
    if (match == names.byFolded.end()) return false;
    *found = match->second;
    return true;
  }
  auto at = g_kept.find(folder);
  if (at == g_kept.end()) {
    if (g_kept.size() >= kMaxKeptFolders) g_kept.clear();
    at = g_kept.emplace(folder, FolderNames()).first;
    readFolderNames(folder, &at->second);
  }
  const FolderNames& names = at->second;
  if (names.exact.count(name)) {
    *found = name;
    return true;
  }
  auto match = names.byFolded.find(folded(name.c_str()));
  if (match == names.byFolded.end()) return false;
  *found = match->second;
  return true;
}

// The existing path whose components match those of `path` (which does not exist as given) ignoring case.
// Below the kept folder each folder's names are read once; a "." or ".." component ends the use of them.
bool resolveMissing(const char* path, std::string* out) {
  std::lock_guard<std::mutex> hold(g_namesLock);
  std::string result;
  const char* p = path;
  bool kept = false;
  const size_t rootLength = g_root.size();
  if (!g_root.empty() && isWithin(path, g_root) && strlen(path) > rootLength) {
    result = g_root;
    p = path + rootLength;
    kept = true;
  } else if (*p == '/') {
    result = "/";
  }
  while (*p) {
    while (*p == '/') p++;
    if (!*p) break;
    const char* end = strchr(p, '/');
    std::string component = end ? std::string(p, end - p) : std::string(p);
    p = end ? end : p + component.size();
    std::string candidate = result;
    if (!candidate.empty() && candidate.back() != '/') candidate += '/';
    if (component == "." || component == "..") {
      result = candidate + component;
      kept = false;
      continue;
    }
    std::string match;
    if (!findName(result, component, kept, &match)) return false;
    result = candidate + match;
  }
  struct stat st;
  if (result.empty() || stat(result.c_str(), &st) != 0) return false;
  *out = std::move(result);
  return true;
}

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

bool hostResolvePathNoCase(const char* path, char* out, size_t capacity) {
  if (!path || !*path || !out || capacity == 0) return false;
  struct stat st;
  std::string result;
  if (stat(path, &st) == 0) result = path;
  else if (!resolveMissing(path, &result)) return false;
  if (result.size() + 1 > capacity) return false;
  memcpy(out, result.c_str(), result.size() + 1);
  return true;
}

bool hostStatNoCase(const char* path, HostFileStat* out) {
  if (hostStatExact(path, out)) return true;
  std::string resolved;
  return path && *path && resolveMissing(path, &resolved) && hostStatExact(resolved.c_str(), out);
}

FILE* hostOpenFileNoCase(const char* path, const char* mode) {
  if (!path || !*path) return nullptr;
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
