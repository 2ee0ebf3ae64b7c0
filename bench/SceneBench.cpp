// One logic tick of a busy scene of N elements (the argument: 100, 1,000, 10,000) read from a scene file,
// each with keyframe tracks and a running fade, a quarter of them children of others, a fifth of them
// wandering, and N / 5 tasks of the scene's script whose elements play their timelines and whose bodies
// count and compare every tick; beside a bare loop that evaluates the same keys and fades of N elements, and
// a loop that only touches the element lines the state pass reads (the memory floor of one pass).
// Rounds run side by side (scene ticks, bare ticks, touches, ...). Reported: the median tick of each side in
// microseconds, wall time and this thread's processor time, the scene's tick per element in nanoseconds,
// the scene's tick as a fraction of the 10 ms budget (goal at 1,000 elements: at most 0.10 on one core), and
// the median ratios scene / bare and scene / touch. Beside it, the tick of 10,000 elements against the tick of
// 1,000 with both scenes alive and their rounds in turn (goal: at most 10 times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "host/system/HostClock.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"
#include "BusySceneFiles.h"
#include "SideBySide.h"

namespace {

constexpr int kTicks = 200;  // per round
constexpr int kRounds = 9;
constexpr double kTickBudgetNs = 10e6;

struct BusyScene {
  // Scene `name` of `elements` elements, written to `files` (one folder serves the scenes alive at once).
  BusyScene(BusySceneFolder& files, const char* name, int elements) {
    const int taskCount = elements / 5;
    files.write(name, elements);
    scene = makeSceneOnItsOwn((std::string("scenes/") + name).c_str(), name);
    enterSceneOnItsOwn(scene);
    for (int i = 0; i < taskCount; i++) {
      char task[32];
      std::snprintf(task, sizeof task, "task%d", i);
      tasks.push_back(scene->scriptContext->getTask(task));
    }
  }
  ~BusyScene() { delete scene; }
  BusyScene(const BusyScene&) = delete;
  BusyScene& operator=(const BusyScene&) = delete;

  // Fades and plays that last the whole run of ticks, started again for the next one. They are effect
  // ("_fx") fades and plays: a blocking one would make the game busy and hold the task bodies back.
  void restart() {
    for (int i = 0; i < scene->elements.count; i++) {
      ESceneElement* element = scene->elements.data[i];
      element->fadeDuration = 0;
      element->fade(!element->fadeShow, kTicks + 1 + i % 100, true, nullptr);
    }
    for (HoScriptTask* task : tasks) task->element->animate(1.0f, 0, -(kTicks + 50), true, nullptr);
  }

  // The task counters start unset: a number shows the bodies ran.
  bool tasksRan() const {
    return scene->scriptContext->getVariable("$n0")->value->kind == EValueKind::Number;
  }

  HoScene* scene = nullptr;
  std::vector<HoScriptTask*> tasks;
};

using Clock = std::chrono::steady_clock;

// The same keys and fades as the scene's elements, in flat arrays, evaluated by a bare loop.
class BareLoop {
 public:
  explicit BareLoop(int count) : elements(static_cast<size_t>(count)) {
    for (int i = 0; i < count; i++) {
      Element& e = elements[i];
      e = Element{{0, 200, 400}, {float(i % 1024), float((i * 7) % 1024), float(i % 1024)},
                  {float((i * 3) % 768), float((i * 5) % 768)}, {1, 0.5f}, 0, 0, 0, 1, 0, 50 + i % 100};
    }
  }
  void tick() {
    for (Element& e : elements) {
      e.time += 1;
      int c = static_cast<int>(e.time + 0.5f) % 400;
      const int k = c < 200 ? 0 : 1;
      const float f = float(c - e.keyTimes[k]) / float(e.keyTimes[k + 1] - e.keyTimes[k]);
      e.x = e.keyX[k] + (e.keyX[k + 1] - e.keyX[k]) * f;
      e.y = e.keyY[0] + (e.keyY[1] - e.keyY[0]) * float(c) / 400.0f;
      float alpha = e.keyA[0] + (e.keyA[1] - e.keyA[0]) * float(c) / 400.0f;
      if (++e.fadeCounter >= e.fadeDuration) e.fadeCounter = 0;
      e.alpha = (std::cos(float(e.fadeCounter) * 3.14159265f / float(e.fadeDuration)) + 1) * 0.5f * alpha;
    }
    benchmark::DoNotOptimize(elements.data());
  }

 private:
  struct Element {
    int keyTimes[3];
    float keyX[3], keyY[2], keyA[2];
    float time, x, y, alpha;
    int fadeCounter, fadeDuration;
  };
  std::vector<Element> elements;
};

// Memory alone: one byte of every cache line of each element's first fields, through the last of the state
// values the state pass reads and writes, read and written back unchanged, in the update list's order. A
// floor under the tick's cost of bringing in the element lines of one pass (tracks, keys, script data and
// the other passes left out), showing how that cost grows once the elements outgrow the caches.
class LineTouch {
 public:
  explicit LineTouch(HoScene* scene) : scene(scene) {}
  void tick() {
    for (int i = 0; i < scene->updateList.count; i++) {
      ESceneElement* element = scene->updateList.data[i];
      volatile char* at = reinterpret_cast<volatile char*>(element);
      const char* start = reinterpret_cast<char*>(element);
      const char* end = std::max(reinterpret_cast<char*>(&element->charsCount + 1),
                                 reinterpret_cast<char*>(&element->transform.absAngle + 1));
      const size_t bytes = static_cast<size_t>(end - start);
      for (size_t offset = 8; offset < bytes; offset += 64) at[offset] = at[offset];
    }
  }

 private:
  HoScene* scene;
};

// Microseconds per tick of `ticks` calls of `tick`: wall time, and this thread's processor time (which a
// shared machine's other work disturbs less: time spent waiting for a processor does not count).
struct TickCost {
  double wall = 0, cpu = 0;
};

template <class F>
TickCost microsecondsPerTick(int ticks, F tick) {
  const double cpuStart = hostThreadCpuMs();
  const Clock::time_point start = Clock::now();
  for (int t = 0; t < ticks; t++) tick();
  TickCost cost;
  cost.wall = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / ticks;
  cost.cpu = (hostThreadCpuMs() - cpuStart) * 1e3 / ticks;
  return cost;
}

void BM_SceneTickAgainstBareLoop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BusySceneFolder files{"ho_scene_bench"};
  BusyScene busy(files, "busy", count);
  BareLoop bare(count);
  LineTouch lines(busy.scene);
  SideBySide wall, cpu, touch;
  for (auto _ : state) {
    busy.restart();
    const TickCost scene = microsecondsPerTick(kTicks, [&] { tickSceneOnItsOwn(busy.scene); });
    const TickCost reference = microsecondsPerTick(kTicks, [&] { bare.tick(); });
    const TickCost touched = microsecondsPerTick(kTicks, [&] { lines.tick(); });
    wall.add(scene.wall, reference.wall);
    cpu.add(scene.cpu, reference.cpu);
    touch.add(scene.cpu, touched.cpu);
    benchmark::ClobberMemory();
  }
  state.counters["elements"] = busy.scene->elements.count;
  state.counters["tracks"] = busy.scene->tracks.count;
  if (!busy.tasksRan()) state.SkipWithError("task bodies did not run");
  wall.report(state, "tick_us", "bare_tick_us", "scene_over_bare");
  cpu.report(state, "tick_cpu_us", "bare_tick_cpu_us", "cpu_scene_over_bare");
  state.counters["lines_tick_cpu_us"] = touch.medianB();
  state.counters["cpu_scene_over_lines"] = touch.medianRatio();
  state.counters["element_ns"] = wall.medianA() * 1e3 / count;
  state.counters["element_cpu_ns"] = cpu.medianA() * 1e3 / count;
  state.counters["budget_fraction"] = wall.medianA() * 1e3 / kTickBudgetNs;
}

// The tick of a scene of 10,000 elements against the tick of a scene of 1,000, both scenes alive, their
// rounds in turn (small, large, small, ...): the machine's load and the state of the shared caches reach both
// alike, where separate runs of the two counts can differ by far more than the ratio's margin. Goal:
// `large_over_small` at most 10, the tick growing no faster than the element count. Beside it, in the same
// rounds, the line walk of each scene (`lines_large_over_small`): how much more one pass over the same element
// lines costs at 10,000 than at 1,000 on this machine, with no work done; the tick makes several such passes.
void BM_LargeSceneTickAgainstSmall(benchmark::State& state) {
  constexpr int kSmall = 1000, kLarge = 10000;
  BusySceneFolder files{"ho_scene_bench"};
  BusyScene small(files, "small", kSmall), large(files, "large", kLarge);
  LineTouch smallLines(small.scene), largeLines(large.scene);
  SideBySide wall, cpu, lines;
  for (auto _ : state) {
    small.restart();
    const TickCost smallCost = microsecondsPerTick(kTicks, [&] { tickSceneOnItsOwn(small.scene); });
    large.restart();
    const TickCost largeCost = microsecondsPerTick(kTicks, [&] { tickSceneOnItsOwn(large.scene); });
    const TickCost smallWalk = microsecondsPerTick(kTicks, [&] { smallLines.tick(); });
    const TickCost largeWalk = microsecondsPerTick(kTicks, [&] { largeLines.tick(); });
    wall.add(largeCost.wall, smallCost.wall);
    cpu.add(largeCost.cpu, smallCost.cpu);
    lines.add(largeWalk.cpu, smallWalk.cpu);
    benchmark::ClobberMemory();
  }
  if (!small.tasksRan() || !large.tasksRan()) state.SkipWithError("task bodies did not run");
  wall.report(state, "large_tick_us", "small_tick_us", "large_over_small");
  cpu.report(state, "large_tick_cpu_us", "small_tick_cpu_us", "cpu_large_over_small");
  lines.report(state, "lines_large_tick_cpu_us", "lines_small_tick_cpu_us", "lines_large_over_small");
}

}  // namespace

BENCHMARK(BM_LargeSceneTickAgainstSmall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);

BENCHMARK(BM_SceneTickAgainstBareLoop)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kRounds);
