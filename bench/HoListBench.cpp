// A hidden-object scene of 60 list objects (200 elements: 20 objects in 8 parts and 40 in one) in a loaded
// content at 2048x1536, all 60 in the word list at once in the sample game's font (among 3000 other localized
// texts), finds running all the time.
// Side by side:
// - BM_SceneTick, the reference: the plain scene step (HoScene::update) of the scene; BM_HoSceneTick: the
//   hidden-object scene's whole tick. Reported: us_per_tick of each and, for the second, ho_steps_us (its
//   tick less the reference) and budget_share (that over the 10 ms tick); the goal is a share of at most 0.05.
// - BM_SceneDraw, the reference: the scene's draw; BM_SceneDrawWithList: the same frame with the list drawn
//   as the HUD draws it. Reported: ms_per_frame of each and, for the second, ratio (over the reference); the
//   goal is at most 1.2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoSceneHOItem.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "game/HoContent.h"
#include "game/HoSceneHo.h"
#include "host/d3d/HostPlainQuads.h"
#include "platform/KPixelImage.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"
#include "script/HoScriptCommandDescription.h"

namespace {

// Both the window and the engine's screen globals use this size.
constexpr int kWidth = 2048, kHeight = 1536;
constexpr int kTicks = 2000;
// Frames timed per draw measurement, each after two scene updates.
constexpr int kFrames = 30;

using Clock = std::chrono::steady_clock;

// Builds one element record: name, image, size, then R, S, X, Y and Z tracks of a single key at
// tick 0, so the element stays where it is placed.
std::string element(const std::string& name, const char* image, int w, int h, int x, int y, int z) {
  char text[400];
  std::snprintf(text, sizeof text, "O %s\nI %s\nW %d\nH %d\nR 1\nK 0 1\nS 1\nK 0 1\nX 1\nK 0 %d\nY 1\nK 0 %d\nZ 1\nK 0 %d\n",
                name.c_str(), image, w, h, x, y, z);
  return text;
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Writes a square of one colour as a type 3 picture; nothing is written when the encode fails.
void writePicture(const std::filesystem::path& file, int size, uint32_t colour) {
  KPixelImage image;
  image.width = image.height = size;
  image.hasAlpha = 1;
  image.pixels = new uint32_t[static_cast<size_t>(size) * size];
  for (int i = 0; i < size * size; i++) image.pixels[i] = colour;
  unsigned char* data = nullptr;
  size_t bytes = 0;
  if (image.encode(&data, &bytes, 3)) writeFile(file, std::string(reinterpret_cast<char*>(data), bytes));
  delete[] data;
}

struct ListScene {
  ListScene() {
    // If the window does not open it is reset and the constructor returns before any file is
    // written, leaving ho null so every benchmark skips.
    initPlatform();
    g_rendererType = 3;
    window = std::make_unique<KWindowD3D9>();
    window->setWindowedSize(kWidth, kHeight);
    window->setMaxFrameRate(-1);
    if (!window->openGameWindow(kWidth, kHeight, -1, true, "hidden-object list bench", 0)) {
      window.reset();
      return;
    }
    const std::filesystem::path data = folder / "data";
    const std::filesystem::path texts = std::filesystem::path(HO_SOURCE_DIR) / "samples/demo/data/texts";
    std::filesystem::create_directories(data / "texts");
    // Only the sample game's font files are copied; everything else the content reads is generated
    // below.
    for (const char* file : {"fonts.cfg", "font_1.ktext", "font_1_0.png"})
      std::filesystem::copy_file(texts / file, data / "texts" / file, std::filesystem::copy_options::overwrite_existing);
    writeFile(data / "game.cfg",
              "startup=room\nscenes.paths.gameplay=scenes/\nscenes.paths.common=common/\ntextures.atlas_format=png\n"
              "hud.inventory_ho.x=1024\nhud.inventory_ho.y=1400\nhud.ho.strikeout_offset_y=8\n");
    writeFile(data / "main/scenes.cfg",
              "data/main/common/hud/hud\ndata/main/scenes/room/room\ndata/main/scenes/room/ho_bench/ho_bench\n");
    // The strikeout element sits at -300, -300, off screen.
    writeFile(data / "main/common/hud/hud.scene", element("ho_strikeout", "strike.png", 8, 4, -300, -300, 1));
    writePicture(data / "main/common/hud/strike.png", 8, 0xFFC03030);
    writeFile(data / "main/scenes/room/room.scene", element("floor", "floor.png", 64, 64, 100, 100, 1));
    writePicture(data / "main/scenes/room/floor.png", 8, 0xFF404040);
    // The background fills the whole 2048 x 1536 screen from its centre, at depth 1000.
    std::string scene = element("background", "wall.png", kWidth, kHeight, kWidth / 2, kHeight / 2, 1000);
    std::string rows = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Workbook>\n <Worksheet>\n  <Table>\n";
    char name[32], text[200];
    int placed = 0;
    // Objects 1 to 20 get 8 parts named like "ho_o01|3", objects 21 to 60 one, so 20 x 8 + 40 =
    // 200 elements, laid in rows of 20: the last one (placed 199) lands at x 100 + 19 x 96 = 1924,
    // y 100 + 9 x 120 = 1180.
    for (int o = 1; o <= 60; o++) {
      const int parts = o <= 20 ? 8 : 1;
      for (int p = 1; p <= parts; p++, placed++) {
        if (parts > 1)
          std::snprintf(name, sizeof name, "ho_o%02d|%d", o, p);
        else
          std::snprintf(name, sizeof name, "ho_o%02d", o);
        scene += element(name, "object.png", 64, 64, 100 + (placed % 20) * 96, 100 + (placed / 20) * 120, 10);
      }
      // One localized row per object, keyed room_ho_oNN, so each object gets a text in the list.
      std::snprintf(text, sizeof text, "   <Row><Cell><Data>room_ho_o%02d</Data></Cell><Cell><Data>Object %02d</Data></Cell></Row>\n",
                    o, o);
      rows += text;
    }
    // The other texts of a game's workbook.
    for (int k = 0; k < 3000; k++) {
      // Filler rows that keep the list's texts among 3000 others.
      std::snprintf(text, sizeof text, "   <Row><Cell><Data>text_%04d</Data></Cell><Cell><Data>Text %04d</Data></Cell></Row>\n", k, k);
      rows += text;
    }
    writeFile(data / "texts/Localization.xml", rows + "  </Table>\n </Worksheet>\n</Workbook>\n");
    writeFile(data / "main/scenes/room/ho_bench/ho_bench.scene", scene);
    writeFile(data / "main/scenes/room/ho_bench/ho_bench.script",
              "init {\n  set #e_ho_disappear_speed 2\n  set #e_ho_strikeout_speed 4\n  call ho_do_init 0 60 0\n}\n");
    writePicture(data / "main/scenes/room/ho_bench/wall.png", 64, 0xFF302838);
    writePicture(data / "main/scenes/room/ho_bench/object.png", 64, 0xFF80C0A0);

    // Engine state is set up only after every file exists, since the content load below reads them
    // from this folder.
    setDataPath(folder.string().c_str());
    initDirectArchive();
    HoStringTable::setActive(&names);
    names.registerNames();
    registerMainCommandTable();
    registerSceneMaker("HoSceneHo", createHoSceneHo);
    screenWidth = wideScreenWidth = kWidth;
    screenHeight = kHeight;
    halfScreenWidth = kWidth / 2;
    halfScreenHeight = kHeight / 2;
    buildSineTables();
    application = std::make_unique<HoApplication>(nullptr);
    application->readAtlasSettings();
    application->loadGlyphSets();
    application->generateFonts();
    application->useFont(0, true);
    application->loadLocalization();
    application->createBatch();
    content = std::make_unique<HoContent>(application.get(), "main", "main");
    content->load();
    // When this gives no scene, ho stays null and the benchmarks skip.
    ho = HoSceneHo::of(content->findScene(HoApplication::intern("room_ho_bench")));
    if (!ho) return;
    ho->acquireResources();
    // Three untimed updates before any measurement.
    for (int i = 0; i < 3; i++) ho->update();
  }
  ~ListScene() {
    // Torn down in reverse order of creation, then the archives and string table are dropped and
    // the folder removed.
    content.reset();
    application.reset();
    window.reset();
    shutdownArchives();
    HoStringTable::setActive(nullptr);
    std::filesystem::remove_all(folder);
  }

  // Keeps finds running: every 20 ticks the next element not found yet is found; a list that ran out
  // starts again.
  void keepFinding(int tick) {
    // At most one find every 20 ticks.
    if (tick % 20 != 0) return;
    for (int i = 0; i < ho->items.count; i++) {
      HoSceneHOItem* item = ho->items.data[i];
      // Only items whose index is below visibleSlots are considered.
      if (item->index >= ho->visibleSlots) continue;
      for (int j = 0; j < item->elements.count; j++) {
        HoSceneElementHoInfo* record = item->elements.data[j]->hoInfo;
        // The first element of such an item not yet triggered is picked, and the call ends after
        // one pick.
        if (record && !record->foundTriggered) {
          item->elements.data[j]->pick();
          return;
        }
      }
    }
    // Reached only when no considered element is left to find: the game is cleared and started
    // again.
    ho->clearGame();
    ho->startGame(0, 60, 0);
  }
  void frame(bool withList) {
    window->device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ho->draw(1);
    if (withList) ho->drawHoList();
    application->flushBatch();
    window->flipBackBuffer(false);
  }

  std::filesystem::path folder = std::filesystem::temp_directory_path() / "ho_list_bench";
  std::unique_ptr<KWindowD3D9> window;
  HoStringTable names;
  std::unique_ptr<HoApplication> application;
  std::unique_ptr<HoContent> content;
  HoSceneHo* ho = nullptr;
};

// Set by BM_SceneTick and read by BM_HoSceneTick, which relies on them running in registration
// order; if the reference does not run, this stays 0 and ho_steps_us is the whole tick.
double g_sceneTickUs = 0;
// The draw reference; ratio is reported only when it is above 0.
double g_sceneFrameMs = 0;

// The mean time of one tick over kTicks ticks with finds running; `step` is the scene's update to time.
template <class Step>
double microsecondsPerTick(ListScene& scene, Step step) {
  double us = 0;
  // Only step() is timed; keepFinding runs outside the clock.
  for (int t = 0; t < kTicks; t++) {
    scene.keepFinding(t);
    const Clock::time_point start = Clock::now();
    step();
    us += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }
  return us / kTicks;
}

void BM_SceneTick(benchmark::State& state) {
  ListScene scene;
  if (!scene.ho) {
    state.SkipWithError("no scene");
    return;
  }
  double us = 0;
  int runs = 0;
  for (auto _ : state) {
    // The qualified call runs the plain HoScene step rather than the hidden-object scene's own
    // update.
    us += microsecondsPerTick(scene, [&] { scene.ho->HoScene::update(); });
    runs++;
  }
  g_sceneTickUs = us / runs;
  state.counters["us_per_tick"] = g_sceneTickUs;
}

void BM_HoSceneTick(benchmark::State& state) {
  ListScene scene;
  if (!scene.ho) {
    state.SkipWithError("no scene");
    return;
  }
  double us = 0;
  int runs = 0;
  for (auto _ : state) {
    us += microsecondsPerTick(scene, [&] { scene.ho->update(); });
    runs++;
  }
  us /= runs;
  state.counters["us_per_tick"] = us;
  state.counters["ho_steps_us"] = us - g_sceneTickUs;
  // The extra time over 10,000 us (10 ms); for example 450 us against a 300 us reference gives 150
  // / 10000 = 0.015.
  state.counters["budget_share"] = (us - g_sceneTickUs) / 10000.0;
  state.counters["elements"] = scene.ho->elements.count;
  state.counters["entries"] = scene.ho->items.count;
}

double millisecondsPerFrame(ListScene& scene, bool withList) {
  // 200 untimed ticks, then one untimed frame and hostFinishDrawing, keep the warm-up out of the
  // timed frames.
  for (int t = 0; t < 200; t++) {
    scene.keepFinding(t);
    scene.ho->update();
  }
  scene.frame(withList);
  hostFinishDrawing();
  const Clock::time_point start = Clock::now();
  for (int f = 0; f < kFrames; f++) {
    // f * 4 is a multiple of 20 only on frames 0, 5, ..., 25, so six finds over the 30 frames.
    scene.keepFinding(f * 4);
    for (int t = 0; t < 2; t++) scene.ho->update();
    scene.frame(withList);
  }
  // Called again before reading the clock, as after the untimed frame, so the timed frames are
  // over when the clock is read.
  hostFinishDrawing();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kFrames;
}

void BM_SceneDraw(benchmark::State& state) {
  ListScene scene;
  // The draw measurements also need the window, which the tick measurements never use.
  if (!scene.window || !scene.ho) {
    state.SkipWithError("no window");
    return;
  }
  double ms = 0;
  int runs = 0;
  for (auto _ : state) {
    ms += millisecondsPerFrame(scene, false);
    runs++;
  }
  g_sceneFrameMs = ms / runs;
  state.counters["ms_per_frame"] = g_sceneFrameMs;
}

void BM_SceneDrawWithList(benchmark::State& state) {
  ListScene scene;
  if (!scene.window || !scene.ho) {
    state.SkipWithError("no window");
    return;
  }
  double ms = 0;
  int runs = 0;
  for (auto _ : state) {
    ms += millisecondsPerFrame(scene, true);
    runs++;
  }
  ms /= runs;
  state.counters["ms_per_frame"] = ms;
  if (g_sceneFrameMs > 0) state.counters["ratio"] = ms / g_sceneFrameMs;
}

}  // namespace

// Each reference is registered right before the benchmark that reads its global.
BENCHMARK(BM_SceneTick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_HoSceneTick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SceneDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SceneDrawWithList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
