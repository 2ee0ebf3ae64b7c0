// A game killed (SIGKILL) at random moments while it saves over and over (30 runs in each form): every start
// afterwards reads a whole save, the newest or an earlier one. Each run forks a child that loads the content
// and saves in a loop, each save holding two values written together (n and 2n); the parent kills it a
// random few milliseconds after its first save and loads what is on the disk.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "SceneObjects/HoScene.h"
#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "core/HoSaveFiles.h"
#include "game/HoContent.h"
#include "script/HoProfileVariables.h"
#include "script/HoScriptContext.h"
#include "support/DataFolderTest.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class SaveCrash : public DataFolderTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    savedFolder = fs::current_path();
    fs::current_path(folder.path());
    registerMainCommandTable();
    buildSineTables();
    writeFile("data/game.cfg", std::string("startup=room\n") + (GetParam() ? "serialization.xml=1\n" : ""));
    writeFile("x/y/common/hud/hud.scene", "");
    writeFile("a/b/data/scenes/room/room.scene", "O coin\nW 40\nH 40\n");
    writeFile("a/b/data/scenes/room/room.script", "init {\n  set #n 0\n  set #m 0\n}\n");
    writeFile("data/ch1/scenes.cfg", "x/y/common/hud/hud\na/b/data/scenes/room/room\n");
  }
  void TearDown() override {
    DataFolderTest::TearDown();
    fs::current_path(savedFolder);
  }

  struct Game {
    explicit Game(const std::string& state) {
      game = new HoGame();
      std::snprintf(game->statePath, sizeof game->statePath, "%s", state.c_str());
      application = new HoApplication(game);
      content = new HoContent(application, "ch1", "ch1");
      content->load();
      content->profiles[1]->profileName->setText(HoApplication::intern("anna"));
      content->profileIndexValue->setNumber(1);
      room = content->findScene(HoApplication::intern("room"));
      content->setMainScene(room);
      content->activeScene = room;
    }
    ~Game() {
      delete content;
      delete application;
      delete game;
    }
    EValue* value(const char* name) { return room->scriptContext->getVariable(HoApplication::intern(name))->value; }
    HoGame* game;
    HoApplication* application;
    HoContent* content;
    HoScene* room;
  };

  fs::path savedFolder;
};

TEST_P(SaveCrash, KilledWhileSavingLeavesAWholeSave) {
  TempFolder state;
  std::mt19937 random(12345);
  int newerSeen = 0;
  for (int run = 0; run < 30; run++) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      Game game(state.str());
      for (int n = 1;; n++) {
        game.value("#n")->setNumber(static_cast<float>(run * 100000 + n));
        game.value("#m")->setNumber(static_cast<float>(2 * (run * 100000 + n)));
        game.room->changed = 1;
        game.content->saveProfile(true);
        if (n == 1) {
          // Told once the first save is queued or written.
          const char byte = 1;
          if (write(ready[1], &byte, 1) != 1) _exit(3);
        }
      }
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child saved once";
    close(ready[0]);
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 8000)(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    Game game(state.str());
    const std::string path = game.content->profileSavePath(1);
    ASSERT_TRUE(game.content->loadProfileFile(path.c_str())) << "run " << run;
    const float n = game.value("#n")->number, m = game.value("#m")->number;
    EXPECT_EQ(m, 2 * n) << "run " << run << ": the two values of one save";
    if (n >= run * 100000) newerSeen++;
    for (const auto& entry : fs::recursive_directory_iterator(state.path()))
      EXPECT_EQ(entry.path().string().find(".corrupt"), std::string::npos) << entry.path();
  }
  EXPECT_GT(newerSeen, 0) << "some runs left the save of their own child";
}

INSTANTIATE_TEST_SUITE_P(BothForms, SaveCrash, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Xml" : "Binary"; });

}  // namespace
