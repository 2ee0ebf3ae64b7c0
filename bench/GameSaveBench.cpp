// Saving and loading the game state of a content of 20 loaded gameplay scenes of 200 changed elements each,
// in both forms. XML: the main thread's share (the state turned into text and queued for the content's save
// writer) side by side with the same save written on the main thread (the reference: what the writer thread
// takes off it); binary: the whole save (serialised, written, synced, renamed) side by side with the
// serialisation alone. Loads: the save read back into the content. Medians in milliseconds; the "_cpu_"
// figures are the main thread's processor time (steadier than the wall time on a shared machine). Goals:
// the main thread's share of a save at most 16 ms (one frame), a load at most 50 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoSaveStream.h"
#include "SceneObjects/HoScene.h"
#include "SideBySide.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "core/HoSaveFiles.h"
#include "host/system/HostClock.h"
#include "game/HoContent.h"
#include "script/HoProfileVariables.h"
#include "script/HoScriptContext.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kScenes = 20;
constexpr int kElements = 200;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct SaveGame {
  explicit SaveGame(bool xml) {
    state = std::filesystem::temp_directory_path() / ("ho_bench_saves_" + std::to_string(::getpid()));
    std::filesystem::create_directories(state);
    // One game (and intern table) for every content: names read from saves are found by their pointers.
    static HoGame* shared = new HoGame();
    game = shared;
    std::snprintf(game->statePath, sizeof game->statePath, "%s", state.c_str());
    content = std::make_unique<HoContent>(nullptr, "ch1", "ch1");
    content->xmlSaves = xml ? 1 : 0;
    content->globals.profileIndexValue = &profileIndex;
    profileIndex.setNumber(1);
    content->profiles.slot(1)->profileName->setText(HoApplication::intern("bench"));
    for (int s = 0; s < kScenes; s++) {
      HoScene* scene = new HoScene(content.get());
      scene->fullName = scene->fileName = HoApplication::intern(("room" + std::to_string(s)).c_str());
      scene->kindFlags = kSceneGameplay | kSceneLocation;
      scene->linked = scene->loaded = 1;
      for (int i = 0; i < kElements; i++) {
        ESceneElement* e = scene->elementPool.allocate();
        scene->elements.add(e);
        scene->updateList.add(e);
        e->attach(scene, ("element_" + std::to_string(i)).c_str());
        e->changed = 1;
        e->forced.x = static_cast<float>(i);
        e->properties.get(HoApplication::intern("state"), true)->value.setNumber(static_cast<float>(i));
      }
      HoScriptContext* script = scene->getScriptContext();
      for (int i = 0; i < 20; i++) script->getVariable(("#v" + std::to_string(i)).c_str())->value->setNumber(1.5f * i);
      content->scenes.add(scene);
    }
    content->setMainScene(content->scenes.data[0]);
    content->activeScene = content->scenes.data[0];
  }
  ~SaveGame() {
    content.reset();
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
  }
  void markAllChanged() {
    for (int s = 0; s < content->scenes.count; s++) content->scenes.data[s]->changed = 1;
  }
  void drainWriter() {
    while (content->saveWriter().isBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::filesystem::path state;
  HoGame* game;
  std::unique_ptr<HoContent> content;
  EValue profileIndex;
};

// XML: saveProfile on the main thread (text built and queued) against the same documents written there.
void BM_XmlSaveMainThreadAgainstWrittenOnMainThread(benchmark::State& state) {
  SaveGame save(true);
  SideBySide rounds;
  HoSaveDocument reference(save.content.get());
  std::filesystem::create_directories(save.state / "reference");
  SideBySide cpu;
  for (auto _ : state) {
    save.markAllChanged();
    Clock::time_point start = Clock::now();
    double cpuStart = hostThreadCpuMs();
    save.content->saves.saveProfile(true);
    const double queued = msSince(start), queuedCpu = hostThreadCpuMs() - cpuStart;
    save.drainWriter();
    // The reference: the same state written as archives by this thread.
    save.markAllChanged();
    start = Clock::now();
    cpuStart = hostThreadCpuMs();
    reference.reset((save.state / "reference").c_str());
    save.content->saves.serializeXml(&reference);
    hoWriteSaveArchive((save.state / "reference" / "global.sav").c_str(), HoSaveDocument::printDocument(reference.global));
    for (auto& [name, text] : reference.sceneTexts)
      if (!text.empty()) hoWriteSaveArchive((save.state / "reference" / (name + ".sav")).c_str(), text);
    const double written = msSince(start), writtenCpu = hostThreadCpuMs() - cpuStart;
    for (auto& [name, text] : reference.sceneTexts) text.clear();
    rounds.add(queued, written);
    cpu.add(queuedCpu, writtenCpu);
  }
  rounds.report(state, "main_thread_ms", "written_on_main_thread_ms", "share");
  state.counters["main_thread_cpu_ms"] = cpu.medianA();
  state.counters["written_on_main_thread_cpu_ms"] = cpu.medianB();
}
BENCHMARK(BM_XmlSaveMainThreadAgainstWrittenOnMainThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(11);

// Binary: the whole save against its serialisation alone.
void BM_BinarySaveAgainstSerialisation(benchmark::State& state) {
  SaveGame save(false);
  SideBySide rounds, cpu;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    double cpuStart = hostThreadCpuMs();
    save.content->saves.saveProfile(true);
    const double whole = msSince(start), wholeCpu = hostThreadCpuMs() - cpuStart;
    cpuStart = hostThreadCpuMs();
    start = Clock::now();
    HoSaveStream stream(save.content.get());
    stream.beginWrite();
    save.content->saves.serializeBinary(&stream);
    benchmark::DoNotOptimize(stream.buffer.data());
    rounds.add(whole, msSince(start));
    cpu.add(wholeCpu, hostThreadCpuMs() - cpuStart);
  }
  rounds.report(state, "save_ms", "serialise_ms", "save_over_serialise");
  state.counters["save_cpu_ms"] = cpu.medianA();
  state.counters["serialise_cpu_ms"] = cpu.medianB();
}
BENCHMARK(BM_BinarySaveAgainstSerialisation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(11);

// Loads of both forms side by side (binary A, XML B).
void BM_LoadBinaryAgainstXml(benchmark::State& state) {
  SaveGame binary(false);
  binary.content->saves.saveProfile(true);
  SaveGame xml(true);
  xml.markAllChanged();
  xml.content->saves.saveProfile(true);
  xml.drainWriter();
  const std::string binaryPath = binary.content->saves.profileSavePath(1), xmlPath = xml.content->saves.profileSavePath(1);
  SideBySide rounds, cpu;
  int failed = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    double cpuStart = hostThreadCpuMs();
    failed += binary.content->saves.loadProfileFile(binaryPath.c_str()) ? 0 : 1;
    const double a = msSince(start), aCpu = hostThreadCpuMs() - cpuStart;
    start = Clock::now();
    cpuStart = hostThreadCpuMs();
    failed += xml.content->saves.loadProfileFile(xmlPath.c_str()) ? 0 : 1;
    rounds.add(a, msSince(start));
    cpu.add(aCpu, hostThreadCpuMs() - cpuStart);
  }
  rounds.report(state, "binary_load_ms", "xml_load_ms", "binary_over_xml");
  state.counters["binary_load_cpu_ms"] = cpu.medianA();
  state.counters["xml_load_cpu_ms"] = cpu.medianB();
  if (failed) state.SkipWithError("a load failed");
}
BENCHMARK(BM_LoadBinaryAgainstXml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(11);

}  // namespace
