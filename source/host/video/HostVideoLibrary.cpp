#include "host/video/HostVideoLibrary.h"

#include <cstddef>

#include "host/system/HostSharedLibrary.h"

namespace {

// The libraries, each after those it needs, by the sonames their run-time packages install (the build reads
// them from the libraries whose headers it compiles against).
enum Library { avutil, swscale, avcodec, avformat, yuv, kLibraryCount };
const char* const kSonames[kLibraryCount] = {HO_SONAME_AVUTIL, HO_SONAME_SWSCALE, HO_SONAME_AVCODEC,
                                             HO_SONAME_AVFORMAT, HO_SONAME_YUV};

// The largest single block the movie libraries may allocate: a converted frame of the largest picture is
// 32 MB; a damaged container can claim tables of gigabytes.
constexpr size_t kMaxLibraryBlock = size_t(64) << 20;

struct Loaded {
  HostVideoLibrary table;
  bool ok = false;
  std::string error;
};

Loaded load() {
  Loaded loaded;
  const char* folder = hostTrustedSetting("HO_VIDEO_LIBRARY_DIR");
  void* handles[kLibraryCount] = {};
  for (int i = 0; i < kLibraryCount; i++) {
    const std::string name = folder && *folder ? std::string(folder) + "/" + kSonames[i] : kSonames[i];
    std::string why;
    handles[i] = hostLoadLibrary(name.c_str(), &why);
    if (!handles[i]) {
      loaded.error = "the movie libraries cannot be loaded (" + why + ")";
      return loaded;
    }
  }
#define HOST_VIDEO_RESOLVE(library, function)                                                              \
  loaded.table.function =                                                                                  \
      reinterpret_cast<hostvideo::function##Type>(hostLibrarySymbol(handles[library], #function));        \
  if (!loaded.table.function) {                                                                            \
    loaded.error = std::string("the movie library ") + kSonames[library] + " lacks " #function;           \
    return loaded;                                                                                         \
  }
  HOST_VIDEO_FUNCTIONS(HOST_VIDEO_RESOLVE)
#undef HOST_VIDEO_RESOLVE
  // Failures reach the log through the clips' own messages.
  loaded.table.av_log_set_level(AV_LOG_QUIET);
  loaded.table.av_max_alloc(kMaxLibraryBlock);
  loaded.ok = true;
  return loaded;
}

}  // namespace

const HostVideoLibrary* hostVideoLibrary(std::string* error) {
  // Never destroyed, so that it serves until the process ends, static destructors included.
  static const Loaded* loaded = new Loaded(load());
  if (!loaded->ok && error) *error = loaded->error;
  return loaded->ok ? &loaded->table : nullptr;
}

std::string hostVideoErrorText(const HostVideoLibrary& av, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av.av_strerror(code, text, sizeof text);
  return text;
}
