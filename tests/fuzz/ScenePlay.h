// Plays a whole scene of one class from the input, on the path `hotool scene run` takes: the scene made for
// its name by the program's scene classes, loaded with its script, set up, entered and run for 300 logic
// ticks, then left. The input holds the scene's files, split at the lines "%%": the scene file, its script,
// and the data file of the class (a guide, a credits workbook, a level file) where it has one. Each tick the
// harness may do what a player's click would (`poke`). Scripts run with a budget of steps, so that a script
// that loops for ever ends the run instead of the fuzzer's patience (the game keeps no limit). Header only.
#pragma once

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzData.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "app/HoProgram.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "script/HoScriptBudget.h"
#include "script/HoScriptContext.h"

namespace fuzz {

// Where a class's scene lives and what data file it reads ("" for none; "." + the extension for a file
// named after the scene, else a path relative to the scene's folder, or from the data folder when it
// begins "data/").
struct SceneKind {
  const char* folder;
  const char* name;
  const char* dataFile;
};

constexpr int kPlayTicks = 300;
// Loop turns and calls a whole play may take.
constexpr int64_t kPlaySteps = 200000;

// The parts of the input, split at the lines "%%" (at most `count`; the last one takes the rest).
inline std::vector<std::string> splitParts(const uint8_t* data, size_t size, size_t count) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() + 1 < count) {
    const size_t at = input.find("\n%%\n", start);
    if (at == std::string::npos) break;
    parts.push_back(input.substr(start, at + 1 - start));
    start = at + 4;
  }
  parts.push_back(input.substr(start));
  return parts;
}

// The data folder, the program's services and an application, once for the process.
inline DataFolder& playFolder() {
  DataFolder& folder = data();
  static const bool ready = [&folder] {
    folder.strings.registerNames();
    screenWidth = wideScreenWidth = 1024;
    screenHeight = 768;
    halfScreenWidth = 512;
    halfScreenHeight = 384;
    const char templates[] =
        "credits=ESceneCredits\nstrategy_guide=HoSceneStrategyGuide\nlanterns=NSMatch3::EMatch3\n"
        "mahjong=HoSceneMahjong\n";
    folder.write("data/templates.cfg", reinterpret_cast<const uint8_t*>(templates), sizeof templates - 1);
    buildSineTables();
    static HoApplication application(nullptr);
    installProgramServices();
    application.loadLocalization();
    return true;
  }();
  (void)ready;
  return folder;
}

inline void writeText(DataFolder& folder, const std::string& relative, const std::string& text) {
  folder.write(relative.c_str(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

template <class Poke>
void playScene(const SceneKind& kind, const uint8_t* data, size_t size, Poke poke) {
  DataFolder& folder = playFolder();
  const bool withData = kind.dataFile[0] != '\0';
  const std::vector<std::string> parts = splitParts(data, size, withData ? 3 : 2);
  const std::string base = std::string(kind.folder) + "/" + kind.name;
  writeText(folder, base + ".scene", parts[0]);
  writeText(folder, base + ".script", parts.size() > 1 ? parts[1] : std::string());
  if (withData) {
    std::string path = kind.dataFile;
    if (path[0] == '.')
      path = base + path;
    else if (path.rfind("data/", 0) != 0)
      path = std::string(kind.folder) + "/" + path;
    if (parts.size() > 2)
      writeText(folder, path, parts[2]);
    else
      std::filesystem::remove(folder.folder / path);
  }

  HoScriptBudgetScope budget(kPlaySteps);
  HoScene* scene = makeSceneOnItsOwn(kind.folder, kind.name);
  scene->scriptContext->state()->errorCallback = [](const char*, void*) {};
  enterSceneOnItsOwn(scene);
  for (int tick = 0; tick < kPlayTicks; tick++) {
    tickSceneOnItsOwn(scene);
    poke(scene, tick);
  }
  scene->leaving();
  scene->leave();
  delete scene;
}

// A shooter's turn as the pointer and clicks give it: the pointer moves about the screen; every 7th tick
// a click fires, every 45th the right button swaps what the gun holds.
template <class Fire, class Swap>
void aimAndFire(HoScene* scene, int tick, Fire fire, Swap swap) {
  HoScriptContext* global = scene->scriptContext->globalContext();
  global->getVariable("##pointer_x")->value->setNumber(static_cast<float>((tick * 41) % 1024));
  global->getVariable("##pointer_y")->value->setNumber(static_cast<float>((tick * 13) % 768));
  if (tick % 7 == 0) fire();
  if (tick % 45 == 20) swap();
}

inline void playScene(const SceneKind& kind, const uint8_t* data, size_t size) {
  playScene(kind, data, size, [](HoScene*, int) {});
}

}  // namespace fuzz
