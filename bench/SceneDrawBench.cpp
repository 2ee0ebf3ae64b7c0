// One frame of a 2048x1536 scene of 200 elements drawn through the engine (scene draw pass, element drawing,
// sprite batch, device), side by side with the plain OpenGL loop of "hotool bench quads --plain-gl" drawing
// 200 textured 256x256 quads of the same picture at the same centres. The elements are 192, 256 or 304 units
// square in turn (about the area of a 256 quad on average), every fifth turned by 30 degrees, every twentieth
// cropped by a crop element. Both draw through the same window and renderer (the plain loop in a GL context of
// its own): the renderer's threads (LP_NUM_THREADS, 2 unless set) are kept on two processors and the main
// thread on a third, and rounds run side by side (engine frames, plain frames, ...). Reported: the median wall
// time per frame of each and their median ratio (goal: at most 1.3), and the main thread's processor time per
// frame of each and their median ratio (goal: at most 2); the renderer's threads do the same rasterising for
// both, so the main thread's time is where the engine's own work shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "host/d3d/HostPlainQuads.h"
#include "host/system/HostClock.h"
#include "host/system/HostSystem.h"
#include "host/window/HostWindow.h"
#include "platform/KPixelImage.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"
#include "script/HoScriptCommandDescription.h"
#include "SideBySide.h"

namespace {

constexpr int kWidth = 2048, kHeight = 1536;
constexpr int kElements = 200;
constexpr int kQuadSize = 256;
constexpr int kFrames = 30;  // per side and round
constexpr int kRounds = 9;

using Clock = std::chrono::steady_clock;

// The benchmark picture of "hotool bench quads": a varying alpha, so that every quad blends.
std::vector<uint32_t> picture() {
  std::vector<uint32_t> pixels(kQuadSize * kQuadSize);
  for (int y = 0; y < kQuadSize; y++)
    for (int x = 0; x < kQuadSize; x++) {
      const uint32_t a = 64 + (x + y) * 191 / (2 * kQuadSize);
      pixels[y * kQuadSize + x] = a << 24 | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 | 0x80;
    }
  return pixels;
}

// Top-left corners of the quads, as the quad benchmark places them.
std::vector<float> positions() {
  std::vector<float> out(kElements * 2);
  uint32_t seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) % static_cast<uint32_t>(range + 1));
  };
  for (int i = 0; i < kElements; i++) {
    out[2 * i] = next(kWidth - kQuadSize);
    out[2 * i + 1] = next(kHeight - kQuadSize);
  }
  return out;
}

std::string sceneText(const std::vector<float>& corners) {
  std::string text = "O crop_frame\nW 1200\nH 900\nX 1\nK 1024\nY 1\nK 768\nZ 1\nK 500\nR 1\nK 1\nS 1\nK 1\n";
  char line[256];
  for (int i = 0; i < kElements; i++) {
    static const int kSizes[3] = {192, 256, 304};
    const int size = kSizes[i % 3];
    std::snprintf(line, sizeof line, "O e%d\nI pic.png\nW %d\nH %d\nX 1\nK %g\nY 1\nK %g\nZ 1\nK %d\nR 1\nK 1\nS 1\nK 1\n",
                  i, size, size, corners[2 * i] + kQuadSize / 2, corners[2 * i + 1] + kQuadSize / 2, kElements - i);
    text += line;
    if (i % 5 == 0) text += "A 1\nK 30\n";
  }
  text += "C crop_frame\n";
  for (int i = 0; i < kElements; i += 20) text += "c e" + std::to_string(i) + "\n";
  return text;
}

struct DrawnScene {
  DrawnScene() {
    initPlatform();
    g_rendererType = 3;
    window = std::make_unique<KWindowD3D9>();
    window->setWindowedSize(kWidth, kHeight);
    window->setMaxFrameRate(-1);
    if (!window->openGameWindow(kWidth, kHeight, -1, true, "scene draw bench", 0)) {
      window.reset();
      return;
    }
    std::filesystem::create_directories(folder / "scenes/draw");
    KPixelImage image;
    image.width = image.height = kQuadSize;
    image.hasAlpha = 1;
    const std::vector<uint32_t> pixels = picture();
    image.pixels = new uint32_t[pixels.size()];
    std::copy(pixels.begin(), pixels.end(), image.pixels);
    unsigned char* data = nullptr;
    size_t size = 0;
    if (image.encode(&data, &size, 3))
      std::ofstream(folder / "scenes/draw/pic.png", std::ios::binary).write(reinterpret_cast<char*>(data), size);
    delete[] data;
    std::ofstream(folder / "scenes/draw/draw.scene") << sceneText(positions());
    setDataPath(folder.string().c_str());
    initDirectArchive();
    HoStringTable::setActive(&names);
    names.registerNames();
    registerMainCommandTable();
    screenWidth = wideScreenWidth = kWidth;
    screenHeight = kHeight;
    halfScreenWidth = kWidth / 2;
    halfScreenHeight = kHeight / 2;
    buildSineTables();
    application = std::make_unique<HoApplication>(nullptr);
    application->createBatch();
    scene = makeSceneOnItsOwn("scenes/draw", "draw");
    enterSceneOnItsOwn(scene);
    tickSceneOnItsOwn(scene);
  }
  ~DrawnScene() {
    delete scene;
    application.reset();
    window.reset();
    shutdownArchives();
    HoStringTable::setActive(nullptr);
    std::filesystem::remove_all(folder);
  }
  void frame() {
    window->device->clear(0, nullptr, HD_CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    scene->draw(1);
    application->flushBatch();
    window->flipBackBuffer(false);
  }

  std::filesystem::path folder = std::filesystem::temp_directory_path() / "ho_scene_draw_bench";
  std::unique_ptr<KWindowD3D9> window;
  HoStringTable names;
  std::unique_ptr<HoApplication> application;
  HoScene* scene = nullptr;
};

// Keeps the calling thread on two processors while the renderer starts its threads (which inherit them),
// then on a third of its own. Returns false when the process has fewer than three processors.
bool pinRendererAndMainThread(const std::function<void()>& startRenderer) {
  setenv("LP_NUM_THREADS", "2", 0);
  const std::vector<int> processors = hostThreadProcessors();
  if (processors.size() < 3) {
    startRenderer();
    return false;
  }
  const size_t n = processors.size();
  hostPinThread({processors[n - 3], processors[n - 2]});
  startRenderer();
  hostPinThread({processors[n - 1]});
  return true;
}

void BM_SceneDrawAgainstPlainGL(benchmark::State& state) {
  std::unique_ptr<DrawnScene> drawn;
  const bool pinned = pinRendererAndMainThread([&] { drawn = std::make_unique<DrawnScene>(); });
  if (!drawn->window) {
    state.SkipWithError("no window");
    return;
  }
  const std::vector<uint32_t> pixels = picture();
  const std::vector<float> corners = positions();
  std::unique_ptr<HostPlainQuads> plain(HostPlainQuads::create(drawn->window->hwnd, kWidth, kHeight, pixels.data(),
                                                               kQuadSize, corners.data(), kElements));
  if (!plain) {
    state.SkipWithError("no second GL context");
    return;
  }
  drawn->frame();
  hostFinishDrawing();
  SideBySide wall, cpu;
  for (auto _ : state) {
    const double cpuStart = hostThreadCpuMs();
    const Clock::time_point start = Clock::now();
    for (int f = 0; f < kFrames; f++) drawn->frame();
    hostFinishDrawing();
    const double engineWall = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kFrames;
    const double engineCpu = (hostThreadCpuMs() - cpuStart) / kFrames;
    double plainWall = 0, plainCpu = 0;
    plain->run(kFrames, &plainWall, &plainCpu);
    wall.add(engineWall, plainWall);
    cpu.add(engineCpu, plainCpu);
  }
  wall.report(state, "ms_per_frame", "plain_ms_per_frame", "wall_ratio");
  cpu.report(state, "main_cpu_ms", "plain_main_cpu_ms", "main_cpu_ratio");
  state.counters["elements"] = drawn->scene->elements.count;
  state.counters["pinned"] = pinned ? 1 : 0;
  plain.reset();
}

}  // namespace

BENCHMARK(BM_SceneDrawAgainstPlainGL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);
