// Scenes of the sample game copied into a test's data folder, changed there, and played on their own as
// `hotool scene run` plays them: the scene of the class the program makes for its name, loaded with its
// script, set up, entered and ticked, then left. Header only.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "app/HoProgram.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"
#include "support/DataFolderTest.h"
#include "support/LogText.h"

class SampleSceneTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    strings.registerNames();
    screenWidth = 1024;
    screenHeight = 768;
    buildSineTables();
    application = std::make_unique<HoApplication>(nullptr);
    installProgramServices();
    copySample("data/templates.cfg");
  }
  void TearDown() override {
    application.reset();
    DataFolderTest::TearDown();
  }

  // Copies a file or folder of the sample game, by its path there, to the same path in the data folder.
  void copySample(const std::string& relative) {
    const std::filesystem::path target = folder.path() / relative;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy(std::filesystem::path(HO_SOURCE_DIR) / "samples/demo" / relative, target,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
  std::string readFile(const std::string& relative) {
    std::ifstream in(folder.path() / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Replaces every `from` of a copied file with `to`; false when the file does not hold `from`.
  bool edit(const std::string& relative, const std::string& from, const std::string& to) {
    std::string text = readFile(relative);
    if (text.find(from) == std::string::npos) return false;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    writeFile(relative, text);
    return true;
  }
  // Renames the element `name` of a copied scene file (its "O name" record) to something no class looks for.
  bool removeElement(const std::string& sceneFile, const std::string& name) {
    return edit(sceneFile, "O " + name + "\n", "O zz_" + name + "\n") ||
           edit(sceneFile, "O " + name + ":", "O zz_" + name + ":");
  }

  // Plays the scene `folder`/`name` for `ticks` logic ticks, `poke(scene, tick)` after each, then leaves and
  // deletes it; the log of the play. `prepare` sees the scene made, before it is loaded.
  template <class Poke>
  std::string play(const std::string& sceneFolder, const std::string& name, int ticks, Poke poke,
                   void (*prepare)(HoScene*) = nullptr) {
    clearLogBuffer();
    HoScene* scene = makeSceneOnItsOwn(sceneFolder.c_str(), name.c_str());
    if (prepare) prepare(scene);
    enterSceneOnItsOwn(scene);
    for (int tick = 0; tick < ticks; tick++) {
      tickSceneOnItsOwn(scene);
      poke(scene, tick);
    }
    scene->leaving();
    scene->leave();
    delete scene;
    return logText();
  }

  // How many lines of the log hold `part`.
  static int linesHolding(const std::string& log, const std::string& part) {
    int lines = 0;
    size_t start = 0;
    while (start < log.size()) {
      size_t end = log.find('\n', start);
      if (end == std::string::npos) end = log.size();
      if (log.substr(start, end - start).find(part) != std::string::npos) lines++;
      start = end + 1;
    }
    return lines;
  }

  std::unique_ptr<HoApplication> application;
};
