// Content and system commands run from a scene script of a loaded content: the quit and restart requests,
// content changes, generated, pushed and popped contents, the screenshot request and its file names, the
// collector's-edition copies into the documents folder, web links, and hash handles.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "commands/HoScriptCommands.h"
#include "core/HoConfiguration.h"
#include "game/HoContentTestSupport.h"
#include "script/HoScriptFunction.h"
#include "script/HoScriptSignal.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace {

// Matches the callback signature used by both the script state and the application. It appends
// each reported text to the std::vector<std::string> passed as user data, so tests can compare the
// exact report strings in the order they came.
void collect(const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); }

// Each test calls load() with a script, runs one of the room's functions by name, then checks
// application fields, files in a temporary documents folder, and the reports collected in
// `errors`.
class SystemCommands : public LoadedContentTest {
 protected:
  void SetUp() override {
    LoadedContentTest::SetUp();
    // The command table is registered before any script is loaded, so the command names the test
    // scripts use are known when they run.
    registerMainCommandTable();
    // The start-scene name comes from a static accessor, so it outlives a test. It is emptied here
    // and in TearDown so that a name written by restart cannot leak into the next test.
    HoApplication::startSceneName()[0] = 0;
  }
  void TearDown() override {
    HoApplication::startSceneName()[0] = 0;
    // A test may point pushedContent at the fixture's own content. It is reset before that content
    // is torn down so the application no longer refers to it.
    if (application) application->pushedContent = nullptr;
    LoadedContentTest::TearDown();
  }

  // A content "main" with the room (whose script is `script`) as active scene, "data/game.cfg" holding the
  // settings besides the start scene; "data/content.cfg" lists "main" and "bonus".
  void load(const std::string& script, const std::string& settings = "") {
    // The start scene is written first and the extra settings are appended after it, so a test can
    // add keys such as links.default_page to the same file.
    writeFile("data/game.cfg", "startup=room\n" + settings);
    // Two scenes are listed: room2 gives `restart room2`, the generated contents and the hash
    // test's second script a real scene name to refer to.
    writeFile("data/main/scenes.cfg", "a/b/data/scenes/room/room\na/b/data/scenes/room2/room2\n");
    writeFile("a/b/data/scenes/room/room.scene", "O lamp\n");
    writeFile("a/b/data/scenes/room2/room2.scene", "");
    writeFile("a/b/data/scenes/room/room.script", script);
    loadContent();
    // These entries make "main" and "bonus" known content names. Because currentContent is the
    // loaded content, `change_content ~main` takes the "already in" path.
    application->contents.add(new EContentInfo{HoApplication::intern("main"), HoApplication::intern("main")});
    application->contents.add(new EContentInfo{HoApplication::intern("bonus"), HoApplication::intern("bonus")});
    application->currentContent = content.get();
    room = scene("room");
    content->setMainScene(room);
    content->activeScene = room;
    // Script reports are sent to `collect`, which gathers them in `errors` for takeErrors().
    HoScriptState* state = content->getScriptState();
    state->errorCallback = collect;
    state->errorUserData = &errors;
  }
  void call(const char* function) {
    // getFunction's result is used without a check, so the named function must exist in the room's
    // script.
    room->scriptContext->getFunction(HoApplication::intern(function))->call(true, nullptr);
  }
  EValue* variable(const char* name) {
    return room->scriptContext->getVariable(HoApplication::intern(name))->value;
  }
  std::vector<std::string> takeErrors() {
    // Swapping hands back everything collected and leaves the list empty, so each check sees only
    // the reports made since the previous take.
    std::vector<std::string> taken;
    taken.swap(errors);
    return taken;
  }
  // The folder for collector's-edition extras and screenshots: the documents folder plus the
  // game's safe name followed by "CE".
  std::string ceFolder() { return documentsFolder / (std::string(game->getSafeGameName()) + "CE"); }

  TempFolder documentsFolder;
  // This is declared after documentsFolder, so the folder exists before XDG_DOCUMENTS_DIR is
  // pointed at it. The variable is restored when the fixture goes away.
  ScopedEnv documents{"XDG_DOCUMENTS_DIR", documentsFolder.str()};
  HoScene* room = nullptr;
  std::vector<std::string> errors;
};

}  // namespace

TEST_F(SystemCommands, QuitAndRestartRecordRequests) {
  load("fun leave {\n  quit\n}\nfun again_at {\n  restart room2\n}\nfun again {\n  restart 5\n}\n");
  // Prefills the start scene and the restart flag so the test can see that a plain quit clears
  // both.
  std::snprintf(HoApplication::startSceneName(), 260, "%s", "old");
  application->restart = 1;
  call("leave");
  EXPECT_EQ(application->quit, 1);
  EXPECT_EQ(application->restart, 0);
  EXPECT_STREQ(HoApplication::startSceneName(), "");

  application->quit = 0;
  call("again_at");
  EXPECT_EQ(application->quit, 1);
  EXPECT_EQ(application->restart, 1);
  EXPECT_STREQ(HoApplication::startSceneName(), "room2");
  // A parameter that is no scene restarts at the default start scene.
  call("again");
  EXPECT_EQ(application->restart, 1);
  EXPECT_STREQ(HoApplication::startSceneName(), "");
  // Resets both flags so the quit and restart requests do not outlast this test.
  application->quit = application->restart = 0;
}

TEST_F(SystemCommands, ChangingToTheContentInPlayRaisesContentLoadedAndWarns) {
  // One script holds three functions: change to the content in play, to an unknown name, and to a
  // number instead of a name.
  load("fun stay {\n  change_content ~main\n}\nfun nowhere {\n  change_content ~nowhere\n}\n"
       "fun number {\n  change_content 3\n}\n");
  call("stay");
  EXPECT_EQ(room->scriptContext->getSignal(HoApplication::intern("content_loaded"))->raised, 1);
  EXPECT_EQ(takeErrors(), std::vector<std::string>{"Error: Warning: You are changing to content you already are in."});
  // contentThread staying null shows that no content load was started for the current content.
  EXPECT_EQ(application->contentThread, nullptr) << "no reload";
  call("nowhere");
  EXPECT_EQ(takeErrors(), std::vector<std::string>{"Error: The requested content \"nowhere\" does not exist!"});
  call("number");
  // A number instead of a name reports nothing and starts nothing.
  EXPECT_TRUE(takeErrors().empty());
  EXPECT_EQ(application->contentThread, nullptr);
}

TEST_F(SystemCommands, GeneratedContentsAreMadeReplacedAndRemoved) {
  // "none" passes a list holding only a number, so it names no scene. "orphan" names a source
  // content that is not in the application's list.
  load("fun none {\n  set $numbers[0] 5\n  generate_content ~extra ~main $numbers\n}\n"
       "fun two {\n  set $list[0] ~room\n  set $list[1] 7\n  set $list[2] ~room2\n  generate_content ~extra ~main $list\n}\n"
       "fun one {\n  set $other[0] ~room2\n  generate_content ~extra ~main $other\n}\n"
       "fun orphan {\n  set $other[0] ~room2\n  generate_content ~extra ~missing $other\n}\n");
  const char* extra = HoApplication::intern("extra");
  call("none");
  EXPECT_EQ(takeErrors(), std::vector<std::string>{"Error: Minimum one scene must exist!"});
  // The failed call leaves no record behind.
  EXPECT_EQ(application->generatedContents.find(extra), nullptr);

  call("two");
  EGeneratedContentInfo* record = application->generatedContents.find(extra);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->path, HoApplication::intern("main"));
  EXPECT_EQ(record->sourceName, HoApplication::intern("main"));
  ASSERT_EQ(record->sceneNames.count, 2);  // the number is skipped
  EXPECT_EQ(record->sceneNames[0], HoApplication::intern("room"));
  EXPECT_EQ(record->sceneNames[1], HoApplication::intern("room2"));

  // Again for the same name: the scene list is replaced.
  call("one");
  ASSERT_EQ(application->generatedContents.count, 1);
  // The record pointer taken before the second call still shows the new list, so the existing
  // record was updated in place, and the count of 1 shows no second record was added.
  ASSERT_EQ(record->sceneNames.count, 1);
  EXPECT_EQ(record->sceneNames[0], HoApplication::intern("room2"));
  EXPECT_TRUE(takeErrors().empty());

  // No text for an existing name removes it.
  call("none");
  EXPECT_EQ(takeErrors(), std::vector<std::string>{"Error: Minimum one scene must exist!"});
  // The "Minimum one scene" report is given even when the record is removed.
  EXPECT_EQ(application->generatedContents.count, 0);

  call("orphan");
  EXPECT_EQ(takeErrors(), std::vector<std::string>{"Error: The requested original content \"missing\" does not exist!"});
  EXPECT_EQ(application->generatedContents.count, 0);
}

TEST_F(SystemCommands, PushingTwiceAndPoppingNothingOnlyReport) {
  // The functions cover pushing a known content, pushing a number instead of a name, and popping.
  load("fun push {\n  push_content ~bonus\n}\nfun push_nameless {\n  push_content 4\n}\n"
       "fun pop {\n  pop_content\n}\n");
  call("pop");
  EXPECT_EQ(takeErrors(), std::vector<std::string>{"Error: Pushed content is not exist!"});
  call("push_nameless");
  EXPECT_EQ(takeErrors(), std::vector<std::string>{"Error: Content name is empty"});
  EXPECT_EQ(application->pushedContent, nullptr);
  EXPECT_EQ(application->contentThread, nullptr);

  // A content is pushed already: the second push stops nothing and starts nothing.
  application->pushedContent = content.get();
  call("push");
  EXPECT_EQ(takeErrors(), std::vector<std::string>{"Error: Pushed content exist!"});
  EXPECT_EQ(application->contentThread, nullptr);
}

TEST_F(SystemCommands, ScreenshotFileNames) {
  // With the flag set the name is content_scene_number, for example main_room_1234.png. Without
  // it, the fixed prefix "screenshoot_" and the number are used.
  EXPECT_EQ(screenshotFileName("/docs/GameCE", true, "main", "room", 1234), "/docs/GameCE/main_room_1234.png");
  EXPECT_EQ(screenshotFileName("/docs/GameCE", false, "main", "room", 1234), "/docs/GameCE/screenshoot_1234.png");

  load("fun plain {\n  screenshoot\n}\nfun zero {\n  screenshoot 0\n}\nfun named {\n  screenshoot 1\n}\n");
  const std::string folder = ceFolder();
  // Both the bare command and an argument of 0 choose the plain name. The number differs on every
  // call, so only its digits are matched.
  for (const char* function : {"plain", "zero"}) {
    call(function);
    EXPECT_TRUE(std::regex_match(content->screenshotPath, std::regex(folder + "/screenshoot_[0-9]+\\.png")))
        << function << ": " << content->screenshotPath;
  }
  call("named");
  EXPECT_TRUE(std::regex_match(content->screenshotPath, std::regex(folder + "/main_room_[0-9]+\\.png")))
      << content->screenshotPath;
  // The command creates the CE folder itself.
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // Nothing is drawn here: the request stays until the next frame is drawn.
  EXPECT_FALSE(std::filesystem::exists(content->screenshotPath));

  // A scene name that could leave the folder is no file name.
  room->fullName = HoApplication::intern("../up");
  // The path is cleared first so an empty result can only mean this call refused the name.
  content->screenshotPath.clear();
  call("named");
  EXPECT_TRUE(content->screenshotPath.empty());
  room->fullName = HoApplication::intern("room");
}

TEST_F(SystemCommands, WallpaperNames) {
  // The index is written after a literal "0": 3 gives "03" and 12 gives "012". The second number
  // picks the size, for example 4 gives 1280x960, 1 gives 800x600 and 6 gives 1920x1080.
  EXPECT_EQ(wallpaperFileName("game", 3, 4), "game_wallpaper03_1280x960.jpg");
  EXPECT_EQ(wallpaperFileName("game", 12, 1), "game_wallpaper012_800x600.jpg");
  EXPECT_EQ(wallpaperFileName("game", 1, 6), "game_wallpaper01_1920x1080.jpg");
  // An index of 0, or a size code of 0 or 7, gives no name.
  EXPECT_EQ(wallpaperFileName("game", 0, 4), "");
  EXPECT_EQ(wallpaperFileName("game", 3, 0), "");
  EXPECT_EQ(wallpaperFileName("game", 3, 7), "");
  // Empty names, either slash, and any ".." anywhere in the name are refused.
  for (const char* bad : {"", "a/b", "a\\b", "..", "x..y"}) EXPECT_FALSE(isSafeFileName(bad)) << bad;
  EXPECT_TRUE(isSafeFileName("game_wallpaper03_1280x960.jpg"));
}

TEST_F(SystemCommands, WallpapersAndTheSoundtrackAreCopiedIntoTheDocumentsFolder) {
  // The source files are written under CE/ next to the game data. The nested soundtrack/extra
  // folder checks that only top-level tracks are copied.
  writeFile("CE/wallpapers/game_wallpaper03_1280x960.jpg", "picture");
  writeFile("CE/soundtrack/01 theme.ogg", "theme");
  writeFile("CE/soundtrack/02 end.ogg", "end");
  writeFile("CE/soundtrack/extra/inner.ogg", "inner");
  // The on_..._saved handlers receive the copied path, and the test reads it back through $saved
  // and $tracks.
  load("fun on_wallpaper_saved %path {\n  set $saved %path\n}\n"
       "fun on_soundtrack_saved %path {\n  set $tracks %path\n}\n"
       "fun wallpaper {\n  save_wallpapers ~game 3 4\n}\n"
       "fun wallpaper_missing {\n  save_wallpapers ~game 2 4\n}\n"
       "fun wallpaper_none {\n  save_wallpapers ~game 0 4\n}\n"
       "fun wallpaper_escape {\n  save_wallpapers ~../../game 3 4\n}\n"
       "fun soundtrack {\n  save_soundtrack\n}\n");
  const std::string folder = ceFolder();
  call("wallpaper_none");
  // An index of 0 stops before anything is created, not even the CE folder.
  EXPECT_FALSE(std::filesystem::exists(folder));
  call("wallpaper");
  const std::string target = folder + "/game_wallpaper03_1280x960.jpg";
  std::ifstream copied(target);
  std::string bytes((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "picture");
  ASSERT_NE(variable("$saved")->asText(), nullptr);
  EXPECT_EQ(std::string(variable("$saved")->asText()), target);

  // A missing file calls nothing; a prefix that climbs out of the folder writes nothing.
  variable("$saved")->clear();
  call("wallpaper_missing");
  EXPECT_TRUE(variable("$saved")->isNone());
  call("wallpaper_escape");
  EXPECT_TRUE(variable("$saved")->isNone());
  // The escaping prefix wrote nothing at the documents folder's top level either.
  EXPECT_FALSE(std::filesystem::exists(documentsFolder / "game_wallpaper03_1280x960.jpg"));

  call("soundtrack");
  EXPECT_TRUE(std::filesystem::exists(folder + "/soundtrack/01 theme.ogg"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/soundtrack/02 end.ogg"));
  // Only the files directly inside CE/soundtrack are copied; the handler receives the copied
  // folder, not a single file.
  EXPECT_FALSE(std::filesystem::exists(folder + "/soundtrack/extra"));
  ASSERT_NE(variable("$tracks")->asText(), nullptr);
  EXPECT_EQ(std::string(variable("$tracks")->asText()), folder + "/soundtrack");
}

TEST_F(SystemCommands, AnUnsafeGameNameWritesNoExtras) {
  writeFile("CE/wallpapers/game_wallpaper03_1280x960.jpg", "picture");
  load("fun wallpaper {\n  save_wallpapers ~game 3 4\n}\nfun soundtrack {\n  save_soundtrack\n}\n"
       "fun shot {\n  screenshoot\n}\n");
  // The safe name is changed after load, so every command that builds the CE folder sees the
  // escaping name.
  game->info.safeGameName = "../Escaped";
  call("wallpaper");
  call("soundtrack");
  call("shot");
  EXPECT_TRUE(content->screenshotPath.empty());
  // No wallpaper, soundtrack copy or screenshot folder was created inside the documents folder or
  // in its parent.
  EXPECT_TRUE(std::filesystem::is_empty(documentsFolder.path()));
  EXPECT_FALSE(std::filesystem::exists(documentsFolder.path().parent_path() / "EscapedCE"));
}

TEST_F(SystemCommands, HashValuesAreUniqueHandles) {
  // room2's script is written before load, so its `more` function is compiled along with the
  // room's.
  writeFile("a/b/data/scenes/room2/room2.script", "fun more {\n  hash $c\n}\n");
  load("fun twice {\n  hash $a\n  hash $b\n  set $same 0\n  if $a = $b {\n    set $same 1\n  }\n"
       "  set $self 0\n  if $a = $a {\n    set $self 1\n  }\n}\nfun literal {\n  hash 5\n}\n");
  call("twice");
  // `hash` stores a new function handle in its variable; comparing two different handles gives
  // false, and comparing one with itself gives true.
  HoScriptFunction* a = variable("$a")->asFunction();
  HoScriptFunction* b = variable("$b")->asFunction();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_TRUE(variable("$same")->isNumber(0));
  EXPECT_TRUE(variable("$self")->isNumber(1));
  // The counter is shared beyond this test, so the starting number is read from the first name and
  // only the steps after it are checked.
  const int first = std::atoi(a->name + std::strlen("__hash__"));
  EXPECT_EQ(std::string(a->name), "__hash__" + std::to_string(first));
  EXPECT_EQ(std::string(b->name), "__hash__" + std::to_string(first + 1));
  // A value that cannot be written changes nothing, the counter included; the counter goes on in another
  // scene's script.
  call("literal");
  HoScene* other = scene("room2");
  other->scriptContext->getFunction(HoApplication::intern("more"))->call(true, nullptr);
  HoScriptFunction* c = other->scriptContext->getVariable(HoApplication::intern("$c"))->value->asFunction();
  ASSERT_NE(c, nullptr);
  // first + 2: `hash 5` did not advance the counter, and room2's script continues the same count.
  EXPECT_EQ(std::string(c->name), "__hash__" + std::to_string(first + 2));
}

// A stand-in "xdg-open" first on the PATH: each call writes down a line "argument count|first argument", so
// that what reaches the desktop's opener is seen without starting a browser.
class StandInOpener {
 public:
  StandInOpener() {
    {
      std::ofstream opener(bin / "xdg-open");
      opener << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> " << record << "\n";
    }
    // owner_all includes the execute bit, which the shell needs to run the script when it is found
    // on PATH.
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  }
  // The lines written once there are `count` of them (or what there is after 5 s).
  std::vector<std::string> calls(size_t count) {
    std::vector<std::string> lines;
    for (int i = 0; i < 500; i++) {
      // Each round re-reads the whole file, so lines from an earlier read are not counted twice.
      lines.clear();
      std::ifstream in(record);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
  }

 private:
  TempFolder bin;
  std::string record = bin / "opened.txt";
  ScopedEnv path{"PATH", bin.str() + ":/usr/bin:/bin"};
};

TEST_F(SystemCommands, LinksOpenOnlyWebAddressesAndAMissingKeyOpensTheDefaultPage) {
  StandInOpener opener;
  // Both configured values use schemes other than web ones; `survey` reads the survey_link key.
  writeFile("links.cfg", "survey_link=file:///etc/passwd\nshop=ftp://example.org\n");
  load("fun shop {\n  open_link ~shop\n}\nfun missing {\n  open_link ~nothing\n}\nfun ask_survey {\n  survey\n}\n");
  std::vector<std::string> hooked;
  application->errorCallback = collect;
  application->errorContext = &hooked;
  clearLogBuffer();
  // Calls are made through the application's error hook, and log lines are read back through the
  // log buffer, which is cleared first.
  call("shop");
  call("ask_survey");
  char log[4096];
  logBufferText(log, sizeof log);
  EXPECT_NE(std::string(log).find("link \"shop\" refused"), std::string::npos) << log;
  EXPECT_NE(std::string(log).find("survey link refused"), std::string::npos) << log;
  // The key is reported and the built-in page opened in its place; the refused links opened nothing.
  call("missing");
  EXPECT_EQ(hooked, std::vector<std::string>{"There are no link  with \"nothing\" key! Default page is " +
                                             std::string(HoApplication::kDefaultLinkPage) + "!"});
  // One line only: the two refused links launched nothing, so the single call is the default page
  // opened for the missing key.
  EXPECT_EQ(opener.calls(1), std::vector<std::string>{"1|" + std::string(HoApplication::kDefaultLinkPage)});
  // A missing key is reported through the application hook, not as a script error.
  EXPECT_FALSE(content->getScriptState()->errorFlag);
  application->errorCallback = nullptr;
}

// "links.default_page" of game.cfg names the page for a missing key; it too must be a web address.
TEST_F(SystemCommands, TheGameSettingNamesTheDefaultPage) {
  StandInOpener opener;
  writeFile("links.cfg", "shop=https://example.org/shop\n");
  // The first case uses a non-web scheme that must be refused. The second is a web address with
  // ";" and "?", which must open unchanged.
  struct Case {
    const char* page;
    bool opened;
  } cases[] = {{"file:///etc/passwd", false}, {"https://example.org/help?a=1;b", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // currentContent points at the content about to be destroyed, so it is cleared before the
    // previous content and application are dropped and load builds new ones.
    if (application) application->currentContent = nullptr;
    content.reset();
    application.reset();
    load("fun missing {\n  open_link ~nothing\n}\n", std::string("links.default_page=") + c.page + "\n");
    std::vector<std::string> hooked;
    application->errorCallback = collect;
    application->errorContext = &hooked;
    clearLogBuffer();
    call("missing");
    application->errorCallback = nullptr;
    EXPECT_EQ(hooked,
              std::vector<std::string>{"There are no link  with \"nothing\" key! Default page is " + std::string(c.page) + "!"});
    char log[4096];
    logBufferText(log, sizeof log);
    // The refusal is logged exactly when the page must not open.
    EXPECT_EQ(std::string(log).find("links.default_page refused") != std::string::npos, !c.opened) << log;
  }
  // The refused page was never handed on: the opener saw only the web address.
  EXPECT_EQ(opener.calls(1), std::vector<std::string>{"1|https://example.org/help?a=1;b"});
}

// A web address of links.cfg reaches the desktop's opener as its one argument, with no shell between.
TEST_F(SystemCommands, AWebLinkReachesTheOpenerAsItIs) {
  StandInOpener opener;
  // ";", "$" and parentheses would change meaning in a shell; the record shows they arrived as one
  // unchanged argument.
  writeFile("links.cfg", "shop=https://example.org/a;b$(c)\n");
  load("fun shop {\n  open_link ~shop\n}\n");
  call("shop");
  EXPECT_EQ(opener.calls(1), std::vector<std::string>{"1|https://example.org/a;b$(c)"});
  EXPECT_TRUE(takeErrors().empty());
}
