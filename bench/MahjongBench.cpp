// The mahjong board: a 144-tile layout of 3 layers generated and dealt (median and worst deal, goals: 2 ms
// and 20 ms), beside a bare pairing of 144 flat records in random order; and the board step on that board
// (goal: at most 0.02 of the 10 ms tick), beside a bare free-pair search over flat records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "SideBySide.h"
#include "core/HoAngleTables.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "host/system/HostRandom.h"
#include "minigames/HoMahjongBoard.h"

namespace {

// Must be even: bareDeal pairs records two at a time, and an odd count would leave one record with
// its previous face.
constexpr int kTiles = 144;
constexpr int kDeals = 1000;
constexpr int kTicks = 1000;
// The 10 ms tick in nanoseconds; budget_fraction divides the per-tick step time by it.
constexpr double kTickBudgetNs = 10e6;

using Clock = std::chrono::steady_clock;

// Elapsed time from start to now, in nanoseconds as a double.
double since(Clock::time_point start) { return std::chrono::duration<double, std::nano>(Clock::now() - start).count(); }

// A scene with the table (600 x 600) and 8 normal and 2 special faces of 60 x 90.
struct MahjongScene {
  // The string table is made active before its names are registered, and the destructor clears it
  // only after the scene is deleted, so it stays active for the scene's whole life.
  MahjongScene() {
    HoStringTable::setActive(&names);
    names.registerNames();
    screenWidth = wideScreenWidth = 1024;
    screenHeight = 768;
    buildSineTables();
    scene = new HoScene(nullptr);
    add("table", 600, 600);
    for (int i = 0; i < 8; i++) add(("mj_normal_" + std::to_string(i)).c_str(), 60, 90);
    for (int i = 0; i < 2; i++) add(("mj_special_" + std::to_string(i)).c_str(), 60, 90);
  }
  ~MahjongScene() {
    delete scene;
    HoStringTable::setActive(nullptr);
  }
  // Each element comes from the scene's pool at unit scale and goes into both the element list and
  // the update list.
  void add(const char* name, float w, float h) {
    ESceneElement* element = scene->elementPool.allocate();
    element->attach(scene, name);
    element->baseWidth = w;
    element->baseHeight = h;
    element->sx.setNumber(1);
    element->sy.setNumber(1);
    scene->elements.add(element);
    scene->updateList.add(element);
  }
  HoStringTable names;
  HoScene* scene = nullptr;
};

struct FlatTile {
  int col, row, level, face;
  bool removed;
};

// Pairs flat records in random order with the same generator: the arithmetic of a deal without the layout.
double bareDeal(std::vector<FlatTile>& tiles, std::vector<int>& order) {
  const Clock::time_point start = Clock::now();
  // Resets order to the identity, so each deal starts from the same index set, whatever the
  // previous call left behind.
  for (size_t i = 0; i < order.size(); i++) order[i] = static_cast<int>(i);
  size_t left = order.size();
  // A partial shuffle: each pass draws two distinct records from the unused front of order, swaps
  // them to its tail and gives both one of 8 faces. With 144 records this makes 72 passes and ends
  // at left == 0.
  while (left >= 2) {
    const size_t a = static_cast<size_t>(runtimeRand()) % left;
    std::swap(order[a], order[--left]);
    const size_t b = static_cast<size_t>(runtimeRand()) % left;
    std::swap(order[b], order[--left]);
    const int face = runtimeRand() % 8;
    // After the two decrements, order[left] and order[left + 1] are the two records just drawn.
    tiles[static_cast<size_t>(order[left])].face = tiles[static_cast<size_t>(order[left + 1])].face = face;
  }
  benchmark::DoNotOptimize(tiles.data());
  return since(start);
}

void BM_MahjongDeal(benchmark::State& state) {
  MahjongScene fixture;
  std::vector<FlatTile> flat(kTiles);
  std::vector<int> order(kTiles);
  SideBySide side;
  std::vector<double> deals;
  deals.reserve(kDeals);
  runtimeSeedRand(1);
  HoMahjongBoard board(fixture.scene);
  // Registered with one iteration, so this body runs once and times 1000 deals on the same board
  // object. Each deal is paired with one bare pairing in side.
  for (auto _ : state) {
    for (int i = 0; i < kDeals; i++) {
      const Clock::time_point start = Clock::now();
      board.generate(kTiles, 3);
      board.deal(5, 0);
      const double ns = since(start);
      deals.push_back(ns);
      side.add(ns, bareDeal(flat, order));
    }
  }
  // Only the state left by the last deal is checked.
  if (board.placed.count != kTiles) state.SkipWithError("the board did not hold 144 tiles");
  state.counters["median_deal_ms"] = SideBySide::median(deals) * 1e-6;
  state.counters["worst_deal_ms"] = *std::max_element(deals.begin(), deals.end()) * 1e-6;
  state.counters["layers"] = board.layerCount();
  side.report(state, "deal_ns", "bare_pairing_ns", "deal_over_bare");
}

// The play rule's free-pair search over flat records (above, left, right as indexes, -1 none).
struct FlatBoard {
  std::vector<int> above, left, right, face;
  // Collects tiles with nothing above and at least one open side. Each one popped from the end is
  // compared with the rest, returning true on the first equal face, so the search is quadratic in
  // the free count.
  bool freePair() const {
    int freeTiles[kTiles];
    int n = 0;
    for (int i = 0; i < kTiles; i++)
      if (above[static_cast<size_t>(i)] < 0 && (left[static_cast<size_t>(i)] < 0 || right[static_cast<size_t>(i)] < 0))
        freeTiles[n++] = i;
    while (n >= 2) {
      const int taken = freeTiles[--n];
      for (int i = 0; i < n; i++)
        if (face[static_cast<size_t>(freeTiles[i])] == face[static_cast<size_t>(taken)]) return true;
    }
    return false;
  }
};

void BM_MahjongBoardStep(benchmark::State& state) {
  MahjongScene fixture;
  runtimeSeedRand(2);
  HoMahjongBoard board(fixture.scene);
  board.generate(kTiles, 3);
  board.deal(5, 0);
  board.placeTiles();
  FlatBoard flat;
  for (int i = 0; i < kTiles; i++) {
    // Fixed pattern: every fifth tile has itself above it and is never free. For example, tile 0
    // is covered, tile 3 is free with an open left side, and tile 4 is free with an open right
    // side.
    flat.above.push_back(i % 5 == 0 ? i : -1);
    flat.left.push_back(i % 3 == 0 ? -1 : i - 1);
    flat.right.push_back(i % 4 == 0 ? -1 : i + 1);
    flat.face.push_back(i % 8);
  }
  SideBySide side;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    for (int t = 0; t < kTicks; t++) board.update();
    // Mean nanoseconds of one board update over kTicks ticks.
    const double step = since(start) / kTicks;
    start = Clock::now();
    bool any = false;
    for (int t = 0; t < kTicks; t++) {
      // The result is folded into any so each search's result is used.
      any ^= flat.freePair();
      benchmark::DoNotOptimize(any);
    }
    side.add(step, since(start) / kTicks);
  }
  if (board.reshuffling || board.placed.count != kTiles) state.SkipWithError("the board changed while stepping");
  side.report(state, "step_ns", "bare_free_pair_ns", "step_over_bare");
  // The median step time divided by the tick budget.
  state.counters["budget_fraction"] = side.medianA() / kTickBudgetNs;
}

}  // namespace

// One iteration suffices because the body already loops over kDeals. The step benchmark runs 20
// iterations of 1000 ticks each.
BENCHMARK(BM_MahjongDeal)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MahjongBoardStep)->Iterations(20)->Unit(benchmark::kMillisecond);
