// The game description, game.xml.
#include "FuzzData.h"
#include "core/HoGame.h"

// Made once per process; each input rewrites game.xml, then reads it into a fresh info.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  static HoGame* game = new HoGame();
  folder.write("game.xml", data, size);
  HoGameInfo info;
  game->readGameInfo(&info);
  return 0;
}
