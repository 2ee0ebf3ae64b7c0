// Program entry: builds the game object and hands it the whole run. The command line is not read.
#include "app/HoProgram.h"
#include "core/HoGame.h"
#include "host/system/HostRandom.h"
#include "host/system/HostSignals.h"
#include "platform/KGame.h"
#include "platform/KSystem.h"

#include <cstdio>

namespace {

int startGame() {
  // SIGTERM and SIGINT close the game the normal way, or end it at once when it does not answer.
  hostHandleTerminationSignals();
  // One seed for both generators, so that HO_RANDOM_SEED repeats every draw of the run.
  const uint32_t seed = hostRandomSeed();
  runtimeSeedRand(seed);
  seedRandom(seed);
  // Problems in the log reach the terminal too.
  setLogEcho(true);
  installProgramServices();
  HoGame* game = new HoGame();
  createStatePath();
  // Without HO_LOG_FILE the log goes to "log.txt" in the state folder.
  char logPath[300];
  snprintf(logPath, sizeof logPath, "%s/log.txt", game->statePath);
  setDefaultLogFile(logPath);
  game->run();
  bool failed = game->openFailed || startFailure() != nullptr;
  delete game;
  // A game whose window could not be opened, or whose contents cannot play, ends with a failure status.
  return failed ? 1 : 0;
}

}  // namespace

int main() { return startGame(); }
