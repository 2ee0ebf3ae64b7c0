// One logic tick of each shooter at its largest. The bubble shooter: a grid of 12 x 20 bubbles (four kinds
// in turn, no group of three touching) above a bullet that flies sideways between the walls at 20 unit steps
// a tick, each step tested against every bubble. The ball chain: 150 balls standing on a path of about 3,000
// points (speeds 0: each tick walks the whole chain for touching and gaps) while the gun fires straight up
// and reloads whenever its ball leaves the screen. Reported: the mean tick and its fraction of the 10 ms
// tick (goal: at most 0.03), and the allocations per tick once warm (goal: 0; the ball chain's shots, which make
// their ball, are counted apart). The reference runs, round by
// round beside each scene, the same arithmetic on flat arrays: the bullet's steps against 240 centres, and
// the chain's neighbour gaps over 150 positions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SceneObjects/HoSceneStandalone.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "CountingMalloc.h"
#include "SideBySide.h"
#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "host/system/HostRandom.h"
#include "minigames/bubble/HoSceneBubbleShooter.h"
#include "minigames/bubble/HoSceneBubbleShooterFigure.h"
#include "minigames/zuma/HoSceneZuma.h"
#include "minigames/zuma/HoSceneZumaFigure.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"

// Every allocation of the process is counted.

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTicks = 1000;
constexpr double kTickBudgetNs = 10e6;

std::string element(const char* name, float w, float h, float x, float y, float z = 10) {
  char text[300];
  std::snprintf(text, sizeof text, "O %s\nI %s.png\nW %g\nH %g\nR 1\nK 0 1\nS 1\nK 0 1\nX 1\nK 0 %g\nY 1\nK 0 %g\nZ 1\nK 0 %g\n",
                name, name, w, h, x, y, z);
  return text;
}

// A data folder of its own with the scene's files, the names, the command table and the 1024 x 768 game.
struct Stage {
  Stage() {
    folder = std::filesystem::temp_directory_path() / ("ho_bench_shooters_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    HoStringTable::setActive(&names);
    names.registerNames();
    registerMainCommandTable();
    setDataPath(folder.c_str());
    initDirectArchive();
    screenWidth = wideScreenWidth = 1024;
    screenHeight = 768;
    buildSineTables();
    runtimeSeedRand(1);
  }
  ~Stage() {
    shutdownArchives();
    HoStringTable::setActive(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  void write(const std::string& relative, const std::string& text) {
    const std::filesystem::path file = folder / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  void setGlobal(HoScene* scene, const char* name, float value) {
    scene->scriptContext->globalContext()->getVariable(name)->value->setNumber(value);
  }
  std::filesystem::path folder;
  HoStringTable names;
};

// ---- the bubble shooter ---------------------------------------------------------------------------------

// Table 576 x 1040 at (512, 540): 12 columns of 48 and trunc(1040 / 41.569) = 25 rows; rows 0 to 19 full.
// The gun stands below the table, so no row is past the death line.
struct BubbleGame {
  explicit BubbleGame(Stage& stage) {
    registerSceneMaker("HoSceneBubbleShooter", createHoSceneBubbleShooter);
    std::string text = element("table", 576, 1040, 512, 540, 50) + element("render", 576, 1040, 512, 540, 40) +
                       element("gun", 48, 64, 512, 1200, 30) + element("place_00", 48, 48, 512, 1200, 20) +
                       element("place_01", 48, 48, 600, 1200, 20);
    for (int k = 0; k < 4; k++) text += element(("bubble_0" + std::to_string(k)).c_str(), 48, 48, -100, -100);
    stage.write("scenes/bubbleshooter/bubbleshooter.scene", text);
    stage.write("scenes/bubbleshooter/bubbleshooter.script",
                "init {\n set #_table $table\n set #e_start_with_random_rows 0\n set #_new_bubbles_after 0\n}\n");
    scene = dynamic_cast<HoSceneBubbleShooter*>(makeSceneOnItsOwn("scenes/bubbleshooter", "bubbleshooter"));
    if (!scene) return;
    enterSceneOnItsOwn(scene);
    for (int i = 0; i < 5 && !scene->setUpDone; i++) tickSceneOnItsOwn(scene);
    if (!scene->setUpDone) return;
    // Kinds 0..3 along a row and shifted by two a row: no bubble touches two of its own kind.
    for (int row = 0; row < 20; row++)
      for (int column = 0; column < scene->columns; column++)
        scene->placeNewBubble(scene->fieldAt(column, row), (column + 2 * row) % 4);
    newBullet();
  }
  ~BubbleGame() { delete scene; }
  void newBullet() {
    using Figure = HoSceneBubbleShooter::Figure;
    scene->bullet = new Figure(scene, scene->templateAt(0), 0);
    scene->bullet->moveTo(512, 1000);
    scene->bulletDx = 1;
    scene->bulletDy = 0;
    scene->cannonball = false;
  }
  void tick() {
    if (scene->bullet) scene->bullet->stamp = scene->frameCounter;  // never too old
    tickSceneOnItsOwn(scene);
  }
  HoSceneBubbleShooter* scene = nullptr;
};

void report(benchmark::State& state, double ticks, double nanoseconds, uint64_t allocations) {
  state.counters["tick_us"] = nanoseconds / ticks * 1e-3;
  state.counters["budget_fraction"] = nanoseconds / ticks / kTickBudgetNs;
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / ticks;
}

// Reference: 20 steps a tick of a point against 240 centres, with the wall bounce.
double referenceBubbleTicks(int ticks, const std::vector<float>& xs, const std::vector<float>& ys) {
  float x = 512, dx = 1;
  int hits = 0;
  const Clock::time_point start = Clock::now();
  for (int t = 0; t < ticks; t++)
    for (int s = 0; s < 20; s++) {
      x += dx;
      if (x < 248 || x > 776) dx = -dx;
      for (size_t i = 0; i < xs.size(); i++) {
        const float ex = xs[i] - x, ey = ys[i] - 1000;
        if (std::sqrt(ex * ex + ey * ey) < 36) hits++;
      }
    }
  benchmark::DoNotOptimize(hits);
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

void BM_BubbleShooterTick(benchmark::State& state) {
  Stage stage;
  BubbleGame game(stage);
  if (!game.scene || !game.scene->setUpDone) {
    state.SkipWithError("the bubble shooter did not set up");
    return;
  }
  std::vector<float> xs, ys;
  for (int i = 0; i < game.scene->attached.count; i++) {
    xs.push_back(game.scene->attached.data[i]->x);
    ys.push_back(game.scene->attached.data[i]->y);
  }
  for (int t = 0; t < 100; t++) game.tick();  // warm
  SideBySide rounds;
  double ticks = 0, nanoseconds = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = g_allocations;
    const Clock::time_point start = Clock::now();
    for (int t = 0; t < kTicks; t++) game.tick();
    const double spent = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    allocations += g_allocations - before;
    nanoseconds += spent;
    ticks += kTicks;
    rounds.add(spent / kTicks, referenceBubbleTicks(kTicks, xs, ys) / kTicks);
  }
  if (!game.scene->bullet || game.scene->attached.count != 240)
    state.SkipWithError("the bullet landed or the grid changed");
  state.counters["bubbles"] = game.scene->attached.count;
  report(state, ticks, nanoseconds, allocations);
  rounds.report(state, "scene_ns", "reference_ns", "scene_per_reference");
}

// ---- the ball chain -------------------------------------------------------------------------------------

// Main points zigzag down the screen: about 960 + 280 + 960 + 280 + 480 = 2,960 units of path. Balls of 16.
struct ChainGame {
  explicit ChainGame(Stage& stage) {
    registerSceneMaker("HoSceneZuma", createHoSceneZuma);
    std::string text = element("render", 1024, 768, 512, 384, 40) + element("gun", 48, 48, 512, 40, 30) +
                       element("place_00", 16, 16, 512, 40, 20) + element("place_01", 16, 16, 560, 40, 20);
    for (int k = 0; k < 3; k++) text += element(("ball_0" + std::to_string(k)).c_str(), 16, 16, -100, -100);
    const float points[][2] = {{40, 100}, {1000, 100}, {1000, 380}, {40, 380}, {40, 660}, {520, 660}};
    for (int i = 0; i < 6; i++)
      text += element(("point_0" + std::to_string(i)).c_str(), 16, 16, points[i][0], points[i][1]);
    stage.write("scenes/zuma/zuma.scene", text);
    stage.write("scenes/zuma/zuma.script",
                "init {\n set #zuma_main_points $point\n set #zuma_enable 1\n set #zuma_normal_speed 0\n"
                " set #zuma_normal_speed_after 0\n set #zuma_special_chance 0\n}\n");
    scene = dynamic_cast<HoSceneZuma*>(makeSceneOnItsOwn("scenes/zuma", "zuma"));
    if (!scene) return;
    enterSceneOnItsOwn(scene);
    for (int i = 0; i < 5 && !scene->ready; i++) tickSceneOnItsOwn(scene);
    if (!scene->ready) return;
    // 150 balls touching from just behind the spawn point's room (116) on, colours in turn.
    using Figure = HoSceneZuma::Figure;
    for (int i = 0; i < 150; i++) {
      auto* ball = new Figure(scene, scene->kindAt(i % 3), HoSceneZuma::kNormal, i % 3);
      ball->setPathPosition(116 + 16 * i);
      scene->chain.add(ball);
    }
    stage.setGlobal(scene, "##pointer_x", 512);
    stage.setGlobal(scene, "##pointer_y", 0);
  }
  ~ChainGame() { delete scene; }
  // One tick; true when the gun fired in it.
  bool tick() {
    const bool fires = !scene->bullet;
    if (fires) scene->fire();
    tickSceneOnItsOwn(scene);
    return fires;
  }
  HoSceneZuma* scene = nullptr;
};

// Reference: the gaps between 150 neighbours of a chain, and a point moving up.
double referenceChainTicks(int ticks, std::vector<int>& positions) {
  int gaps = 0;
  float y = 40;
  const Clock::time_point start = Clock::now();
  for (int t = 0; t < ticks; t++) {
    for (size_t i = 1; i < positions.size(); i++)
      if (positions[i] - positions[i - 1] > 16) gaps++;
      else if (positions[i] - positions[i - 1] < 16) positions[i] = positions[i - 1] + 16;
    y = y < 0 ? 40 : y - 10;
  }
  benchmark::DoNotOptimize(gaps);
  benchmark::DoNotOptimize(y);
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

void BM_BallChainTick(benchmark::State& state) {
  Stage stage;
  ChainGame game(stage);
  if (!game.scene || !game.scene->ready) {
    state.SkipWithError("the ball chain did not set up");
    return;
  }
  std::vector<int> positions;
  for (int i = 0; i < game.scene->chain.count; i++) positions.push_back(game.scene->chain.data[i]->pathPosition);
  for (int t = 0; t < 100; t++) game.tick();  // warm
  SideBySide rounds;
  double ticks = 0, nanoseconds = 0, flying = 0, shots = 0;
  uint64_t allocations = 0, shotAllocations = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int t = 0; t < kTicks; t++) {
      const uint64_t before = g_allocations;
      const bool fired = game.tick();
      // A shot makes its ball (a figure of the scene); every other tick allocates nothing.
      (fired ? shotAllocations : allocations) += g_allocations - before;
      shots += fired;
      flying += game.scene->bullet != nullptr;
    }
    const double spent = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    nanoseconds += spent;
    ticks += kTicks;
    rounds.add(spent / kTicks, referenceChainTicks(kTicks, positions) / kTicks);
  }
  if (game.scene->chain.count != 150) state.SkipWithError("the chain changed");
  state.counters["balls"] = game.scene->chain.count;
  state.counters["path_points"] = game.scene->pointCount();
  state.counters["bullet_in_flight"] = flying / ticks;
  state.counters["allocations_per_shot"] = shots > 0 ? static_cast<double>(shotAllocations) / shots : 0;
  report(state, ticks - shots, nanoseconds * (ticks - shots) / ticks, allocations);
  state.counters["tick_us"] = nanoseconds / ticks * 1e-3;
  state.counters["budget_fraction"] = nanoseconds / ticks / kTickBudgetNs;
  rounds.report(state, "scene_ns", "reference_ns", "scene_per_reference");
}

}  // namespace

BENCHMARK(BM_BubbleShooterTick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BallChainTick)->Unit(benchmark::kMillisecond)->UseRealTime();
