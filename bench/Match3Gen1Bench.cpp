// One first-generation match-3 board of 10 x 10 cells with spawners along its top row, played through 1,000
// swap-match-fall cycles with its effects: the hint's figure is swapped towards its pattern, the line
// implodes and goes (four or more turn the moved figure special and shake the table), the columns fall and
// the spawners refill the board until it is at rest. Every tick runs the scene's update and one pass of its
// own effect list (what a frame's draw steps). Reported: the mean cost of such a tick and its fraction of the
// 10 ms tick (goal: at most 0.05), the ticks of a cycle, and the allocations per tick once the board is warm
// (goal: 0). The reference plays the same cycles on a bare grid of numbers: find a move, swap, remove the
// line, let the columns fall and draw new numbers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>

#include "CountingMalloc.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "host/system/HostRandom.h"
#include "minigames/match3gen1/HoScenesMatch3.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

using Clock = std::chrono::steady_clock;
using Figure = HoScenesMatch3::Figure;
using Cell = HoScenesMatch3::Cell;

constexpr int kCycles = 1000;
constexpr int kWarmCycles = 500;
constexpr int kSize = 10;
constexpr int kKinds = 5;
constexpr double kTickBudgetNs = 10e6;

struct BenchBoard {
  BenchBoard() {
    HoStringTable::setActive(&names);
    names.registerNames();
    screenWidth = 1024;
    screenHeight = 768;
    buildSineTables();
    runtimeSeedRand(1);
    scene = std::make_unique<HoScenesMatch3>(nullptr);
    HoScriptContext* context = scene->scriptContext;
    auto member = [context](HoScriptFunction* function, const char* name) {
      return function->members.get(context, HoApplication::intern(name), true);
    };
    ESceneElement* table = element("table", 64.0f * kSize, 512, 384);
    HoScriptFunction* props = context->getFunction(HoApplication::intern("props"));
    member(props, "created")->setNumber(1);
    member(props, "table")->setPointer(EValueKind::Element, table);
    member(props, "cols")->setNumber(kSize);
    member(props, "rows")->setNumber(kSize);
    member(props, "hintTime")->setNumber(200);
    // Kinds 0 to 4 drop; 5 to 9 are their special forms (type 16), made by lines of four or more.
    EValueArray* figures = context->newArray();
    for (int k = 0; k < 2 * kKinds; k++) {
      char name[16];
      std::snprintf(name, sizeof name, "kind%d", k);
      ESceneElement* picture = element(name, 56, -200, -200);
      HoSceneImage* image = scene->sceneImagePool.allocate();
      image->load(nullptr);
      picture->renderable = image;
      HoScriptFunction* kind = context->getFunction(HoApplication::intern(name));
      member(kind, "background")->setPointer(EValueKind::Element, picture);
      member(kind, "foreground")->setNumber(0);
      member(kind, "color")->setNumber(static_cast<float>(k % kKinds));
      member(kind, "type")->setNumber(k < kKinds ? 0.0f : 16.0f);
      member(kind, "drop_chance")->setNumber(k < kKinds ? 20.0f : 0.0f);
      EValue* slot = context->allocateCells(1);
      slot->setPointer(EValueKind::Function, kind);
      figures->add(slot);
    }
    member(props, "figures")->setPointer(EValueKind::Array, figures);
    EValueArray* fields = context->newArray();
    for (int i = 0; i < kSize * kSize; i++) {
      char name[16];
      std::snprintf(name, sizeof name, "cell%d", i);
      HoScriptFunction* field = context->getFunction(HoApplication::intern(name));
      member(field, "figure")->setNumber(-1);
      member(field, "bottom")->setNumber(-1);
      member(field, "top")->setNumber(-1);
      member(field, "type")->setNumber(i < kSize ? 1.0f : 0.0f);
      EValue* slot = context->allocateCells(1);
      slot->setPointer(EValueKind::Function, field);
      fields->add(slot);
    }
    member(props, "fields")->setPointer(EValueKind::Array, fields);
    EValue value;
    value.setPointer(EValueKind::Function, props);
    scene->loadProperties(&value);
  }
  ~BenchBoard() {
    scene.reset();
    HoStringTable::setActive(nullptr);
  }
  ESceneElement* element(const char* name, float size, float x, float y) {
    ESceneElement* e = scene->elementPool.allocate();
    e->attach(scene.get(), name);
    e->baseWidth = e->baseHeight = size;
    e->x.setNumber(x);
    e->y.setNumber(y);
    e->sx.setNumber(1);
    e->sy.setNumber(1);
    scene->elements.add(e);
    scene->updateList.add(e);
    return e;
  }
  // One tick as the game runs it: the update, then the frame's pass over the scene's own effects.
  void tick() {
    scene->update();
    scene->stepSceneEffects();
  }
  bool atRest() {
    if (scene->sceneEffects.count > 0) return false;
    for (int i = 0; i < scene->cellCount; i++) {
      const Cell& cell = scene->cells[i];
      if (!cell.occupied) return false;
      if (cell.figure && (cell.figure->effects.count > 0 || cell.figure->moving)) return false;
    }
    return true;
  }
  // Swaps the hint's figure towards the neighbour where it makes its pattern; false without a move (the hint
  // then reshuffles the board).
  bool swapAMove() {
    Figure* figure = scene->findHint();
    if (!figure || !figure->cell) return false;
    Cell* cell = figure->cell;
    static const int kSides[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto& side : kSides) {
      const int column = cell->column + side[0], row = cell->row + side[1];
      if (!scene->cellAt(column, row)) continue;
      cell->occupied = false;
      const bool found = scene->findPattern(figure, column, row) >= 0;
      cell->occupied = true;
      if (!found) continue;
      scene->selectedFigure = figure;
      scene->trySwap(figure, column, row);
      return true;
    }
    return false;
  }

  HoStringTable names;
  std::unique_ptr<HoScenesMatch3> scene;
};

void BM_Match3Gen1Cycles(benchmark::State& state) {
  double ticks = 0, nanoseconds = 0, warmTicks = 0;
  uint64_t warmAllocations = 0;
  for (auto _ : state) {
    BenchBoard board;
    for (int cycle = 0; cycle < kCycles; cycle++) {
      // The first cycles fill the board and warm the effect storage.
      for (int guard = 0; guard < 2000 && !board.atRest(); guard++) board.tick();
      board.swapAMove();
      const uint64_t allocationsBefore = g_allocations;
      const Clock::time_point start = Clock::now();
      int cycleTicks = 0;
      do {
        board.tick();
        cycleTicks++;
      } while (cycleTicks < 2000 && !board.atRest());
      nanoseconds += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
      ticks += cycleTicks;
      if (cycle >= kWarmCycles) {
        warmTicks += cycleTicks;
        warmAllocations += g_allocations - allocationsBefore;
      }
    }
    benchmark::ClobberMemory();
  }
  state.counters["tick_us"] = nanoseconds / ticks * 1e-3;
  state.counters["budget_fraction"] = nanoseconds / ticks / kTickBudgetNs;
  state.counters["ticks_per_cycle"] = ticks / state.iterations() / kCycles;
  state.counters["warm_allocs_per_tick"] = warmTicks > 0 ? static_cast<double>(warmAllocations) / warmTicks : -1;
}

// Reference: the same cycles on a bare 10 x 10 grid of kinds.
void BM_Gen1ReferenceBareGrid(benchmark::State& state) {
  constexpr int n = kSize;
  int grid[n][n];
  std::srand(1);
  auto lineAt = [&](int c, int r) {
    const int k = grid[r][c];
    int h = 1, v = 1;
    for (int x = c - 1; x >= 0 && grid[r][x] == k; x--) h++;
    for (int x = c + 1; x < n && grid[r][x] == k; x++) h++;
    for (int y = r - 1; y >= 0 && grid[y][c] == k; y--) v++;
    for (int y = r + 1; y < n && grid[y][c] == k; y++) v++;
    return h >= 3 || v >= 3;
  };
  double nanoseconds = 0;
  for (auto _ : state) {
    for (auto& row : grid)
      for (int& kind : row) kind = std::rand() % kKinds;
    const Clock::time_point start = Clock::now();
    for (int cycle = 0; cycle < kCycles; cycle++) {
      bool swapped = false;
      for (int i = n * n - 1; i >= 0 && !swapped; i--) {
        const int c = i % n, r = i / n;
        for (const auto& step : {std::pair{1, 0}, std::pair{0, 1}}) {
          const int c2 = c + step.first, r2 = r + step.second;
          if (c2 >= n || r2 >= n || grid[r][c] == grid[r2][c2]) continue;
          std::swap(grid[r][c], grid[r2][c2]);
          if (lineAt(c, r) || lineAt(c2, r2)) {
            swapped = true;
            break;
          }
          std::swap(grid[r][c], grid[r2][c2]);
        }
      }
      bool marked[n][n] = {};
      for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) marked[r][c] = lineAt(c, r);
      for (int c = 0; c < n; c++) {
        int write = n - 1;
        for (int r = n - 1; r >= 0; r--)
          if (!marked[r][c]) grid[write--][c] = grid[r][c];
        for (; write >= 0; write--) grid[write][c] = std::rand() % kKinds;
      }
      benchmark::DoNotOptimize(grid);
    }
    nanoseconds += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  }
  state.counters["cycle_us"] = nanoseconds / state.iterations() / kCycles * 1e-3;
}

}  // namespace

BENCHMARK(BM_Match3Gen1Cycles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Gen1ReferenceBareGrid)->Unit(benchmark::kMillisecond)->UseRealTime();
