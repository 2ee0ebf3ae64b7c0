// The program's wiring: the application makes its contents through the maker the program installs.
#include "app/HoProgram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "game/HoContent.h"
#include "platform/KSystem.h"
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
  // Without "data/data/main/scenes.cfg" only the global script scene exists; the start scene "room" names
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

