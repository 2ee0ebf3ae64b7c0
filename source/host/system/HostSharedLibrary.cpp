/*
 * Wraps dlopen, dlsym and secure_getenv for loading optional libraries.
 */
#include "host/system/HostSharedLibrary.h"

#include <dlfcn.h>

#include <cstdlib>

void* hostLoadLibrary(const char* name, std::string* error) {
  // RTLD_NOW makes unresolved symbols fail the load here rather than at a later call; RTLD_LOCAL
  // keeps the library's symbols out of later lookups.
  void* library = name ? dlopen(name, RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!library && error) {
    const char* why = dlerror();
    *error = why ? why : std::string(name ? name : "(no name)") + ": cannot be loaded";
  }
  return library;
}

void* hostLibrarySymbol(void* library, const char* name) { return library && name ? dlsym(library, name) : nullptr; }

const char* hostTrustedSetting(const char* name) { return secure_getenv(name); }
