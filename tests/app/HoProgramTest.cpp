// The program's wiring: the application makes its contents through the maker the program installs.
#include "app/HoProgram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "game/HoContent.h"
#include "platform/KSystem.h"
#include "script/HoScriptCommandDescription.h"
#include "support/DataFolderTest.h"
#include "support/LogText.h"

namespace {

class HoProgramTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    installProgramServices();
  }
  void TearDown() override {
    application.reset();
    DataFolderTest::TearDown();
  }

  std::unique_ptr<HoApplication> application;
};

}  // namespace

TEST_F(HoProgramTest, ContentsAreMadeAndUnknownOnesReported) {
  // The real start-up reads the content list and builds the content "main" from its folder.
  g_rendererType = 2;
  writeFile("data/content.cfg", "main=data/main\nextra=data/extra\n");
  writeFile("data/data/main/notes.txt", "the folder of \"main\", without a scene list");
  application = std::make_unique<HoApplication>(nullptr);
  HoApplication* app = application.get();
  std::strcpy(HoApplication::startSceneName(), "room");
  clearLogBuffer();
  app->initialize();
  g_rendererType = 3;
  ASSERT_EQ(app->contents.count, 2);
  EXPECT_STREQ(app->contents.data[1]->name, "extra");
  ASSERT_TRUE(HoApplication::contentsCanBeMade());
  ASSERT_NE(app->currentContent, nullptr);
  EXPECT_STREQ(app->currentContent->name, "main");
  EXPECT_STREQ(app->currentContent->folder, "data/main");
  EXPECT_EQ(HoContent::of(app->currentContent)->contentType->kind, 10);
  // Its folder is there without "data/data/main/scenes.cfg": only the global script scene exists; the start scene "room" names
  // nothing, which would leave the screen black: the start fails with the reason, and the game quits.
  ASSERT_EQ(app->currentContent->scenes.count, 1);
  EXPECT_STREQ(app->currentContent->scenes.data[0]->fullName, "game");
  EXPECT_EQ(app->quit, 1);
  ASSERT_NE(startFailure(), nullptr);
  EXPECT_STREQ(startFailure(), "the start scene \"room\" is not in the scene list data/data/main/scenes.cfg");
  EXPECT_NE(logText().find("Loading error: the start scene \"room\""), std::string::npos);
  EXPECT_EQ(logText().find("No content to load"), std::string::npos);
  clearStartFailure();
  std::vector<std::string> reports;
  app->errorCallback = [](const char* text, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(text);
  };
  app->errorContext = &reports;
  EXPECT_TRUE(app->contentExists("extra"));
  EXPECT_STREQ(app->contents.find(HoApplication::intern("main"))->path, "data/main");
  EXPECT_FALSE(app->contentExists("bonus"));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "ERROR: The requested content \"bonus\" does not exist!");
  app->addGeneratedContent("bonus", "data/bonus");
  EXPECT_TRUE(app->contentExists("bonus"));

  // The content-change thread reports an unknown name and hands nothing over.
  app->startContentChange("nowhere");
  app->contentThread->join();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], "ERROR: The requested content \"nowhere\" does not exist!");
  EXPECT_EQ(app->loadedContent.load(), nullptr);

  // Without a callback, or with a negative error level, reports are silent.
  app->errorLevel = -1;
  EXPECT_FALSE(app->contentExists("gone"));
  EXPECT_EQ(reports.size(), 2u);
}


// A scene list that names a scene file that is not there cannot start: the start fails naming the files, the
// log names each with its list; a complete list whose start scene is there starts.
TEST_F(HoProgramTest, AStartNeedsItsSceneFilesAndItsStartScene) {
  struct Case {
    const char* startup;
    bool hallFile;
    const char* failure;  // null: the start plays
  } cases[] = {
      {"room", false, "data/main/scenes.cfg names missing scene files: data/main/scenes/hall/hall.scene"},
      {"room", true, nullptr},
      {"cellar", true, "the start scene \"cellar\" is not in the scene list data/main/scenes.cfg"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(folder.path() / "data");
    writeFile("data/content.cfg", "main=main\n");
    writeFile("data/game.cfg", std::string("startup=") + c.startup + "\nscenes.paths.gameplay=scenes/\n");
    writeFile("data/main/scenes.cfg", "data/main/scenes/room/room\ndata/main/scenes/hall/hall\n");
    writeFile("data/main/scenes/room/room.scene", "O floor\nW 8\nH 8\n");
    if (c.hallFile) writeFile("data/main/scenes/hall/hall.scene", "O wall\nW 8\nH 8\n");
    g_rendererType = 2;
    application = std::make_unique<HoApplication>(nullptr);
    HoApplication::startSceneName()[0] = 0;
    clearLogBuffer();
    application->initialize();
    g_rendererType = 3;
    if (c.failure) {
      EXPECT_EQ(application->quit, 1) << c.startup;
      ASSERT_NE(startFailure(), nullptr);
      EXPECT_STREQ(startFailure(), c.failure);
    } else {
      EXPECT_EQ(application->quit, 0);
      EXPECT_EQ(startFailure(), nullptr) << startFailure();
    }
    const bool listed = logText().find("ERROR: no scene file data/main/scenes/hall/hall.scene (listed in "
                                       "data/main/scenes.cfg)") != std::string::npos;
    EXPECT_EQ(listed, !c.hallFile) << logText();
    clearStartFailure();
    application.reset();
  }
}

TEST_F(HoProgramTest, EveryRegisteredCommandSaysWhatItDoes) {
  // The sentence beside each signature is what `hotool script table` and docs/script-commands.md show: every
  // row of every table the program registers has one, opening with the row's own word (so that a sentence
  // pasted beside the wrong row shows) and ending as a sentence, on one line.
  int tables = 0, rows = 0;
  for (const HoScriptCommandDescription* table; (table = commandTableAt(tables)); tables++) {
    for (const HoScriptCommandDescription* row = table; row->name[0] != '\0'; row++, rows++) {
      ASSERT_NE(row->summary, nullptr) << row->name;
      const std::string text = row->summary;
      EXPECT_EQ(text.rfind(std::string("`") + row->name, 0), 0u) << row->name << ": " << text;
      const char after = text.size() > std::strlen(row->name) + 1 ? text[std::strlen(row->name) + 1] : '\0';
      EXPECT_TRUE(after == ' ' || after == '`') << row->name << ": " << text;
      EXPECT_NE(text.find("`: "), std::string::npos) << row->name << ": " << text;
      EXPECT_EQ(text.back(), '.') << row->name;
      EXPECT_EQ(text.find('\n'), std::string::npos) << row->name;
    }
  }
  // The main table and the second match-3's.
  EXPECT_EQ(tables, 2);
  EXPECT_EQ(rows, 274 + 10);
}
