// hotool particles run FILE --ticks N [--seed S]: starts a looping instance of the particle system FILE
// (a path under the current folder, the game's data folder, or an absolute one), steps it N logic ticks
// emitting as a scene does, and prints the particles alive at the end and those emitted since the start
// (child systems included). The random generator is seeded with S (default 1).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "SceneObjects/HoParticleSystem.h"
#include "core/EUtilities.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "platform/KGame.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

namespace {

const char* const kUsage = "particles run FILE --ticks N [--seed S]";

int usage() {
  std::fprintf(stderr, "usage: hotool %s\n", kUsage);
  return 2;
}

bool parseCount(const std::string& text, long max, long* out) {
  char* end = nullptr;
  *out = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == 0 && *out >= 0 && *out <= max;
}

int runParticles(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "run") return usage();
  std::string path;
  long ticks = -1, seed = 1;
  for (size_t i = 1; i < args.size(); i++) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--ticks" && hasValue) {
      if (!parseCount(args[++i], 100000000, &ticks)) return usage();
    } else if (args[i] == "--seed" && hasValue) {
      if (!parseCount(args[++i], 0xFFFFFFFFL, &seed)) return usage();
    } else if (path.empty() && args[i].rfind("--", 0) != 0) {
      path = args[i];
    } else {
      return usage();
    }
  }
  if (path.empty() || ticks < 0) return usage();

  std::error_code ignored;
  setDataPath(std::filesystem::current_path(ignored).c_str());
  initDirectArchive();
  char fullPath[260];
  KResourceInfo fileInfo;
  if (!queryResource(makeDataPath(path.c_str(), fullPath), &fileInfo) || fileInfo.isFolder) {
    std::fprintf(stderr, "hotool particles: cannot read '%s'\n", path.c_str());
    shutdownArchives();
    return 1;
  }
  buildSineTables();
  seedRandom(static_cast<uint32_t>(seed));
  int alive = 0;
  uint32_t emitted = 0;
  {
    HoApplication application(nullptr);
    HoParticleSystem* system = application.resourceManager->getParticleSystem(path.c_str());
    HoParticlePools pools;
    HoParticleSystemInstance* instance = pools.instances.take();
    instance->init(system, &pools);
    instance->start(nullptr, true, 0, nullptr, 0, 0, 0);
    for (long t = 0; t < ticks; t++) instance->step(2);
    alive = instance->aliveCount();
    emitted = instance->emittedCount();
  }
  shutdownArchives();
  std::printf("alive=%d emitted=%u\n", alive, emitted);
  return 0;
}

}  // namespace

HOTOOL_COMMAND("particles", kUsage, runParticles);
