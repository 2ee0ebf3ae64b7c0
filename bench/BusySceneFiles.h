// The busy scene of the scene benchmarks, as files: N elements, each with keyframe tracks (x over 3 keys,
// y over 2, alpha over 2, within a 400-tick loop) and a depth, a quarter of them children of others, a
// fifth wandering; and N / 5 tasks of the scene's script, task K on element e(5K), whose bodies count in
// a variable of their own and compare it every tick. Written to a temporary data folder, with the engine
// state a scene on its own needs, both undone at the end.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "platform/KGame.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

inline std::string busySceneText(int elements) {
  std::string text;
  char line[160];
  for (int i = 0; i < elements; i++) {
    std::snprintf(line, sizeof line, "O e%d\n", i);
    text += line;
    if (i % 4 == 3) {
      std::snprintf(line, sizeof line, "P e%d\n", i - 1);
      text += line;
    }
    std::snprintf(line, sizeof line, "R 1\nK 0 1\nS 1\nK 0 1\nZ 1\nK 0 %d\n", i % 50);
    text += line;
    std::snprintf(line, sizeof line, "X 3\nK 0 %d\nK 200 %d\nK 400 %d\nY 2\nK 0 %d\nK 400 %d\nB 2\nK 0 1\nK 400 0.5\n",
                  i % 1024, (i * 7) % 1024, i % 1024, (i * 3) % 768, (i * 5) % 768);
    text += line;
    if (i % 5 == 0) text += "D 1 2 10 1 1.5 5 5 1 1 3 20 10 1 1 0.5 20 1\n";
  }
  return text;
}

inline std::string busyScriptText(int tasks) {
  std::string text;
  char lines[200];
  for (int i = 0; i < tasks; i++) {
    std::snprintf(lines, sizeof lines, "task task%d $e%d {\n  add $n%d 1\n  if $n%d > 99 {\n    set $n%d 0\n  }\n}\n",
                  i, i * 5, i, i, i);
    text += lines;
  }
  return text;
}

class BusySceneFolder {
 public:
  explicit BusySceneFolder(const char* folderName) : folder(std::filesystem::temp_directory_path() / folderName) {
    std::filesystem::create_directories(folder);
    setDataPath(folder.string().c_str());
    initDirectArchive();
    HoStringTable::setActive(&names);
    names.registerNames();
    registerMainCommandTable();
    screenWidth = 1024;
    screenHeight = 768;
    buildSineTables();
    seedRandom(1);
  }
  ~BusySceneFolder() {
    shutdownArchives();
    HoStringTable::setActive(nullptr);
    std::filesystem::remove_all(folder);
  }
  BusySceneFolder(const BusySceneFolder&) = delete;
  BusySceneFolder& operator=(const BusySceneFolder&) = delete;

  // scenes/<name>/<name>.scene and .script: a busy scene of `elements` elements and its tasks.
  void write(const char* name, int elements) {
    const std::filesystem::path sceneFolder = folder / "scenes" / name;
    std::filesystem::create_directories(sceneFolder);
    std::ofstream(sceneFolder / (std::string(name) + ".scene")) << busySceneText(elements);
    std::ofstream(sceneFolder / (std::string(name) + ".script")) << busyScriptText(elements / 5);
  }

 private:
  std::filesystem::path folder;
  HoStringTable names;
};
