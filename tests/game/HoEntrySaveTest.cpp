// The save made on entering a gameplay scene takes the scene entered as its reference: entering a single-play
// scene (such as credits) leaves the save of the scene left as it was, so that a continue starts there; any
// other scene entered is saved as the main scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SceneObjects/HoScene.h"
#include "game/HoContent.h"
#include "script/HoProfileVariables.h"
#include "script/HoScriptContext.h"
#include "support/GameFolderTest.h"

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EntrySave : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    writeFile("data/game.cfg", "startup=room\n");
    writeFile("x/y/common/hud/hud.scene", "");
    for (const char* name : {"room", "room2", "credits"})
      writeFile(std::string("a/b/data/scenes/") + name + "/" + name + ".scene", "O wall\nW 40\nH 40\n");
    writeFile("a/b/data/scenes/credits/credits.script", "init {\n  set #singleplay 1\n}\n");
    writeFile("data/ch1/scenes.cfg",
              "x/y/common/hud/hud\na/b/data/scenes/room/room\na/b/data/scenes/room2/room2\n"
              "a/b/data/scenes/credits/credits\n");
  }
  void start() {
    loadContent();
    content->profiles[1]->profileName->setText(HoApplication::intern("anna"));
    content->profileIndexValue->setNumber(1);
  }
  HoScene* scene(const char* name) { return content->findScene(HoApplication::intern(name)); }
  // A goto and the ticks until the scene is entered and shown; every tick chooses the active scene.
  void enter(HoScene* target) {
    content->gotoScene(target, nullptr);
    for (int i = 0; i < 500 && (content->mainScene != target || content->transitionState != HoContent::kIdle); i++)
      content->tick();
    ASSERT_EQ(content->mainScene, target);
    ASSERT_EQ(content->transitionState, HoContent::kIdle);
  }
  // The scene a fresh content continues in from the save.
  HoScene* continuedScene() {
    const fs::path save = statePath() / "profile_anna_ch1.sav";
    start();
    if (!content->loadProfileFile(save.string().c_str())) return nullptr;
    return content->targetScene;
  }
};

}  // namespace

TEST_F(EntrySave, EnteringASinglePlaySceneKeepsTheSaveOfTheSceneLeft) {
  start();
  ASSERT_EQ(content->findScene(HoApplication::intern("credits"))
                ->scriptContext->getVariable(HoApplication::intern("#singleplay"))
                ->value->number,
            1.0f);
  enter(scene("room"));
  enter(scene("room2"));
  const fs::path save = statePath() / "profile_anna_ch1.sav";
  ASSERT_TRUE(fs::exists(save)) << "entering a gameplay scene saves";
  const std::string saved = readBytes(save);
  enter(scene("credits"));
  EXPECT_EQ(content->getActiveScene(), scene("credits"));
  EXPECT_TRUE(readBytes(save) == saved) << "entering the single-play scene saves nothing";
  HoScene* continued = continuedScene();
  ASSERT_NE(continued, nullptr);
  EXPECT_STREQ(continued->fullName, "room2");
}

TEST_F(EntrySave, EnteringAnotherSceneSavesItAsTheMainScene) {
  start();
  enter(scene("room"));
  enter(scene("room2"));
  enter(scene("room"));
  HoScene* continued = continuedScene();
  ASSERT_NE(continued, nullptr);
  EXPECT_STREQ(continued->fullName, "room");
}
