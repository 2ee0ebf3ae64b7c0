/*
 * Holds the game singleton and the services around it. It covers built-in format strings, the
 * per-game state folder under the application-data folder, logic-tick accounting in 10 ms steps,
 * and a shared MT19937 generator. g_game points at the most recently constructed KGame, and
 * createStatePath reads its company and game names. Random numbers are drawn under a mutex, and
 * the generator seeds itself from the elapsed milliseconds the first time randomNumber is called,
 * unless seedRandom came first.
 */
#include "platform/KGame.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/system/HostSystem.h"
#include "platform/KSystem.h"
#include "platform/KWindow.h"

KGame* g_game = nullptr;

namespace {

struct BuiltinString {
  const char* id;
  const char* text;
};

// Format strings looked up by ID. Their placeholders must match the arguments their callers pass.
const BuiltinString kBuiltinStrings[] = {
    {"BUILTIN_ERR_FILE", "Error opening file: %s"},
    {"BUILTIN_REPORT_CAPTION", "Crash report"},
    {"BUILTIN_ASSERTION", "Assertion failed at %s:%d"},
    {"BUILTIN_CRASH", "Exception 0x%08x (%s)"},
    {"BUILTIN_CRASH_PARAM", "Exception data: 0x%08x"},
    {"BUILTIN_REPORT_BODY", "OS: %s\nRenderer: %s\n\nStack trace:"},
    {"BUILTIN_REPORT_SEND", "Report to developer"},
    {"BUILTIN_REPORT_QUIT", "Quit"},
    {"BUILTIN_REPORT_EMAIL_SUBJECT", "%s crash report"},
};

constexpr int kStatePathSize = (int)sizeof(KGame::statePath);

// Appends `text` to the state path, bounded to the buffer.
void appendToStatePath(char* path, const char* text) {
  // snprintf bounds the write to the space left, so a full path silently drops the rest of the
  // text.
  size_t length = strlen(path);
  snprintf(path + length, kStatePathSize - length, "%s", text);
}

// A folder name from the game's description: separators and the names "." and ".." could
// leave the application-data folder, so they become '_'.
void appendFolderName(char* path, const char* name) {
  // A name longer than the buffer is cut short before sanitising. An empty or missing name becomes
  // "_" as well.
  char safe[kStatePathSize];
  snprintf(safe, sizeof safe, "%s", name ? name : "");
  for (char* c = safe; *c; c++)
    if (*c == '/' || *c == '\\') *c = '_';
  if (strcmp(safe, ".") == 0 || strcmp(safe, "..") == 0 || !safe[0]) snprintf(safe, sizeof safe, "_");
  appendToStatePath(path, safe);
}

// MT19937.
constexpr int kStateWords = 624;
constexpr int kShift = 397;

struct Twister {
  std::mutex lock;  // the loading thread draws numbers too
  uint32_t state[kStateWords];
  // Starts past the end, and seed sets it to 624, so the first draw after seeding regenerates the
  // whole state.
  int position = kStateWords + 1;
  bool seeded = false;

  void seed(uint32_t value) {
    state[0] = value;
    // Fills the state from the seed, each word derived from the one before it and its index.
    for (int i = 1; i < kStateWords; i++)
      state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + (uint32_t)i;
    position = kStateWords;
    seeded = true;
  }

  void regenerate() {
    for (int i = 0; i < kStateWords; i++) {
      // Combines the top bit of word i with the low 31 bits of the next word, wrapping around at
      // the end of the state.
      uint32_t y = (state[i] & 0x80000000u) | (state[(i + 1) % kStateWords] & 0x7FFFFFFFu);
      uint32_t next = state[(i + kShift) % kStateWords] ^ (y >> 1);
      if (y & 1) next ^= 0x9908B0DFu;
      state[i] = next;
    }
    position = 0;
  }

  uint32_t next() {
    if (position >= kStateWords) regenerate();
    uint32_t y = state[position++];
    // Tempering scrambles the state word before it is returned. The state itself is left
    // unchanged.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
  }
};

Twister& twister() {
  // Built on the first call, so it exists before any use from either thread.
  static Twister generator;
  return generator;
}

}  // namespace

// The last KGame constructed becomes g_game. The destructor only clears it while it still points
// here.
KGame::KGame() { g_game = this; }

KGame::~KGame() {
  // The window goes before the buffers are freed.
  delete window;
  window = nullptr;
  freeBuffers();
  if (g_game == this) g_game = nullptr;
}

// A null ID matches no row: it is logged as an empty ID and yields nullptr.
const char* KGame::getBuiltinString(const char* id) {
  for (const BuiltinString& row : kBuiltinStrings)
    if (id && strcmp(row.id, id) == 0) return row.text;
  logWarning("Game: unknown built-in string ID '%s'", id ? id : "");
  return nullptr;
}

void KGame::emptyHook() {}

void KGame::fatalFileError(const char* path) {
  char* message = errorDialogMessage();
  // Writes at most 1024 bytes into the dialog's message buffer and terminates at index 1023. The
  // program then exits with status 1, so this never returns.
  snprintf(message, 1024, getBuiltinString("BUILTIN_ERR_FILE"), path ? path : "");
  message[1023] = 0;
  logError("Game: error opening file: %s", path ? path : "");
  showErrorDialog(getGameName(), getBuiltinString("BUILTIN_REPORT_QUIT"));
  exit(1);
}

void KGame::freeBuffers() {
  for (void*& buffer : buffers) {
    free(buffer);
    buffer = nullptr;
  }
}

void KGame::countLogicTicks() {
  if (!window) return;
  window->pumpMessages();
  advanceLogicTicks(window->averageFrameTime());
}

// The accumulator counts milliseconds, and each logic tick is worth 10. Starting at 0, a 25 ms
// frame gives -25, so 2 ticks and -5 left over. The next 25 ms frame reaches -30 and gives 3
// ticks. The -200 floor caps a frame at 20 ticks.
void KGame::advanceLogicTicks(double frameTime) {
  lastFrameTime = frameTime;
  tickAccumulator -= frameTime;
  if (tickAccumulator < -200) tickAccumulator = -200;
  if (tickAccumulator < 0) {
    logicTicks = (int32_t)(-tickAccumulator * 0.1);
    tickAccumulator += logicTicks * 10;
  } else {
    logicTicks = 0;
  }
}

// Builds "<app data>/<company>/<game>", creating each folder in turn. The finished path ends
// without a separator.
void createStatePath() {
  if (!g_game) return;
  char* path = g_game->statePath;
  snprintf(path, kStatePathSize, "%s/", appDataFolder());
  appendFolderName(path, g_game->getCompanyName());
  hostCreateFolder(path);
  appendToStatePath(path, "/");
  appendFolderName(path, g_game->getSafeGameName());
  hostCreateFolder(path);
  logMessage("Game: state path is %s", path);
}

void seedRandom(uint32_t seed) {
  Twister& generator = twister();
  std::lock_guard<std::mutex> guard(generator.lock);
  generator.seed(seed);
}

int randomNumber() {
  Twister& generator = twister();
  std::lock_guard<std::mutex> guard(generator.lock);
  // Without an explicit seed, the first draw seeds from the elapsed milliseconds.
  if (!generator.seeded) generator.seed((uint32_t)elapsedMs());
  return (int)generator.next();
}
