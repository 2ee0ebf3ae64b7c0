#include "host/files/HostFileSystem.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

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

// The entry of `folder` whose name equals `name` ignoring case; the smallest such name when several do,
// so the choice does not depend on the directory order.
bool findNoCase(const std::string& folder, const char* name, std::string* found) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool any = false;
  while (struct dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name) != 0) continue;
    if (!any || strcmp(entry->d_name, found->c_str()) < 0) *found = entry->d_name;
    any = true;
  }
  closedir(dir);
  return any;
}

}  // namespace

bool hostResolvePathNoCase(const char* path, char* out, size_t capacity) {
  if (!path || !*path || !out || capacity == 0) return false;
  struct stat st;
  std::string result;
  if (stat(path, &st) == 0) {
    result = path;
  } else {
    const char* p = path;
    if (*p == '/') result = "/";
    while (*p) {
      while (*p == '/') p++;
      if (!*p) break;
      const char* end = strchr(p, '/');
      std::string component = end ? std::string(p, end - p) : std::string(p);
      p = end ? end : p + component.size();
      std::string candidate = result;
      if (!candidate.empty() && candidate.back() != '/') candidate += '/';
      std::string exact = candidate + component;
      if (component == "." || component == ".." || lstat(exact.c_str(), &st) == 0) {
        result = exact;
        continue;
      }
      std::string match;
      if (!findNoCase(result, component.c_str(), &match)) return false;
      result = candidate + match;
    }
    if (result.empty() || stat(result.c_str(), &st) != 0) return false;
  }
  if (result.size() + 1 > capacity) return false;
  memcpy(out, result.c_str(), result.size() + 1);
  return true;
}

bool hostStatNoCase(const char* path, HostFileStat* out) {
  if (hostStatExact(path, out)) return true;
  char resolved[4096];
  return hostResolvePathNoCase(path, resolved, sizeof resolved) && hostStatExact(resolved, out);
}

FILE* hostOpenFileNoCase(const char* path, const char* mode) {
  if (!path || !*path) return nullptr;
  if (FILE* file = fopen(path, mode)) return file;
  char resolved[4096];
  if (!hostResolvePathNoCase(path, resolved, sizeof resolved)) return nullptr;
  return fopen(resolved, mode);
}
