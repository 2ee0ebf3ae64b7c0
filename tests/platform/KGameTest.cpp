/*
 * Drives a minimal game subclass through the base game's tick counting, its registration as the
 * global game, the built-in string table, the random generator, state folder creation and the
 * fatal file error. Logic time runs in 10 ms ticks: advanceLogicTicks takes the frame time off
 * tickAccumulator, adds one tick per 10 ms owed and clamps the debt at 200 ms. countLogicTicks
 * feeds it the window's average frame time, and does nothing without a window. Earlier tests leave
 * lines in the shared log buffer, so the tests that read it clear it first.
 */
#include "platform/KGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"
#include "support/FreshProcess.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace {

// Only the names matter here. company and safeName are fields so the state path tests can change
// them, and the pointers handed out stay valid while those strings are unchanged.
class TestGame : public KGame {
 public:
  std::string company = "Varno";
  std::string safeName = "TestGame";
  const char* getGameName() override { return "Test Game"; }
  const char* getSafeGameName() override { return safeName.c_str(); }
  const char* getCompanyName() override { return company.c_str(); }
  const char* getGameVersion() override { return "1.0"; }
  void run() override {}
};

// The vector starts zeroed, so when the copied text is shorter than the buffer the string ends
// where that text does.
std::string logText() {
  std::vector<char> text(16384);
  logBufferText(text.data(), (int)text.size());
  return text.data();
}

}  // namespace

// Traced: start 0 with frame 25 gives -25, and two ticks of 10 bring it to -5, which is short of
// another tick. Then -5 - 25 = -30 gives three ticks and 0. A tick is taken once the balance
// reaches -10, as -9.5 - 0.5 = -10 shows.
TEST(KGameTicks, FrameTimesBecomeWholeTicks) {
  struct Case {
    double start, frame;
    int ticks;
    double after;
  } cases[] = {
      {0, 0, 0, 0},          // the first frame
      {0, 25, 2, -5},
      {-5, 25, 3, 0},
      {0, 5000, 20, 0},      // clamped at -200 ms: at most 20 ticks
      {-7, 200, 20, 0},
      {0, 9.5, 0, -9.5},     // the fraction stays in the accumulator
      {-9.5, 0.5, 1, 0},
      {5, 3, 0, 2},          // ahead of real time: no tick
  };
  for (const Case& c : cases) {
    // A new game for each case, so logicTicks holds only this frame's ticks.
    TestGame game;
    game.tickAccumulator = c.start;
    game.advanceLogicTicks(c.frame);
    EXPECT_EQ(game.logicTicks, c.ticks) << c.start << " " << c.frame;
    EXPECT_DOUBLE_EQ(game.tickAccumulator, c.after) << c.start << " " << c.frame;
    // The frame time is stored as given, even when the tick count was clamped.
    EXPECT_DOUBLE_EQ(game.lastFrameTime, c.frame);
  }
}

TEST(KGameTicks, SteadyFrameTimeOf25MillisecondsAlternates) {
  TestGame game;
  std::vector<int> ticks;
  std::vector<double> balance;
  for (int frame = 0; frame < 6; frame++) {
    game.advanceLogicTicks(25);
    ticks.push_back(game.logicTicks);
    balance.push_back(game.tickAccumulator);
  }
  // 25 ms is 2.5 ticks, so the half tick carries over: frames alternate between 2 and 3 ticks, and
  // the balance between -5 and 0.
  EXPECT_EQ(ticks, (std::vector<int>{2, 3, 2, 3, 2, 3}));
  EXPECT_EQ(balance, (std::vector<double>{-5, 0, -5, 0, -5, 0}));
}

TEST(KGameTicks, NothingHappensWithoutAWindow) {
  TestGame game;
  game.logicTicks = 7;
  game.tickAccumulator = -3;
  // With no window there is no frame time, so the count and the balance stay as they were set.
  game.countLogicTicks();
  EXPECT_EQ(game.logicTicks, 7);
  EXPECT_EQ(game.tickAccumulator, -3);
}

TEST(KGameTicks, CountsFromTheWindowsAverageFrameTime) {
  // The offscreen video driver lets the window open without a display.
  ScopedEnv video("SDL_VIDEODRIVER", "offscreen");
  TestGame game;
  KWindowD3D9* window = new KWindowD3D9();
  game.window = window;  // the game owns it from here
  ASSERT_TRUE(window->openGameWindow(320, 240, -1, true, "ticks", 0));
  double frame = window->averageFrameTime();
  ASSERT_GT(frame, 0);
  game.countLogicTicks();
  EXPECT_DOUBLE_EQ(game.lastFrameTime, frame);
  // From a zero balance, the ticks are the frame time over 10, truncated, and the balance keeps
  // the remainder as a negative number.
  EXPECT_EQ(game.logicTicks, (int)(frame * 0.1));
  EXPECT_DOUBLE_EQ(game.tickAccumulator, -frame + game.logicTicks * 10);
  // The device is shut down before the game, which holds the window, goes out of scope.
  window->shutdownDevice();
}

TEST(KGameBase, RegistersItselfAsTheGameObject) {
  // No game exists between tests, so the global is empty here.
  EXPECT_EQ(g_game, nullptr);
  {
    TestGame game;
    EXPECT_EQ(g_game, &game);
    EXPECT_EQ(game.window, nullptr);
    EXPECT_EQ(game.statePath[0], 0);
    game.buffers[0] = malloc(16);
    game.buffers[3] = malloc(32);
    // Every slot must be null after freeBuffers, whether it held a block or not.
    game.freeBuffers();
    for (void* buffer : game.buffers) EXPECT_EQ(buffer, nullptr);
    game.buffers[1] = malloc(8);  // the destructor frees what is left
  }
  EXPECT_EQ(g_game, nullptr);
}

TEST(KGameBase, BuiltinStrings) {
  TestGame game;
  struct Row {
    const char *id, *text;
  } rows[] = {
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
  // Each ID maps to its exact text, format placeholders included.
  for (const Row& row : rows) EXPECT_STREQ(game.getBuiltinString(row.id), row.text) << row.id;

  clearLogBuffer();
  // Lookup is exact: a lowercase ID and a prefix one letter short both return null, and each miss
  // writes its own log line.
  EXPECT_EQ(game.getBuiltinString("builtin_report_quit"), nullptr);
  EXPECT_EQ(game.getBuiltinString("BUILTIN_REPORT_QUI"), nullptr);
  std::string text = logText();
  EXPECT_NE(text.find("Game: unknown built-in string ID 'builtin_report_quit'\n"), std::string::npos);
  EXPECT_NE(text.find("Game: unknown built-in string ID 'BUILTIN_REPORT_QUI'\n"), std::string::npos);
}

TEST(KGameRandom, MatchesTheReferenceTwister) {
  // 5489 is the standard default seed of MT19937, and 3499211612 is its first output.
  seedRandom(5489);
  EXPECT_EQ((uint32_t)randomNumber(), 3499211612u);
  // Across several regenerations of the 624 words, against the standard library's MT19937.
  for (uint32_t seed : {5489u, 1u, 0xDEADBEEFu}) {
    seedRandom(seed);
    std::mt19937 reference(seed);
    // 2000 draws run past three full uses of the 624-word state, so the regeneration step is
    // checked as well as the output step.
    for (int i = 0; i < 2000; i++) ASSERT_EQ((uint32_t)randomNumber(), reference()) << seed << " " << i;
  }
}

TEST(KGameRandom, SeedsItselfOnFirstUse) {
  // Unseeded, the generator draws from a clock-seeded state: successive numbers differ.
  int first = randomNumber(), second = randomNumber(), third = randomNumber();
  // Three equal numbers in a row would mean the state never moved. Two may still match by chance.
  EXPECT_FALSE(first == second && second == third);
  // Seeding afterwards replaces the clock-seeded state entirely.
  seedRandom(5489);
  EXPECT_EQ((uint32_t)randomNumber(), 3499211612u);
}

TEST(KGameStatePath, BuildsCompanyAndGameFolders) {
  TempFolder home;
  std::string appData = home / "share";
  // The state folder is built under XDG_DATA_HOME, pointed here at a temporary folder.
  ScopedEnv dataHome("XDG_DATA_HOME", appData);
  TestGame game;
  clearLogBuffer();
  createStatePath();
  // One folder for the company, then one for the safe game name inside it.
  std::string expected = appData + "/Varno/TestGame";
  EXPECT_EQ(std::string(game.statePath), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
  EXPECT_NE(logText().find("Game: state path is " + expected + "\n"), std::string::npos);
  createStatePath();  // existing folders are fine
  EXPECT_EQ(std::string(game.statePath), expected);
}

TEST(KGameStatePath, NamesCannotLeaveTheApplicationDataFolder) {
  TempFolder home;
  std::string appData = home / "share";
  ScopedEnv dataHome("XDG_DATA_HOME", appData);
  TestGame game;
  // A whole name of '..' becomes '_', and each '/' inside a name becomes '_', so neither name can
  // climb out of the data folder.
  game.company = "..";
  game.safeName = "../../escape";
  createStatePath();
  EXPECT_EQ(std::string(game.statePath), appData + "/_/.._.._escape");
  EXPECT_TRUE(std::filesystem::is_directory(appData + "/_/.._.._escape"));
  // Nothing may appear next to share.
  EXPECT_FALSE(std::filesystem::exists(home / "escape"));
}

TEST(KGameStatePath, LongNamesAreCutAt259Characters) {
  TempFolder home;
  ScopedEnv dataHome("XDG_DATA_HOME", home / "share");
  TestGame game;
  // 300 characters take the whole path past the limit. The result keeps its first 259 characters,
  // folders included.
  game.safeName = std::string(300, 's');
  createStatePath();
  EXPECT_EQ(strlen(game.statePath), 259u);
  EXPECT_EQ(std::string(game.statePath).rfind(home / "share/Varno/sss", 0), 0u);
}

// The process ends: it runs in a fresh one, whose log goes to standard error for the expectation to read.
TEST(KGameDeathTest, FatalFileErrorShowsTheMessageAndExitsWithFailure) {
  // Exit status 1 is expected. Standard error must show the game's log line and later the system
  // message headed by the game name, with the regex letting any lines come between them.
  EXPECT_EXIT_IN_FRESH_PROCESS(1,
                               "Game: error opening file: data/missing.png\n.*"
                               "System: Test Game: Error opening file: data/missing.png\n",
                               {
                                 setenv("SDL_VIDEODRIVER", "offscreen", 1);
                                 setLogFile("/dev/stderr");
                                 TestGame game;
                                 game.fatalFileError("data/missing.png");
                               });
}
