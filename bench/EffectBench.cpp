// One logic tick of a scene whose 1000 elements each run an effect: a quarter move on curves, a quarter turn,
// a quarter drive their highlight, a quarter wobble once; besides, one rope of 20 pieces and one explosion of
// 30 x 30 fragments; beside a bare loop doing the same effect arithmetic on flat arrays. Rounds run side by
// side (effect ticks, bare ticks, ...). Reported: the median tick of each in microseconds, the effects' tick
// as a fraction of the 10 ms tick budget (goal: at most 0.10 on one core) and the median ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "SceneObjects/HoEffectKinds.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "core/HoTexture.h"
#include "platform/KGame.h"
#include "script/HoScriptContext.h"
#include "SideBySide.h"

namespace {

constexpr int kElements = 1000;
constexpr int kTicks = 1000;  // per round
constexpr int kRounds = 7;
constexpr double kTickBudgetNs = 10e6;

using Clock = std::chrono::steady_clock;

// A still picture with a frame of 64 x 64 texels (the explosion cuts it; nothing is drawn here).
class BenchPicture : public HoRenderable {
 public:
  HoTexture* getTexture() override { return &texture; }
  KGraphic* getGraphic() override { return nullptr; }
  void getSourceRect(float, float* rect) override { rect[0] = rect[1] = 0, rect[2] = rect[3] = 64; }
  bool getFrameInfo(float, int*) override { return false; }
  void acquire() override {}
  void release() override {}
  void drawImage(ESceneElement*, float, const float*, const float*) override {}
  void collectPreloadFiles(EArray<const char*, 0>*) override {}
  HoTexture texture;
};

struct EffectScene {
  EffectScene() {
    HoStringTable::setActive(&names);
    names.registerNames();
    screenWidth = 1024;
    screenHeight = 768;
    buildSineTables();
    seedRandom(1);
    scene = new HoScene(nullptr);
    for (int i = 0; i < kElements + 2; i++) {
      ESceneElement* e = scene->elementPool.allocate();
      e->attach(scene, ("e" + std::to_string(i)).c_str());
      e->x.setNumber(static_cast<float>(i % 1024));
      e->y.setNumber(static_cast<float>(i % 768));
      e->baseWidth = e->baseHeight = 32;
      scene->elements.add(e);
      scene->updateList.add(e);
    }
    scene->elements.data[kElements + 1]->renderable = &picture;
    scene->elements.data[kElements]->getProperty(HoApplication::intern("rope_control_01"), true)
        ->value.setPointer(EValueKind::Element, scene->elements.data[0]);
  }
  ~EffectScene() {
    for (int i = 0; i < scene->elements.count; i++) scene->elements.data[i]->releaseResources();
    delete scene;
    HoStringTable::setActive(nullptr);
  }

  // Every element gets a fresh effect that outlasts the run.
  void restart() {
    const float seconds = kTicks / 100.0f + 1;
    for (int i = 0; i < scene->elements.count; i++) scene->elements.data[i]->releaseResources();
    for (int i = 0; i < kElements; i++) {
      ESceneElement* e = scene->elements.data[i];
      e->sx.setNumber(1), e->sy.setNumber(1), e->a.setNumber(1);
      switch (i % 4) {
        case 0: e->effects.add(new HoEffectMove(e, {500, 400}, 50, seconds)); break;
        case 1: e->effects.add(new HoEffectRotate(e, 360, seconds)); break;
        case 2: e->effects.add(new HoEffectHover(e, true, false, 0.9f, seconds)); break;
        default: {
          auto* wobble = new HoEffectWobbleOnce(e);
          wobble->decay = 0;  // keeps swinging for the whole run
          e->effects.add(wobble);
        }
      }
    }
    ESceneElement* ropeElement = scene->elements.data[kElements];
    ropeElement->effects.add(new HoEffectRope(ropeElement, 200, 20, true));
    ESceneElement* vase = scene->elements.data[kElements + 1];
    vase->transform.w.setNumber(64), vase->transform.h.setNumber(64);
    EValue none, duration = EValue::makeNumber(seconds);
    if (HoEffectExplode* explode = HoEffectExplode::create(vase, &none, &duration)) vase->effects.add(explode);
    scene->update();  // the rope settles in its first update; not part of the measured ticks
  }

  HoStringTable names;
  HoScene* scene = nullptr;
  BenchPicture picture;
};

// The same effect arithmetic for the 1000 elements in flat arrays, without the scene model.
class BareEffects {
 public:
  BareEffects() : items(kElements) {
    buildSineTables();
    for (int i = 0; i < kElements; i++)
      items[i] = Item{float(i % 1024), float(i % 768), 300, 200, 500, 400, 0, 0, 0, 360, 0, 0};
  }
  void tick(int t) {
    const float f = float(t) / float(kTicks + 100);
    for (int i = 0; i < kElements; i++) {
      Item& e = items[i];
      switch (i % 4) {
        case 0: {
          const float ax = e.sx + (e.kx - e.sx) * f, bx = e.kx + (e.tx - e.kx) * f;
          const float ay = e.sy + (e.ky - e.sy) * f, by = e.ky + (e.ty - e.ky) * f;
          e.x = ax + (bx - ax) * f, e.y = ay + (by - ay) * f;
          break;
        }
        case 1: e.angle += (e.target - e.angle) / float(kTicks + 100 - t); break;
        case 2: e.value += (0.9f - e.value) / float(kTicks + 100 - t); break;
        default:
          e.phase += 10;
          if (e.phase > 360) e.phase -= 360;
          e.x += ((1 + tableSin(e.phase) * -0.2f) - e.x) / 5;
          e.y += ((1 + tableCos(e.phase) * -0.2f) - e.y) / 5;
      }
    }
    benchmark::DoNotOptimize(items.data());
  }

 private:
  struct Item {
    float sx, sy, kx, ky, tx, ty, x, y, angle, target, value, phase;
  };
  std::vector<Item> items;
};

void BM_EffectTickAgainstBareLoop(benchmark::State& state) {
  EffectScene effects;
  BareEffects bare;
  SideBySide rounds;
  for (auto _ : state) {
    effects.restart();
    Clock::time_point start = Clock::now();
    for (int t = 0; t < kTicks; t++) effects.scene->update();
    const double scene = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kTicks;
    start = Clock::now();
    for (int t = 1; t <= kTicks; t++) bare.tick(t);
    const double reference = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kTicks;
    rounds.add(scene, reference);
    benchmark::ClobberMemory();
  }
  if (effects.scene->elements.data[0]->effects.count != 1) state.SkipWithError("the effects did not run");
  rounds.report(state, "tick_us", "bare_tick_us", "effects_over_bare");
  state.counters["budget_fraction"] = rounds.medianA() * 1e3 / kTickBudgetNs;
}

}  // namespace

BENCHMARK(BM_EffectTickAgainstBareLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);
