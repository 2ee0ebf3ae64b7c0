// Loading the sample game's content "main" and switching to its start scene (scenes, scripts, the
// resident and start scene pictures), against decoding the same pictures alone in the same run.
// Reported: both times per run and their ratio (goal: at most 1.3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/HoApplication.h"
#include "core/HoStringTable.h"
#include "game/HoContent.h"
#include "platform/KPixelImage.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

namespace {

const std::string kDemo = std::string(HO_SOURCE_DIR) + "/samples/demo";

// Every picture of the content's scene folders.
std::vector<std::string> contentPictures() {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kDemo + "/data/main"))
    if (entry.path().extension() == ".png") paths.push_back(entry.path().string());
  return paths;
}

double g_loadNs = 0, g_decodeNs = 0;

void BM_ContentLoad(benchmark::State& state) {
  HoStringTable strings;
  HoStringTable::setActive(&strings);
  setDataPath(kDemo.c_str());
  initDirectArchive();
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    HoApplication application(nullptr);
    application.initialize();
    const auto start = std::chrono::steady_clock::now();
    HoContent* content = new HoContent(&application, "main", "main");
    content->load();
    content->gotoScene(nullptr, nullptr);
    content->tick();
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(content->mainScene);
    total += std::chrono::duration<double, std::nano>(end - start).count();
    runs++;
    delete content;
  }
  g_loadNs = total / static_cast<double>(runs);
  state.counters["ms"] = g_loadNs / 1e6;
  shutdownArchives();
  HoStringTable::setActive(nullptr);
}

void BM_DecodePictures(benchmark::State& state) {
  std::vector<std::vector<unsigned char>> files;
  for (const std::string& path : contentPictures()) {
    std::ifstream in(path, std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::vector<unsigned char>& file : files) {
      KPixelImage image;
      image.decode(3, file.data(), file.size());
      benchmark::DoNotOptimize(image.pixels);
    }
    total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    runs++;
  }
  g_decodeNs = total / static_cast<double>(runs);
  state.counters["ms"] = g_decodeNs / 1e6;
  state.counters["pictures"] = static_cast<double>(files.size());
  if (g_loadNs > 0) state.counters["load_over_decode"] = g_loadNs / g_decodeNs;
}

BENCHMARK(BM_ContentLoad)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DecodePictures)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
