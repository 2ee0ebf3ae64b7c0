// One second-generation match-3 board of 10 x 10 cells with a spawner in every cell of its top row, played
// through 1,000 swap-match-fall cycles: a possible move is swapped, its line implodes, the cells are cleared
// and the spawners refill the board until it is at rest. Reported: the mean cost of a board update and its
// fraction of the 10 ms tick (goal: at most 0.05), the ticks of a cycle, and the allocations per tick once
// the board's pools are warm (goal: 0). Beside it, the worst case of refilling: one update of a 20 x 20 board
// that is empty and has no spawner, where every empty cell asks whether the cells above can deliver (goal: at
// most 1 ms). The reference plays the same cycles on a bare grid of numbers: find a move, swap, remove the
// line, let the columns fall and draw new numbers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CountingMalloc.h"
#include "SceneObjects/ESceneElement.h"
#include "core/HoAngleTables.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "host/system/HostRandom.h"
#include "minigames/match3/EField.h"
#include "minigames/match3/EFigure.h"
#include "minigames/match3/EInfoTable.h"
#include "minigames/match3/EMatch3.h"
#include "minigames/match3/ETable.h"

// Every allocation of the process is counted (the board's arrays grow with realloc, its objects with new).

namespace {

using namespace NSMatch3;
using Clock = std::chrono::steady_clock;

constexpr int kCycles = 1000;
constexpr int kWarmCycles = 500;
constexpr double kTickBudgetNs = 10e6;

struct BenchBoard {
  explicit BenchBoard(int size, bool spawners) {
    HoStringTable::setActive(&names);
    names.registerNames();
    screenWidth = 1024;
    screenHeight = 768;
    buildSineTables();
    runtimeSeedRand(1);
    scene = std::make_unique<EMatch3>(nullptr);
    ESceneElement* element = scene->elementPool.allocate();
    element->attach(scene.get(), "match3");
    element->baseWidth = element->baseHeight = 64.0f * static_cast<float>(size);
    element->x.setNumber(512);
    element->y.setNumber(384);
    element->sx.setNumber(1);
    element->sy.setNumber(1);
    scene->elements.add(element);
    scene->updateList.add(element);
    scene->initialize();
    level = std::make_unique<EInfoTable>();
    level->setDefaults();
    level->columns = level->rows = size;
    for (int r = 0; r < size; r++)
      for (int c = 0; c < size; c++) {
        EInfoCell& cell = level->cell(c, r);
        cell.flags = kCellActive;
        if (r == 0 && spawners) {
          cell.hasSpawner = 1;
          cell.sides[2] = 1;
          for (int k = 0; k < 5; k++) cell.chances[k] = 20;
        }
      }
    for (int k = 0; k < kKindCount; k++) level->kinds[k].matchId = k;
    table()->setLevel(level.get());
    table()->start();
    table()->dropSpeedValue.setNumber(16);
  }
  ~BenchBoard() {
    scene.reset();
    HoStringTable::setActive(nullptr);
  }
  ETable* table() { return scene->boards->data[0]; }

  bool atRest() {
    ETable* t = table();
    if (t->cellsToClear.count || t->landedCells.count) return false;
    for (int i = 0; i < t->columns * t->rows; i++) {
      const EField& cell = t->cells[i];
      if (cell.state != kStateIdle || cell.busy || cell.effects.count || (!cell.figure && cell.active)) return false;
    }
    return true;
  }
  // Presses a cell that has a move and then its partner; false when the board has no move.
  bool swapAMove() {
    ETable* t = table();
    EArray<EField*, 0>& list = scratch;
    for (int i = t->columns * t->rows - 1; i >= 0; i--) {
      EField* cell = &t->cells[i];
      for (int d = 0; d < 4; d++) {
        EField* other = t->neighbourInDirection(cell, d);
        if (!other) continue;
        if (!t->findLine(other, list, cell, false) && !t->findLine(cell, list, other, false)) continue;
        t->pressCell(cell);
        t->pressCell(other);
        return true;
      }
    }
    return false;
  }

  HoStringTable names;
  std::unique_ptr<EMatch3> scene;
  std::unique_ptr<EInfoTable> level;
  EArray<EField*, 0> scratch;
};

void BM_Match3Cycles(benchmark::State& state) {
  double ticks = 0, nanoseconds = 0, warmTicks = 0;
  uint64_t warmAllocations = 0;
  for (auto _ : state) {
    BenchBoard board(10, true);
    ETable* table = board.table();
    for (int cycle = 0; cycle < kCycles; cycle++) {
      // The first cycles fill the board and warm its pools.
      for (int guard = 0; guard < 2000 && !board.atRest(); guard++) table->update();
      if (!board.swapAMove()) table->shuffle();
      const uint64_t allocationsBefore = g_allocations;
      const Clock::time_point start = Clock::now();
      int cycleTicks = 0;
      do {
        table->update();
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

void BM_Match3EmptyRefill(benchmark::State& state) {
  BenchBoard board(20, false);
  ETable* table = board.table();
  table->update();
  double updates = 0, nanoseconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    table->update();
    nanoseconds += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    updates++;
  }
  state.counters["update_ms"] = nanoseconds / updates * 1e-6;
}

// Reference: the same cycles on a bare 10 x 10 grid of kinds.
void BM_ReferenceBareGrid(benchmark::State& state) {
  constexpr int n = 10;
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
      for (int& kind : row) kind = std::rand() % 5;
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
      // Remove every line, let the columns fall, draw new kinds at the top.
      bool marked[n][n] = {};
      for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) marked[r][c] = lineAt(c, r);
      for (int c = 0; c < n; c++) {
        int write = n - 1;
        for (int r = n - 1; r >= 0; r--)
          if (!marked[r][c]) grid[write--][c] = grid[r][c];
        for (; write >= 0; write--) grid[write][c] = std::rand() % 5;
      }
      benchmark::DoNotOptimize(grid);
    }
    nanoseconds += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  }
  state.counters["cycle_us"] = nanoseconds / state.iterations() / kCycles * 1e-3;
}

}  // namespace

BENCHMARK(BM_Match3Cycles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Match3EmptyRefill)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReferenceBareGrid)->Unit(benchmark::kMillisecond)->UseRealTime();
