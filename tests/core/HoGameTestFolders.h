// Shared by the game-object tests: file helpers and a fixture with a data folder and an application-data
// folder of its own, the host's automation settings and test display restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/HoSplashSequence.h"
#include "host/window/HostWindow.h"
#include "platform/KSystem.h"
#include "support/SavedDataPath.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

// The parent folders are created first, so callers can write nested paths such as data/game.xml.
// Binary mode keeps "\n" unchanged.
inline void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Game is the root that the description reader accepts; any other root is reported as invalid.
inline std::string gameXml(const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<Game>" + body + "</Game>\n";
}

class GameFolders : public ::testing::Test {
 protected:
  // The data path, the automation settings and the splash index are all shared by the process, so
  // each test resets them before it starts.
  void SetUp() override {
    std::filesystem::create_directories(temp / "data");
    setDataPath((temp / "data").c_str());
    hostSetAutomation(HostAutomation());
    HoSplashSequence::rewind();
  }
  void TearDown() override {
    hostSetTestDisplay(nullptr);
    hostSetAutomation(HostAutomation());
  }
  void writeGameXml(const std::string& text) { writeFile(temp / "data/game.xml", text); }
  // This builds the same path the game derives from XDG_DATA_HOME, which is set below.
  std::string statePath(const char* safeName) { return temp / ("share/Varno/" + std::string(safeName)); }

  TempFolder temp;
  SavedDataPath savedDataPath;
  // Offscreen video and dummy audio let a window and sound open without a display or a sound
  // device.
  ScopedEnv video{"SDL_VIDEODRIVER", "offscreen", false};
  ScopedEnv audio{"SDL_AUDIODRIVER", "dummy", false};
  ScopedEnv dataHome{"XDG_DATA_HOME", temp / "share"};
};
