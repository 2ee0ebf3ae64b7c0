// Saving and restoring a scene of N changed elements (the argument: 500, 10,000) in both save forms, with
// the cost per element (no reference: the costs alone; a restore finds each saved element by name, and its
// cost per element shows whether that grows with the scene); and the chunk layer of the binary stream
// against the same chunks appended plain (no scramble, no check byte), side by side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "script/HoScriptContext.h"
#include "SideBySide.h"

namespace {

std::unique_ptr<HoScene> makeScene(int elements) {
  auto scene = std::make_unique<HoScene>(nullptr);
  scene->fullName = HoApplication::intern("bench_room");
  for (int i = 0; i < elements; i++) {
    ESceneElement* e = scene->elementPool.allocate();
    scene->elements.add(e);
    scene->updateList.add(e);
    e->attach(scene.get(), ("element_" + std::to_string(i)).c_str());
    e->changed = 1;
    e->fromTime = -i;
    e->forced.x = static_cast<float>(i);
    e->forces.colour = 1;
    e->text.setText(HoApplication::intern("caption"));
    e->properties.get(HoApplication::intern("state"), true)->value.setNumber(static_cast<float>(i));
  }
  HoScriptContext* script = scene->getScriptContext();
  for (int i = 0; i < 100; i++) script->getVariable(("#v" + std::to_string(i)).c_str())->value->setNumber(1.5f * i);
  return scene;
}

// Seconds per element of one round.
benchmark::Counter perElement(const benchmark::State& state) {
  return benchmark::Counter(static_cast<double>(state.range(0)),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::vector<uint8_t> binarySave(HoScene* scene) {
  HoSaveStream out(nullptr);
  out.beginWrite();
  scene->serializeBinary(&out);
  return out.buffer;
}

void BM_SceneSaveBinary(benchmark::State& state) {
  auto scene = makeScene(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) bytes = binarySave(scene.get()).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SceneSaveBinary)->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SceneRestoreBinary(benchmark::State& state) {
  auto scene = makeScene(static_cast<int>(state.range(0)));
  const std::vector<uint8_t> saved = binarySave(scene.get());
  for (auto _ : state) {
    HoSaveStream in(nullptr);
    in.addKnownScene(scene.get());
    in.openReadBytes(saved.data(), saved.size());
    uint8_t tag = 0;
    const char* name = nullptr;
    in.serializeByte(&tag);
    in.serializeString(&name);
    benchmark::DoNotOptimize(scene->serializeBinary(&in));
  }
  state.counters["element_seconds"] = perElement(state);
}
BENCHMARK(BM_SceneRestoreBinary)->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond);

std::string xmlSave(HoScene* scene) {
  HoSaveDocument out(nullptr);
  out.reset("unused");
  out.serializeScene(scene);
  return HoSaveDocument::printDocument(out.globalDocument());
}

void BM_SceneSaveXml(benchmark::State& state) {
  auto scene = makeScene(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) bytes = xmlSave(scene.get()).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SceneSaveXml)->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SceneRestoreXml(benchmark::State& state) {
  auto scene = makeScene(static_cast<int>(state.range(0)));
  const std::string text = xmlSave(scene.get());
  for (auto _ : state) {
    HoSaveDocument in(nullptr);
    in.globalDocument().load_string(text.c_str());
    in.resolving = 1;
    in.setCurrent(in.globalDocument().child("Scene"));
    benchmark::DoNotOptimize(in.serializeScene(scene.get()));
  }
  state.counters["element_seconds"] = perElement(state);
}
BENCHMARK(BM_SceneRestoreXml)->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond);

// The chunk layer: 100,000 four-byte chunks through the stream, against the same bytes appended plain (no
// scramble, no check byte); rounds side by side, the median of each in milliseconds and the median ratio.
void BM_ChunksThroughStreamAgainstPlain(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  SideBySide rounds;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    {
      HoSaveStream out(nullptr);
      out.beginWrite();
      for (int32_t i = 0; i < 100000; i++) out.serializeInt(&i);
      benchmark::DoNotOptimize(out.buffer.data());
    }
    const double stream = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    start = Clock::now();
    {
      std::vector<uint8_t> buffer;
      buffer.reserve(4u << 20);
      for (int32_t i = 0; i < 100000; i++) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&i);
        buffer.insert(buffer.end(), bytes, bytes + 4);
        buffer.push_back(0);
      }
      benchmark::DoNotOptimize(buffer.data());
    }
    const double plain = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    rounds.add(stream, plain);
  }
  rounds.report(state, "stream_ms", "plain_ms", "stream_over_plain");
}
BENCHMARK(BM_ChunksThroughStreamAgainstPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(21);

}  // namespace
