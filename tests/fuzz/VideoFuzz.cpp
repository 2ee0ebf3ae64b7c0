// Movies: the input as a clip read through a data source (as movies come from the archives), opened by
// the video layer and decoded for a few frames on the clip's worker thread.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/video/HostVideo.h"
#include "host/video/HostVideoLibrary.h"

namespace {

class BytesSource : public HostVideoDataSource {
 public:
  BytesSource(const uint8_t* data, size_t size) : bytes(reinterpret_cast<const char*>(data), size) {}
  int read(void* buffer, int count) override {
    const size_t n = std::min(static_cast<size_t>(count > 0 ? count : 0), bytes.size() - position);
    std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    return static_cast<int>(n);
  }
  const char* getName() override { return "fuzz_a.ogv"; }
  void seek(uint64_t to) override { position = std::min<uint64_t>(to, bytes.size()); }
  uint64_t getSize() override { return bytes.size(); }
  uint64_t getPosition() override { return position; }

  std::string bytes;
  size_t position = 0;
};

// Without the movie libraries every input would be refused before it is read: the harness stops instead.
bool movieLibrariesLoaded() {
  std::string why;
  if (hostVideoLibrary(&why)) return true;
  std::fprintf(stderr, "VideoFuzz: %s\n", why.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const bool loaded = movieLibrariesLoaded();
  static HostVideoManager* manager = new HostVideoManager(1);
  auto* source = new BytesSource(data, size);
  HostVideoClip* clip = manager->createClip(source, HOST_VIDEO_RGBA, 2);
  if (!clip) {
    delete source;
    return 0;
  }
  clip->play();
  for (int i = 0; i < 4 && !clip->isDone(); i++) {
    clip->waitForFrame(1000);
    if (clip->getNextFrame()) clip->popFrame();
    manager->update(0.1);
  }
  clip->seekToFrame(1);
  clip->waitForFrame(1000);
  manager->destroyClip(clip);
  return 0;
}
