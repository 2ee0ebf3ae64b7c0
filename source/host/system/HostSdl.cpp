#include "host/system/HostSdl.h"

#include <string>

#include "host/system/HostSharedLibrary.h"

namespace {

struct Loaded {
  HostSdl table;
  bool ok = false;
  std::string error;
};

Loaded load() {
  Loaded loaded;
  std::string why;
  // By the soname its run-time package installs (the build reads it from the library it compiles against).
  void* library = hostLoadLibrary(HO_SONAME_SDL2, &why);
  if (!library) {
    loaded.error = "SDL cannot be loaded (" + why + ")";
    return loaded;
  }
#define HOST_SDL_RESOLVE(name)                                                                             \
  loaded.table.name = reinterpret_cast<hostsdl::name##Type>(hostLibrarySymbol(library, "SDL_" #name));    \
  if (!loaded.table.name) {                                                                                \
    loaded.error = "SDL (" HO_SONAME_SDL2 ") lacks SDL_" #name;                                            \
    return loaded;                                                                                         \
  }
  HOST_SDL_FUNCTIONS(HOST_SDL_RESOLVE)
#undef HOST_SDL_RESOLVE
  // SIGTERM and SIGINT keep their own handling (host/system/HostSignals): SDL would turn them into quit
  // events that a stuck frame loop never reads. Set before any subsystem starts.
  loaded.table.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  loaded.ok = true;
  return loaded;
}

// Never destroyed, so that it serves until the process ends, static destructors included.
const Loaded& loaded() {
  static const Loaded* once = new Loaded(load());
  return *once;
}

}  // namespace

const HostSdl* hostSdl() { return loaded().ok ? &loaded().table : nullptr; }

const char* hostSdlLoadError() { return loaded().error.c_str(); }
