// A data-folder fixture with a game around it: the working folder is the data folder, the main command table
// and the sine tables are ready, and a game whose state folder is a fresh temporary folder. Subclasses write
// their files and then make the application and content (`loadContent`). Header only.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "game/HoContent.h"
#include "support/DataFolderTest.h"
#include "support/TempFolder.h"

class GameFolderTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    savedFolder = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    registerMainCommandTable();
    buildSineTables();
    game = new HoGame();
    setDataPath(folder.str().c_str());
    initDirectArchive();
    std::filesystem::create_directories(statePath());
    std::snprintf(game->statePath, sizeof game->statePath, "%s", statePath().string().c_str());
  }
  void TearDown() override {
    content.reset();
    application.reset();
    delete game;
    DataFolderTest::TearDown();
    std::filesystem::current_path(savedFolder);
  }

  std::filesystem::path statePath() const { return stateRoot.path() / "state"; }
  // A fresh application and content `name` (the content's folder of the same name), loaded.
  HoContent* loadContent(const char* name = "ch1") {
    content.reset();
    application.reset();
    application = std::make_unique<HoApplication>(game);
    content = std::make_unique<HoContent>(application.get(), name, name);
    content->load();
    return content.get();
  }

  TempFolder stateRoot;
  std::filesystem::path savedFolder;
  HoGame* game = nullptr;
  std::unique_ptr<HoApplication> application;
  std::unique_ptr<HoContent> content;
};
