// Program entry: builds the game object and hands it the whole run. The command line is not read.
#include "app/HoProgram.h"
#include "core/HoGame.h"
#include "host/system/HostRandom.h"
#include "platform/KGame.h"

namespace {

int startGame() {
  // One seed for both generators, so that HO_RANDOM_SEED repeats every draw of the run.
  const uint32_t seed = hostRandomSeed();
  runtimeSeedRand(seed);
  seedRandom(seed);
  installProgramServices();
  HoGame* game = new HoGame();
  createStatePath();
  game->run();
  bool failed = game->openFailed;
  delete game;
  // A game whose window could not be opened ends with a failure status.
  return failed ? 1 : 0;
}

}  // namespace

int main() { return startGame(); }
