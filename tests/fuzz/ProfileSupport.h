// The state folder of the profile and save harnesses: a game whose state folder lies in the harness's data
// folder, emptied before each input. Header only: one harness runs in a process.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "FuzzScript.h"
#include "core/HoGame.h"

namespace fuzz {

// The state folder, empty; the game made once.
inline std::string freshStateFolder() {
  DataFolder& folder = scriptData();
  static HoGame* game = [&] {
    HoGame* made = new HoGame();
    std::snprintf(made->statePath, sizeof made->statePath, "%s", folder.absolute("state").c_str());
    return made;
  }();
  std::error_code ignored;
  std::filesystem::remove_all(game->statePath, ignored);
  std::filesystem::create_directories(game->statePath);
  return game->statePath;
}

}  // namespace fuzz
