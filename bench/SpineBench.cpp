// Skeletal animation per logic tick: 20 skeletons of a 30-bone chain, every bone keyed, advanced, applied
// and posed (world transforms) once per 10 ms tick; side by side with the reference, the same 600 bone
// transforms composed by a bare loop from computed local values (no keys, no state). Rounds of 1000 ticks run
// side by side (skeletons, bare loop, ...). Reported: the median tick of each in microseconds (the budget is
// 10 ms) and the median ratio.
// Reading skeletons of 10000 and 80000 bones (a slot, a skin entry and a timeline each), side by side with
// the reference, the same text parsed into a plain JSON document: the time per bone stays that of the
// parse as the skeleton grows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "spine/AnimationState.h"
#include "spine/Atlas.h"
#include "spine/Skeleton.h"
#include "spine/SkeletonJson.h"
#include "SideBySide.h"

namespace {

constexpr int kBones = 30;
constexpr int kSkeletons = 20;
constexpr int kTicks = 1000;  // per round
constexpr int kRounds = 9;

using Clock = std::chrono::steady_clock;

// A chain of bones, each turning back and forth and stretching over one second.
std::string chainSkeleton() {
  std::string bones = R"({"name":"b0"})", timelines;
  for (int i = 1; i < kBones; i++)
    bones += ",{\"name\":\"b" + std::to_string(i) + "\",\"parent\":\"b" + std::to_string(i - 1) + "\",\"x\":10}";
  for (int i = 0; i < kBones; i++) {
    if (i) timelines += ",";
    timelines += "\"b" + std::to_string(i) +
                 "\":{\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":0.5,\"angle\":30,\"curve\":[0.25,0,0.75,1]},"
                 "{\"time\":1,\"angle\":0}],\"scale\":[{\"time\":0,\"x\":1,\"y\":1},{\"time\":1,\"x\":1.2,\"y\":0.8}]}";
  }
  return "{\"bones\":[" + bones + "],\"animations\":{\"sway\":{\"bones\":{" + timelines + "}}}}";
}

// The same 600 bone transforms composed from computed local values, without keys or state.
class BareBones {
 public:
  BareBones() : world(static_cast<size_t>(kSkeletons) * kBones) {}
  void tick() {
    phase += 0.01f;
    for (int s = 0; s < kSkeletons; s++) {
      Transform2D parent{1, 0, 0, 1, 0, 0};
      for (int i = 0; i < kBones; i++) {
        const float radians = (15 + 15 * std::sin(phase + static_cast<float>(s))) * 0.0174533f;
        const float c = std::cos(radians), sn = std::sin(radians);
        Transform2D& t = world[static_cast<size_t>(s) * kBones + i];
        t = {parent.a * c + parent.b * sn, -parent.a * sn + parent.b * c, parent.c * c + parent.d * sn,
             -parent.c * sn + parent.d * c, parent.a * 10 + parent.x, parent.c * 10 + parent.y};
        parent = t;
      }
    }
    benchmark::DoNotOptimize(world.back().x);
  }

 private:
  struct Transform2D {
    float a, b, c, d, x, y;
  };
  std::vector<Transform2D> world;
  float phase = 0;
};

void BM_SkeletonsAgainstBareBones(benchmark::State& state) {
  const char* atlasText = "p.png\nsize: 4,4\n";
  std::string error;
  std::unique_ptr<skel::Atlas> atlas(skel::Atlas::readText(atlasText, std::strlen(atlasText), "", {}, &error));
  skel::SkeletonJson reader(atlas.get());
  const std::string json = chainSkeleton();
  std::unique_ptr<skel::SkeletonData> data(reader.readSkeletonData(json.data(), json.size()));
  if (!data) {
    state.SkipWithError(reader.error().c_str());
    return;
  }
  skel::setYDown(true);
  skel::MixTable table(data.get());
  std::vector<std::unique_ptr<skel::Skeleton>> skeletons;
  std::vector<std::unique_ptr<skel::AnimationState>> states;
  for (int i = 0; i < kSkeletons; i++) {
    skeletons.push_back(std::make_unique<skel::Skeleton>(data.get()));
    states.push_back(std::make_unique<skel::AnimationState>(&table));
    states.back()->setAnimation(0, data->animations[0].get(), true);
    states.back()->update(0.013f * static_cast<float>(i));
  }
  BareBones bare;
  SideBySide rounds;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    for (int t = 0; t < kTicks; t++) {
      for (int i = 0; i < kSkeletons; i++) {
        skeletons[i]->updateWorldTransform();
        states[i]->update(0.01f);
        states[i]->apply(*skeletons[i]);
      }
      benchmark::DoNotOptimize(skeletons[0]->bones.back().worldX);
    }
    const double animated = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kTicks;
    start = Clock::now();
    for (int t = 0; t < kTicks; t++) bare.tick();
    const double reference = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kTicks;
    rounds.add(animated, reference);
  }
  rounds.report(state, "tick_us", "bare_tick_us", "skeletons_over_bare");
}
BENCHMARK(BM_SkeletonsAgainstBareBones)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRounds);

// Bones hung from the root, each with a slot showing region "a", its attachment in the default skin and a
// rotation in the one animation.
std::string wideSkeleton(int count) {
  std::string bones = R"({"name":"root"})", slots, skin, timelines;
  for (int i = 0; i < count; i++) {
    const std::string n = std::to_string(i);
    bones += ",{\"name\":\"b" + n + "\",\"parent\":\"root\",\"x\":" + n + "}";
    if (i) slots += ",", skin += ",", timelines += ",";
    slots += "{\"name\":\"s" + n + "\",\"bone\":\"b" + n + "\",\"attachment\":\"a\"}";
    skin += "\"s" + n + "\":{\"a\":{}}";
    timelines += "\"b" + n + "\":{\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":1,\"angle\":" + n + "}]}";
  }
  return "{\"bones\":[" + bones + "],\"slots\":[" + slots + "],\"skins\":{\"default\":{" + skin +
         "}},\"animations\":{\"turn\":{\"bones\":{" + timelines + "}}}}";
}

void BM_ReadSkeleton(benchmark::State& state) {
  const char* atlasText = "p.png\nsize: 4,4\na\n  xy: 0,0\n  size: 4,4\n";
  std::string error;
  std::unique_ptr<skel::Atlas> atlas(skel::Atlas::readText(atlasText, std::strlen(atlasText), "", {}, &error));
  const int count = static_cast<int>(state.range(0));
  const std::string json = wideSkeleton(count);
  for (auto _ : state) {
    skel::SkeletonJson reader(atlas.get());
    std::unique_ptr<skel::SkeletonData> data(reader.readSkeletonData(json.data(), json.size()));
    if (!data) {
      state.SkipWithError(reader.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(data->bones.back().x);
  }
  state.counters["per_bone"] =
      benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ReadSkeleton)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_ReferenceParseSkeletonText(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string json = wideSkeleton(count);
  for (auto _ : state) {
    nlohmann::json document = nlohmann::json::parse(json);
    benchmark::DoNotOptimize(document.size());
  }
  state.counters["per_bone"] =
      benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ReferenceParseSkeletonText)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
