// Loading one of the sample game's contents and entering its first scene, as the game does: the start
// screen (content "main" from the folder "start", scene "start"; argument 0) or the rooms (content "hollow"
// from the folder "main", scene "room"; argument 1): scenes, scripts, the resident pictures and those of the
// scene entered. The game's script commands and scene classes are installed, and the game's folder is the
// current one, as for the game. Against decoding alone the very pictures that load decoded: they are found
// after a first load, from the textures it took into use, and counted ("pictures"); their files are read
// before the timing. Rounds run side by side (load, decode, load, decode, ...). Reported: the median of each
// side in milliseconds and the median ratio (goal: at most 1.3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "SideBySide.h"
#include "SceneObjects/HoScene.h"
#include "app/HoProgram.h"
#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "core/HoStringTable.h"
#include "core/HoTexture.h"
#include "game/HoContent.h"
#include "platform/KPixelImage.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

namespace {

const std::string kDemo = std::string(HO_SOURCE_DIR) + "/samples/demo";
constexpr int kRounds = 15;
// Ticks a load may take to enter its first scene (the switch takes one when there is no transition scene).
constexpr int kEnterTicks = 100;

struct Loaded {
  const char* folder;
  const char* name;
  const char* scene;
};
constexpr Loaded kContents[] = {{"start", "main", "start"}, {"main", "hollow", "room"}};

using Clock = std::chrono::steady_clock;

struct Picture {
  std::string path;
  int type = 0;
  std::vector<unsigned char> bytes;
};

bool isPicture(const HoResource* resource) {
  return resource->kind == HO_RESOURCE_TEXTURE || resource->kind == HO_RESOURCE_ATLAS_TEXTURE;
}

// One load of the content, up to the first tick with its first scene entered (a negative time when it was
// not); when `pictures` is given, the pictures it decoded, read from their files. The
// benchmark has no window: a texture taken into use during the load reads and decodes its file, and then
// has no device to go to; a texture whose file does not exist (the "_h" pictures of the high-definition
// mode) reads nothing.
double loadContent(const Loaded& loaded, std::vector<Picture>* pictures) {
  HoApplication application(nullptr);
  application.initialize();
  std::set<const HoResource*> inUseBefore;
  for (HoResource* r = application.resourceManager->firstResource(); r; r = r->creationNext)
    if (isPicture(r) && r->useCount > 0) inUseBefore.insert(r);
  const Clock::time_point start = Clock::now();
  HoContent* content = new HoContent(&application, loaded.folder, loaded.name);
  content->load();
  HoScene* first = content->findScene(HoApplication::intern(loaded.scene));
  content->gotoScene(first, nullptr);
  for (int t = 0; t < kEnterTicks && first && content->mainScene != first; t++) content->tick();
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!first || content->mainScene != first) ms = -1;
  if (pictures) {
    for (HoResource* r = application.resourceManager->firstResource(); r; r = r->creationNext) {
      if (!isPicture(r) || r->useCount <= 0 || inUseBefore.count(r)) continue;
      char full[260];
      char* data = nullptr;
      uint32_t size = 0;
      if (!readWholeResource(makeDataPath(r->path, full), &data, &size)) continue;
      Picture picture;
      picture.path = r->path;
      picture.type = imageTypeOfPath(r->path);
      picture.bytes.assign(data, data + size);
      delete[] data;
      pictures->push_back(std::move(picture));
    }
  }
  delete content;
  return ms;
}

double decodePictures(const std::vector<Picture>& pictures, int* decoded) {
  *decoded = 0;
  const Clock::time_point start = Clock::now();
  for (const Picture& picture : pictures) {
    KPixelImage image;
    if (image.decode(picture.type, picture.bytes.data(), picture.bytes.size())) ++*decoded;
    benchmark::DoNotOptimize(image.pixels);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_ContentLoadAgainstItsDecodes(benchmark::State& state) {
  const Loaded& loaded = kContents[state.range(0)];
  HoStringTable strings;
  HoStringTable::setActive(&strings);
  // The game's script commands and scene classes; the contents are made here, timed, not by the start.
  installProgramServices();
  HoApplication::contentMaker = nullptr;
  const std::filesystem::path startFolder = std::filesystem::current_path();
  std::filesystem::current_path(kDemo);
  setDataPath(kDemo.c_str());
  initDirectArchive();
  std::vector<Picture> pictures;
  bool entered = loadContent(loaded, &pictures) >= 0;
  SideBySide rounds;
  int decoded = 0;
  for (auto _ : state) {
    const double load = loadContent(loaded, nullptr);
    const double decode = decodePictures(pictures, &decoded);
    entered = entered && load >= 0;
    rounds.add(load, decode);
  }
  if (!entered) state.SkipWithError("the load did not enter its first scene");
  if (pictures.empty() || decoded != static_cast<int>(pictures.size()))
    state.SkipWithError("the pictures of the load do not all decode");
  rounds.report(state, "load_ms", "decode_ms", "load_over_decode");
  state.counters["pictures"] = static_cast<double>(pictures.size());
  shutdownArchives();
  HoStringTable::setActive(nullptr);
  std::filesystem::current_path(startFolder);
}

BENCHMARK(BM_ContentLoadAgainstItsDecodes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

}  // namespace
