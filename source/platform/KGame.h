// Base of the one game object of a run: the window, the per-user state folder, the built-in texts,
// the fatal-file-error exit and the counting of 10 ms logic ticks. Also the program-wide
// Mersenne Twister random generator.
#pragma once

#include <cstdint>

class KWindow;

class KGame {
 public:
  KGame();
  virtual ~KGame();
  KGame(const KGame&) = delete;
  KGame& operator=(const KGame&) = delete;

  virtual const char* getGameName() = 0;
  // Name of the game's own state folder.
  virtual const char* getSafeGameName() = 0;
  // Name of the state folder above the game's.
  virtual const char* getCompanyName() = 0;
  virtual const char* getGameVersion() = 0;
  // The whole main loop.
  virtual void run() = 0;
  // The text of a built-in string ID (case-sensitive), or null with a log line.
  virtual const char* getBuiltinString(const char* id);
  virtual void emptyHook();
  // Reports a file that cannot be opened, then ends the process with exit code 1.
  [[noreturn]] virtual void fatalFileError(const char* path);

  // Frees the four optional buffers.
  void freeBuffers();
  // Once per frame: pumps the window's messages and turns its average frame time into logicTicks.
  // Nothing without a window.
  void countLogicTicks();
  // The tick arithmetic of countLogicTicks for one frame time in milliseconds.
  void advanceLogicTicks(double frameTime);

  KWindow* window = nullptr;  // owned
  char statePath[260] = {};   // the state folder, '/' separators
  double tickAccumulator = 0;
  double lastFrameTime = 0;
  int32_t logicTicks = 0;
  void* buffers[4] = {};
};

// The game object of the run, or null.
extern KGame* g_game;

// Builds and creates the state folder of the global game object: the application-data folder, then the
// company name, then the safe game name; stores it in statePath.
void createStatePath();

// The program-wide MT19937 generator.
void seedRandom(uint32_t seed);
// The next tempered 32-bit word; seeds from elapsedMs on first use when nothing seeded it.
int randomNumber();
