// One logic tick of a large untangle puzzle: 40 pins in a ring of 40 strings, placed so that the ring stays
// tangled (every tick runs the whole pair test: 780 pairs, crossing and angle), beside a bare loop of the
// same segment tests over flat arrays. Reported: the mean tick in microseconds and as a fraction of the
// 10 ms tick budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "core/HoAngleTables.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "minigames/HoSceneUntangle.h"

namespace {

constexpr int kPins = 40;
constexpr int kTicks = 1000;
constexpr double kTickBudgetNs = 10e6;

// Pin i on a circle, visiting its points in a star order (3 steps at a time) so that strings cross.
void pinPoint(int i, float* x, float* y) {
  const float angle = static_cast<float>((i * 3) % kPins) * 6.2831853f / kPins;
  *x = 512 + 300 * std::cos(angle);
  *y = 384 + 300 * std::sin(angle);
}

struct Puzzle {
  Puzzle() {
    HoStringTable::setActive(&names);
    names.registerNames();
    screenWidth = wideScreenWidth = 1024;
    screenHeight = 768;
    buildSineTables();
    scene = new HoSceneUntangle(nullptr);
    for (int i = 0; i < kPins + 2; i++) {
      ESceneElement* element = scene->elementPool.allocate();
      const std::string name = i < kPins ? "untangle_pin_" + std::to_string(i + 1)
                                         : (i == kPins ? "untangle_string" : "untangle_string_tangled");
      element->attach(scene, name.c_str());
      if (i < kPins) {
        float x, y;
        pinPoint(i, &x, &y);
        element->x.setNumber(x);
        element->y.setNumber(y);
      }
      scene->elements.add(element);
      scene->updateList.add(element);
    }
    scene->afterLink();
    for (int i = 0; i < kPins; i++) scene->newUntangleString(scene->pins.data[i], scene->pins.data[(i + 1) % kPins]);
  }
  ~Puzzle() {
    delete scene;
    HoStringTable::setActive(nullptr);
  }
  HoStringTable names;
  HoSceneUntangle* scene = nullptr;
};

void report(benchmark::State& state, double ticks, double nanoseconds) {
  state.counters["tick_us"] = nanoseconds / ticks * 1e-3;
  state.counters["budget_fraction"] = nanoseconds / ticks / kTickBudgetNs;
}

using Clock = std::chrono::steady_clock;

void BM_UntangleTick(benchmark::State& state) {
  Puzzle puzzle;
  double ticks = 0, nanoseconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int t = 0; t < kTicks; t++) puzzle.scene->update();
    nanoseconds += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    ticks += kTicks;
  }
  int tangled = 0;
  for (int i = 0; i < puzzle.scene->strings.count; i++) tangled += puzzle.scene->strings.data[i]->tangled;
  if (!puzzle.scene->active || tangled == 0) state.SkipWithError("the puzzle did not stay tangled");
  state.counters["strings"] = puzzle.scene->strings.count;
  state.counters["tangled"] = tangled;
  report(state, ticks, nanoseconds);
}

// Reference: the same shortened segments and crossing tests over arrays of points, no scene.
void BM_ReferenceSegmentPairs(benchmark::State& state) {
  std::vector<float> xs(kPins), ys(kPins);
  for (int i = 0; i < kPins; i++) pinPoint(i, &xs[i], &ys[i]);
  std::vector<char> tangled(kPins);
  double ticks = 0, nanoseconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int t = 0; t < kTicks; t++) {
      double p0x[kPins], p0y[kPins], p1x[kPins], p1y[kPins];
      for (int i = 0; i < kPins; i++) {
        const int j = (i + 1) % kPins;
        const double dx = xs[i] - xs[j], dy = ys[i] - ys[j], length = std::hypot(dx, dy);
        const double ux = length > 0 ? dx / length : 0, uy = length > 0 ? dy / length : 0;
        p0x[i] = xs[i] - ux, p0y[i] = ys[i] - uy, p1x[i] = xs[j] + ux, p1y[i] = ys[j] + uy;
        tangled[i] = 0;
      }
      for (int a = 0; a < kPins; a++)
        for (int b = a + 1; b < kPins; b++) {
          const double rx = p1x[a] - p0x[a], ry = p1y[a] - p0y[a], sx = p1x[b] - p0x[b], sy = p1y[b] - p0y[b];
          const double qx = p0x[b] - p0x[a], qy = p0y[b] - p0y[a];
          const double w = rx * sy - ry * sx, tn = qx * sy - qy * sx, un = qx * ry - qy * rx;
          bool cross = std::fabs(w) < 1e-4 && std::fabs(tn) < 1e-4 && std::fabs(un) < 1e-4;
          if (!cross && std::fabs(w) >= 1e-4) {
            const double tt = tn / w, uu = un / w;
            cross = tt >= 0 && tt <= 1 && uu >= 0 && uu <= 1;
          }
          if (cross) tangled[a] = tangled[b] = 1;
        }
      benchmark::DoNotOptimize(tangled.data());
    }
    nanoseconds += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    ticks += kTicks;
    benchmark::ClobberMemory();
  }
  report(state, ticks, nanoseconds);
}

}  // namespace

BENCHMARK(BM_UntangleTick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceSegmentPairs)->Unit(benchmark::kMillisecond)->UseRealTime();
