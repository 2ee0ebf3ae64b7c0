/*
 * Exercises the platform layer through its public calls: the time-stamped log, which is kept in a
 * capped memory buffer and can also be copied to a file, echoed to standard error or passed to a
 * listener; startup logging; the millisecond clock; data path building and joining; UTF-8 and
 * UTF-16 conversion; file, folder and user-folder helpers; headless dialogs; refused shell
 * targets; single-instance detection; and the stored start-failure reason. Tests that depend on
 * state set once per process, such as the log file setting or the first platform start, run inside
 * EXPECT_IN_FRESH_PROCESS. Many tests clear the memory log first, read it back through logText and
 * parse each line with lineText.
 */
#include "platform/KSystem.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/FreshProcess.h"
#include "support/SavedDataPath.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace {

std::string logText() {
  // The memory log holds at most 8192 bytes, so 16384 leaves room for all of it. The vector starts
  // zeroed, so the copy read back as a C string ends at a zero even when fewer bytes are written.
  std::vector<char> text(16384);
  logBufferText(text.data(), (int)text.size());
  return text.data();
}

std::string fileText(const std::string& path) {
  // Reads in binary mode so line endings come back unchanged; a file that cannot be opened yields
  // an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text of a log line "hh:mm:ss: text", or false when the line has no such time prefix.
bool lineText(const std::string& line, std::string* text) {
  // A valid prefix is two digits, colon, two digits, colon, two digits, colon and a space, ten
  // characters in all, with hours up to 23, minutes up to 59 and seconds up to 60. For "07:05:09:
  // hi" the text is "hi".
  if (line.size() < 10) return false;
  for (int i : {0, 1, 3, 4, 6, 7})
    if (!isdigit((unsigned char)line[i])) return false;
  if (line[2] != ':' || line[5] != ':' || line[8] != ':' || line[9] != ' ') return false;
  if (std::stoi(line.substr(0, 2)) > 23 || std::stoi(line.substr(3, 2)) > 59 || std::stoi(line.substr(6, 2)) > 60)
    return false;
  *text = line.substr(10);
  return true;
}

}  // namespace

TEST(KSystemLog, LineCarriesTimeAndText) {
  clearLogBuffer();
  logMessage("Resource: %s %d, WARNING", "count", 42);
  std::string text = logText();
  // The ten-character time prefix, the 27 characters of "Resource: count 42, WARNING" and a
  // newline make 38 bytes.
  ASSERT_EQ(text.size(), 10u + 27u + 1u);
  std::string body;
  ASSERT_TRUE(lineText(text.substr(0, text.size() - 1), &body)) << text;
  EXPECT_EQ(body, "Resource: count 42, WARNING");
  EXPECT_EQ(text.back(), '\n');
}

TEST(KSystemLog, LongTextIsCutAt2047Characters) {
  clearLogBuffer();
  std::string longText(3000, 'x');
  // Formatted text longer than 2047 characters is cut, so 3000 'x' give 10 + 2047 + 1 = 2058 bytes
  // and the newline is still kept.
  logMessage("%s", longText.c_str());
  std::string text = logText();
  EXPECT_EQ(text.size(), 10u + 2047u + 1u);
  EXPECT_EQ(text.back(), '\n');
}

TEST(KSystemLog, MemoryLogKeepsOnly8192Bytes) {
  clearLogBuffer();
  std::string chunk(989, 'a');  // 1000-byte lines
  // Eight lines of 10 + 989 + 1 bytes fill exactly 8000 bytes.
  for (int i = 0; i < 8; i++) logMessage("%s", chunk.c_str());
  EXPECT_EQ(logBufferText(nullptr, 0), 8000);
  logMessage("%s", std::string(989, 'b').c_str());  // only 192 bytes of it fit
  EXPECT_EQ(logBufferText(nullptr, 0), 8192);
  std::string text = logText();
  // The ninth line is cut at 192 bytes: 10 for its prefix and 182 'b's, which start at offset 8010
  // and bring the log to exactly 8192.
  EXPECT_EQ(text.substr(8000 + 10, 182), std::string(182, 'b'));
  // Once the log is full a later line is not stored at all, so the size stays 8192 and "dropped"
  // is absent.
  logMessage("dropped");
  EXPECT_EQ(logBufferText(nullptr, 0), 8192);
  EXPECT_EQ(logText().find("dropped"), std::string::npos);
}

// The setting is read on the first line a process logs.
TEST(KSystemLog, SettingNamesAFileThatGetsEveryLine) {
  // HO_LOG_FILE is set inside the fresh process before its first logMessage, because the variable
  // is read on that first line. Twenty lines of about 911 bytes overflow the 8192-byte memory log,
  // yet the file still receives the last line while the memory log does not. setLogFile(nullptr)
  // detaches the file before the temporary folder goes out of scope.
  EXPECT_IN_FRESH_PROCESS({
    TempFolder folder;
    std::string path = folder / "game.log";
    setenv("HO_LOG_FILE", path.c_str(), 1);
    logMessage("first %d", 1);
    std::string written = fileText(path);  // flushed at once
    EXPECT_NE(written.find(": first 1\n"), std::string::npos);
    // Past the memory log's end the file still gets every line.
    for (int i = 0; i < 20; i++) logMessage("%s", std::string(900, 'z').c_str());
    logMessage("last line");
    written = fileText(path);
    EXPECT_NE(written.find(": last line\n"), std::string::npos);
    EXPECT_EQ(logText().find("last line"), std::string::npos);
    setLogFile(nullptr);
  });
}

TEST(KSystemLog, LinesFromSeveralThreadsNeverInterleave) {
  TempFolder folder;
  std::string path = folder / "threads.log";
  setLogFile(path.c_str());
  const int kThreads = 4, kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++)
    threads.emplace_back([t] {
      // Each thread has its own letter and body length (100, 137, 174 and 211 characters), so a
      // line that mixes two threads' output matches no expected body.
      std::string body(100 + t * 37, (char)('a' + t));
      for (int i = 0; i < kLines; i++) logMessage("T%d %s #%d", t, body.c_str(), i);
    });
  for (std::thread& thread : threads) thread.join();
  setLogFile(nullptr);

  std::istringstream in(fileText(path));
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    std::string text;
    ASSERT_TRUE(lineText(line, &text)) << line;
    ASSERT_TRUE(text.size() > 3 && text[0] == 'T' && text[2] == ' ') << line;
    // With fewer than ten threads the thread number is the single digit after 'T'.
    int t = text[1] - '0';
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    std::string expected = "T" + std::to_string(t) + " " + std::string(100 + t * 37, (char)('a' + t)) + " #";
    // rfind at position 0 is a starts-with check: the line must begin with this thread's full
    // prefix and body, followed only by decimal digits.
    ASSERT_EQ(text.rfind(expected, 0), 0u) << line;
    std::string number = text.substr(expected.size());
    ASSERT_TRUE(!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) << line;
    count++;
  }
  // 4 × 300 = 1200 complete lines show that no line was lost or merged with another.
  EXPECT_EQ(count, kThreads * kLines);
}

TEST(KSystemStartup, InitPlatformLogsSystemAndDataPathOnce) {
  // Calling initPlatform twice must log the system line once, checked by its first and last
  // positions being equal. In a fresh process the data path is the working directory, and the user
  // name is not empty.
  EXPECT_IN_FRESH_PROCESS({
    clearLogBuffer();
    initPlatform();
    initPlatform();
    std::string text = logText();
    EXPECT_NE(text.find("System: running on "), std::string::npos);
    EXPECT_NE(text.find(std::string("System: data path is ") + dataPath() + "\n"), std::string::npos);
    EXPECT_EQ(text.find("System: running on "), text.rfind("System: running on "));
    EXPECT_EQ(dataPath(), std::filesystem::current_path().string());
    EXPECT_NE(userName()[0], 0);
  });
}

TEST(KSystemClock, ElapsedMillisecondsAdvance) {
  initClock();
  int before = elapsedMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  int after = elapsedMs();
  // A 30 ms sleep must advance the clock by at least 29, allowing for millisecond rounding, and by
  // less than 5000, so a wrong unit or a jump fails.
  EXPECT_GE(after - before, 29);
  EXPECT_LT(after - before, 5000);
}

TEST(KSystemPaths, MakeDataPath) {
  SavedDataPath savedDataPath;
  TempFolder data;
  std::filesystem::create_directories(data.path() / "data");
  // Relative inputs resolve against this temporary data folder. The second folder supplies an
  // absolute path that really exists outside it.
  setDataPath(data.str().c_str());
  TempFolder elsewhere;  // an absolute path outside the data folder
  std::string absolute = elsewhere / "saves/slot1.sav";
  struct Case {
    std::string input, expected;
  } cases[] = {
      {"data/a.png", data / "data/a.png"},
      {"/data/a.png", data / "data/a.png"},  // one leading separator is data-relative
      {"\\data\\a.png", data / "data/a.png"},
      {":scenes\\room/x.scene", data / "scenes/room/x.scene"},
      {"/no_such_root_folder_ho/x.png", data / "no_such_root_folder_ho/x.png"},
      {"D:/x.png", "D:/x.png"},
      {"", data.str() + "/"},
      {absolute, absolute},
  };
  // A leading '/' or '\' and a leading ':' mark a data-relative path, and backslashes become '/'.
  // A drive-letter path is returned unchanged. An empty input gives the data folder with a
  // trailing '/'. A rooted path whose first folder does not exist on disk is also read as
  // data-relative, while the existing absolute path is kept.
  for (const Case& c : cases) EXPECT_EQ(makeDataPath(c.input.c_str()), c.expected) << c.input;

  char out[260];
  // Given a caller buffer the function writes there and returns it; without one it returns its own
  // result buffer.
  EXPECT_EQ(makeDataPath("data/b.png", out), out);
  EXPECT_EQ(std::string(out), data / "data/b.png");
  // The result buffer may be passed in again.
  EXPECT_EQ(std::string(makeDataPath(makeDataPath("c.png"))), data / "c.png");
  std::string longName(400, 'n');
  // A 400-character input is cut to 259 characters, so the result fits 260 bytes with its
  // terminator.
  EXPECT_EQ(strlen(makeDataPath(longName.c_str())), 259u);
}

TEST(KSystemPaths, JoinPathClimbsOnlyLeadingParentSteps) {
  struct Case {
    const char *relative, *base, *expected;
  } cases[] = {
      {"../common/a.png", "scenes/room1", "scenes/common/a.png"},
      {"../../a.png", "data/scenes/room1", "data/a.png"},
      {"a/../b.png", "scenes/room1", "scenes/room1/a/../b.png"},
      {"x/y.png", "scenes", "scenes/x/y.png"},
      {"../x.png", "flat", "flat/x.png"},
      {"x.png", "", "/x.png"},
  };
  // Each leading "../" drops the last folder of the base, so "scenes/room1" with "../common/a.png"
  // gives "scenes/common/a.png". A "../" in the middle is kept as written. A step past a base
  // without separators is dropped ("flat" stays), and an empty base still gets the separator.
  for (const Case& c : cases) EXPECT_STREQ(joinPath(c.relative, c.base), c.expected) << c.relative;
  // Arguments may point into the result buffer.
  const char* first = joinPath("b", "a");
  // first is "a/b" in joinPath's own buffer; climbing one step from it still gives "a/c" though
  // base and result share that buffer.
  EXPECT_STREQ(joinPath("../c", first), "a/c");
}

TEST(KSystemText, Utf8ToWide) {
  char16_t out[260];
  // Each "\n" becomes "\r\n", and the return counts bytes including the terminator: "a\r\nb" is 4
  // units plus 1, times 2 bytes, which makes 10.
  EXPECT_EQ(utf8ToWide(out, "a\nb", 260), 5 * 2);
  EXPECT_EQ(std::u16string(out), u"a\r\nb");
  // U+00E9 and U+1F600 (a surrogate pair).
  utf8ToWide(out, "\xC3\xA9\xF0\x9F\x98\x80", 260);
  // é is one UTF-16 unit, and U+1F600 becomes the surrogate pair D83D DE00.
  EXPECT_EQ(std::u16string(out), std::u16string(u"\u00E9\xD83D\xDE00"));
  std::string longName(300, 'n');
  // 300 ASCII characters into 260 units return 518 bytes, 259 units, while the string read back
  // holds 258 characters before its terminator.
  EXPECT_EQ(utf8ToWide(out, longName.c_str(), 260), 259 * 2);
  EXPECT_EQ(std::u16string(out).size(), 258u);
}

TEST(KSystemText, WideToUtf8JoinsSurrogates) {
  char out[64];
  // The count includes the terminator: 2 bytes for é, 4 for the joined pair, 1 for '!' and 1 for
  // the zero make 8.
  EXPECT_EQ(wideToUtf8(out, u"\u00E9\xD83D\xDE00!", 64), 2 + 4 + 1 + 1);
  EXPECT_STREQ(out, "\xC3\xA9\xF0\x9F\x98\x80!");
  // A sequence that does not fit is not split.
  EXPECT_EQ(wideToUtf8(out, u"ab\u00E9", 5), 3);
  // In a 5-byte buffer only "ab" and its terminator are written, 3 bytes, and é is left out whole.
  EXPECT_STREQ(out, "ab");
}

TEST(KSystemFiles, OpenExistsAndList) {
  TempFolder folder;
  std::string file = folder / "sub\\note.txt";  // '\' separators are accepted
  std::filesystem::create_directories(folder.path() / "sub");
  // The path built above uses a '\' separator; "wt" opens the file for text writing.
  FILE* f = openFileUtf8(file.c_str(), "wt");
  ASSERT_NE(f, nullptr);
  fputs("hello\n", f);
  fclose(f);
  // The same file is found through both separator styles. A missing file gives false, and opening
  // a missing file for reading gives null.
  EXPECT_TRUE(pathExists((folder / "sub/note.txt").c_str()));
  EXPECT_TRUE(pathExists(file.c_str()));
  EXPECT_FALSE(pathExists((folder / "sub/none.txt").c_str()));
  EXPECT_EQ(openFileUtf8((folder / "missing.txt").c_str(), "rb"), nullptr);

  std::set<std::pair<std::string, bool>> seen;
  // The user pointer carries the set, and each entry is recorded with whether it is a folder.
  // Returning true keeps the listing going.
  auto collect = [](const char* name, bool isFolder, void* user) {
    static_cast<std::set<std::pair<std::string, bool>>*>(user)->insert({name, isFolder});
    return true;
  };
  listFolder(collect, (folder / "sub").c_str(), &seen);
  // a.txt is created after "sub" was listed, so it shows up only in the root listing.
  std::ofstream((folder / "a.txt").c_str()) << "x";
  listFolder(collect, folder.str().c_str(), &seen);
  std::set<std::pair<std::string, bool>> expected = {
      {".", true}, {"..", true}, {"note.txt", false}, {"sub", true}, {"a.txt", false}};
  EXPECT_EQ(seen, expected);

  int calls = 0;
  // The callback counts its calls and returns false on the second, so the listing ends after two
  // entries.
  listFolder([](const char*, bool, void* user) { return ++*static_cast<int*>(user) < 2; }, folder.str().c_str(),
             &calls);
  EXPECT_EQ(calls, 2);  // stops when the callback says so
  calls = 0;
  auto count = [](const char*, bool, void* user) { return ++*static_cast<int*>(user) > 0; };
  // A missing folder, a null folder and a null callback each produce no callback, leaving the
  // count at 0.
  listFolder(count, (folder / "none").c_str(), &calls);
  listFolder(count, nullptr, &calls);
  listFolder(nullptr, folder.str().c_str(), &calls);
  EXPECT_EQ(calls, 0);
}

TEST(KSystemFolders, AppDataFolderFollowsTheSetting) {
  TempFolder home;
  std::string appData = home / "xdg/data";
  // An absolute XDG_DATA_HOME is returned as is, and the folder is created when missing.
  ScopedEnv dataHome("XDG_DATA_HOME", appData);
  EXPECT_EQ(std::string(appDataFolder()), appData);
  EXPECT_TRUE(std::filesystem::is_directory(appData));  // created when missing

  ScopedEnv homeFolder("HOME", home.str());
  dataHome.set("relative/path");  // not absolute: ignored
  EXPECT_EQ(std::string(appDataFolder()), home / ".local/share");
  // Unsetting the variable gives the same fallback under HOME.
  dataHome.set(nullptr);
  EXPECT_EQ(std::string(appDataFolder()), home / ".local/share");

  // With XDG_DOCUMENTS_DIR unset the documents folder is HOME/Documents; once set, its value is
  // used.
  ScopedEnv documents("XDG_DOCUMENTS_DIR", nullptr);
  EXPECT_EQ(std::string(documentsFolder()), home / "Documents");
  documents.set(home / "Docs");
  EXPECT_EQ(std::string(documentsFolder()), home / "Docs");
}

TEST(KSystemDialogs, HeadlessBoxesLogAndReturnAtOnce) {
  // With the offscreen video driver no box is shown, so each call logs "System: <title>:
  // <message>" and returns at once.
  ScopedEnv video("SDL_VIDEODRIVER", "offscreen");
  clearLogBuffer();
  showWarningBox("Sound", "Sound card is disabled or not available");
  // The message goes into the buffer that errorDialogMessage returns, here bounded to 1024 bytes,
  // and showErrorDialog logs it after the title.
  snprintf(errorDialogMessage(), 1024, "Error opening file: %s", "data/x.png");
  EXPECT_EQ(showErrorDialog("Game", "Quit"), 0);
  errorDialogMessage()[0] = 0;
  EXPECT_EQ(showErrorDialog("Game", "Quit"), 0);  // an empty message still closes with 0
  std::string text = logText();
  EXPECT_NE(text.find("System: Sound: Sound card is disabled or not available\n"), std::string::npos);
  EXPECT_NE(text.find("System: Game: Error opening file: data/x.png\n"), std::string::npos);
}

TEST(KSystemShell, RefusedTargetsAreLoggedNotOpened) {
  clearLogBuffer();
  // Neither an ftp address nor a command line with '&' is opened. Each is logged as refused with a
  // WARNING tag.
  shellOpen("ftp://example.org/file");
  shellOpen("calc.exe & del *");
  std::string text = logText();
  EXPECT_NE(text.find("System: refused to open 'ftp://example.org/file', WARNING"), std::string::npos);
  EXPECT_NE(text.find("System: refused to open 'calc.exe & del *', WARNING"), std::string::npos);
}

TEST(KSystemInstance, FirstInstanceFormsTheClassNameAndRuns) {
  // A random suffix keeps the name from matching an instance from another run. Before any check
  // the class name is null. The first activateRunningInstance returns false, because no other
  // process holds the name, and forms the class name "__kwin_wclass_" + name + "__".
  EXPECT_IN_FRESH_PROCESS({
    EXPECT_EQ(instanceClassName(), nullptr);
    std::string name = "HoTestGame" + std::to_string(std::random_device{}());
    EXPECT_FALSE(activateRunningInstance(name.c_str()));
    EXPECT_EQ(std::string(instanceClassName()), "__kwin_wclass_" + name + "__");
  });
}

TEST(KSystemInstanceDeathTest, ASecondProcessFindsTheRunningInstance) {
  // The child process runs this test again from the start, with the same token in its environment.
  const char* inherited = getenv("INSTANCE_TEST_TOKEN");
  // The first run draws a random token, and the child inherits it, so both processes build the
  // same instance name.
  ScopedEnv token("INSTANCE_TEST_TOKEN", inherited ? inherited : std::to_string(std::random_device{}()));
  std::string name = std::string("HoTestGame") + getenv("INSTANCE_TEST_TOKEN");
  bool another = activateRunningInstance(name.c_str());
  // The child reaches this line with another true, because the parent already holds the name, and
  // exits with 3, which the parent expects. In the parent, the first claim on the name gives
  // false.
  EXPECT_EXIT_IN_FRESH_PROCESS(3, "", exit(another ? 3 : 0));
  EXPECT_FALSE(another);
}

// The echo reads the level each call states, never the words: an error worded as information is echoed, a
// text that looks like an error but is logged as information is not.
TEST(KSystemLog, EchoPutsErrorsAndWarningsOnStandardErrorOnce) {
  // Standard error is captured so the echoed lines can be compared as one string; echoed lines
  // carry only the text, without the time prefix.
  testing::internal::CaptureStderr();
  setLogEcho(true);
  logError("picture %s cannot be read", "a.png");
  logMessage("ERROR: information worded like an error");
  logError("picture %s cannot be read", "a.png");  // the same line again is not repeated
  logWarning("second");
  logAt(LogLevel::Error, "picture %s cannot be read", "a.png");  // after another line it is
  logAt(LogLevel::Information, "Warning: not a problem");
  setLogEcho(false);
  logError("not echoed");
  // Expected are the first error, the warning, and the error again once another line came between.
  // The information lines and the immediate repeat are absent.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "picture a.png cannot be read\nsecond\npicture a.png cannot be read\n");
}

// The listener hears each line's level and text without the time; the log's line keeps its form.
TEST(KSystemLog, ListenerHearsEachLineWithItsLevel) {
  // Heard gathers each callback's level and text through the user pointer.
  struct Heard {
    std::vector<std::pair<LogLevel, std::string>> lines;
  } heard;
  clearLogBuffer();
  setLogListener(
      [](LogLevel level, const char* text, void* user) {
        static_cast<Heard*>(user)->lines.emplace_back(level, text);
      },
      &heard);
  logError("ERROR: no scene file %s", "room.scene");
  logWarning("Warning: track of %d keys", 4);
  logMessage("System: running");
  // Clearing the listener with nulls stops further calls, so "not heard" is never recorded.
  setLogListener(nullptr, nullptr);
  logError("not heard");
  ASSERT_EQ(heard.lines.size(), 3u);
  EXPECT_EQ(heard.lines[0], std::make_pair(LogLevel::Error, std::string("ERROR: no scene file room.scene")));
  EXPECT_EQ(heard.lines[1], std::make_pair(LogLevel::Warning, std::string("Warning: track of 4 keys")));
  EXPECT_EQ(heard.lines[2], std::make_pair(LogLevel::Information, std::string("System: running")));
  std::string body;
  const std::string text = logText();
  // The memory log's first line keeps its time prefix, though the listener got the bare text.
  ASSERT_TRUE(lineText(text.substr(0, text.find('\n')), &body)) << text;
  EXPECT_EQ(body, "ERROR: no scene file room.scene");
}

// Without HO_LOG_FILE the game names a file of its state folder; it starts with what was logged before.
TEST(KSystemLog, DefaultFileStartsWithTheLinesSoFar) {
  // The line logged before any file exists is written into the default file when it is set, and
  // the older run's content is gone. A second setDefaultLogFile is ignored once a file is in use,
  // so other.txt is never created.
  EXPECT_IN_FRESH_PROCESS({
    TempFolder folder;
    unsetenv("HO_LOG_FILE");
    logMessage("before the file");
    const std::string path = folder / "log.txt";
    std::ofstream(path) << "an older run\n";
    setDefaultLogFile(path.c_str());
    logMessage("after the file");
    const std::string other = folder / "other.txt";
    setDefaultLogFile(other.c_str());  // a file is set: nothing changes
    logMessage("still there");
    const std::string written = fileText(path);
    EXPECT_EQ(written.find("an older run"), std::string::npos);  // written afresh
    EXPECT_NE(written.find(": before the file\n"), std::string::npos);
    EXPECT_NE(written.find(": after the file\n"), std::string::npos);
    EXPECT_NE(written.find(": still there\n"), std::string::npos);
    EXPECT_FALSE(std::ifstream(other).good());
    setLogFile(nullptr);
  });
}

TEST(KSystemLog, DefaultFileGivesWayToTheSetting) {
  // With HO_LOG_FILE set, the first line goes to that file and the default file is never created.
  EXPECT_IN_FRESH_PROCESS({
    TempFolder folder;
    const std::string setting = folder / "setting.log", fallback = folder / "log.txt";
    setenv("HO_LOG_FILE", setting.c_str(), 1);
    setDefaultLogFile(fallback.c_str());
    logMessage("one line");
    EXPECT_NE(fileText(setting).find(": one line\n"), std::string::npos);
    EXPECT_FALSE(std::ifstream(fallback).good());
    setLogFile(nullptr);
  });
}

TEST(KSystemStartup, AStartThatCannotPlayKeepsItsReasonAndLogsIt) {
  ScopedEnv video("SDL_VIDEODRIVER", "offscreen");  // no box: its text is only logged
  clearLogBuffer();
  // Starting from no stored reason, startFailure is null.
  clearStartFailure();
  EXPECT_EQ(startFailure(), nullptr);
  // reportStartFailure keeps the reason for startFailure and logs it after "Loading error: ".
  reportStartFailure("the start scene \"rooom\" is not in the scene list data/main/scenes.cfg");
  ASSERT_NE(startFailure(), nullptr);
  EXPECT_STREQ(startFailure(), "the start scene \"rooom\" is not in the scene list data/main/scenes.cfg");
  EXPECT_NE(logText().find(": Loading error: the start scene \"rooom\" is not in the scene list"), std::string::npos);
  // clearStartFailure returns startFailure to null.
  clearStartFailure();
  EXPECT_EQ(startFailure(), nullptr);
}
