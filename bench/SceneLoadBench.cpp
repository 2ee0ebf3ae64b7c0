// Loading a busy scene of N elements (the argument: 1,000, 10,000) from its scene and script files and
// entering it, beside ten loads of the same kind of scene with N / 10 elements. The scene is the one of the
// scene-tick benchmark: keyframe tracks and a fade on every element, a quarter of them children of others,
// a fifth wandering, and N / 5 script tasks that name their elements and variables. Rounds run side by
// side (one large load, ten small loads, ...). A load whose cost grows with the number of elements alone
// does the same work per element on both sides, so the median ratio `large_over_small` shows any cost that
// grows faster: a lookup that scans the scene's names for every element, say.
// Reported: the median load of each side in milliseconds, wall time and this thread's processor time, and
// the large load's cost per element in microseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "host/system/HostClock.h"
#include "script/HoScriptContext.h"
#include "BusySceneFiles.h"
#include "SideBySide.h"

namespace {

constexpr int kRounds = 7;
constexpr int kSmallLoads = 10;

struct LoadCost {
  double wall = 0, cpu = 0;
};

using Clock = std::chrono::steady_clock;

// The scene files of a large and a small busy scene in a folder of their own, and the engine state a
// scene on its own needs.
class BusyScenes {
 public:
  BusyScenes(int large, int small) {
    files.write("large", large);
    files.write("small", small);
  }

  // Loads and enters scene `name` `times` times; each is deleted after its load is timed. `elements`
  // gets the element count of the last load.
  LoadCost load(const char* name, int times, int* elements) {
    const std::string sceneFolder = std::string("scenes/") + name;
    LoadCost cost;
    for (int i = 0; i < times; i++) {
      const double cpuStart = hostThreadCpuMs();
      const Clock::time_point start = Clock::now();
      HoScene* scene = makeSceneOnItsOwn(sceneFolder.c_str(), name);
      enterSceneOnItsOwn(scene);
      cost.wall += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      cost.cpu += hostThreadCpuMs() - cpuStart;
      *elements = scene->elements.count;
      benchmark::DoNotOptimize(scene);
      delete scene;
    }
    return cost;
  }

 private:
  BusySceneFolder files{"ho_scene_load_bench"};
};

void BM_SceneLoadAgainstSmallLoads(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BusyScenes scenes(count, count / kSmallLoads);
  SideBySide wall, cpu;
  int largeElements = 0, smallElements = 0;
  for (auto _ : state) {
    const LoadCost large = scenes.load("large", 1, &largeElements);
    const LoadCost small = scenes.load("small", kSmallLoads, &smallElements);
    wall.add(large.wall, small.wall);
    cpu.add(large.cpu, small.cpu);
  }
  if (largeElements != count || smallElements != count / kSmallLoads)
    state.SkipWithError("the scenes did not load all their elements");
  state.counters["elements"] = largeElements;
  wall.report(state, "load_ms", "small_loads_ms", "large_over_small");
  cpu.report(state, "load_cpu_ms", "small_loads_cpu_ms", "cpu_large_over_small");
  state.counters["element_us"] = wall.medianA() * 1e3 / count;
}

}  // namespace

BENCHMARK(BM_SceneLoadAgainstSmallLoads)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kRounds);
