/*
 * Mounts data archives through a lazily created process-wide loader. mount gets the password from
 * the environment through buildPassword, turns the name into a full data path and mounts it with
 * the platform's archive call. It records the path only when that call succeeds. Every mount
 * attempt that gets past buildPassword wipes the password buffer, whether or not mounting worked.
 */
#include "core/EArchiveResourceLoader.h"

#include <cstdlib>
#include <cstring>

#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

namespace {

EArchiveResourceLoader* g_loader = nullptr;

constexpr size_t kMaxPassword = 255;

// Clears a buffer that held the password; the volatile writes are not optimised away.
void wipe(char* buffer, size_t size) {
  volatile char* p = buffer;
  for (size_t i = 0; i < size; i++) p[i] = 0;
}

}  // namespace

EArchiveResourceLoader* EArchiveResourceLoader::instance() {
  if (!g_loader) g_loader = new EArchiveResourceLoader();
  return g_loader;
}

void EArchiveResourceLoader::deleteInstance() {
  delete g_loader;
  g_loader = nullptr;
}

EArchiveResourceLoader::~EArchiveResourceLoader() = default;

bool EArchiveResourceLoader::buildPassword(char* out, size_t capacity) {
  if (!out || capacity == 0) return false;
  out[0] = 0;
  const char* value = getenv("HO_ARCHIVE_PASSWORD");
  // An unset variable is not an error: the buffer stays empty, and mount then passes null as the
  // password.
  if (!value) return true;
  size_t length = strlen(value);
  // The value plus its NUL must fit both the 255-character limit and the caller's buffer. With
  // mount's 256-byte buffer the two checks agree.
  if (length > kMaxPassword || length >= capacity) {
    logWarning("Archive: the setting HO_ARCHIVE_PASSWORD is longer than %d characters and is refused",
               (int)kMaxPassword);
    return false;
  }
  // The copy takes length + 1 bytes so that the NUL comes along.
  memcpy(out, value, length + 1);
  return true;
}

bool EArchiveResourceLoader::mount(const char* name) {
  char password[kMaxPassword + 1];
  if (!buildPassword(password, sizeof password)) return false;
  char path[260];
  makeDataPath(name, path);
  // An empty password is passed as null, not as an empty string.
  bool mounted = mountArchive(path, password[0] ? password : nullptr) == K_RES_OK;
  wipe(password, sizeof password);
  if (mounted) m_names.push_back(path);
  return mounted;
}
