#include "HotoolGame.h"

#include <filesystem>

#include "app/HoProgram.h"
#include "core/HoAngleTables.h"
#include "platform/KMessageBoxes.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

bool enterGameFolder(const std::string& folder, std::string* reason) {
  std::error_code code;
  const std::filesystem::path path = std::filesystem::absolute(folder, code);
  if (code || !std::filesystem::is_directory(path, code)) {
    *reason = "cannot read " + folder;
    return false;
  }
  // The game's folder is the current folder of the game: the same here, so that every path reads as there.
  std::filesystem::current_path(path, code);
  if (code) {
    *reason = "cannot enter " + folder;
    return false;
  }
  setDataPath(path.string().c_str());
  initDirectArchive();
  setMessageBoxesOff(true);
  return true;
}

void prepareHeadlessGame() {
  installProgramServices();
  buildSineTables();
  g_rendererType = 2;  // no graphics are made: pictures are not decoded
}
