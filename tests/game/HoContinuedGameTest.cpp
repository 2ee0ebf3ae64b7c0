// What a game continued from its binary save keeps: the save made on entering a gameplay scene takes the
// scene entered as its reference (entering a single-play scene, such as credits, leaves the save of the scene
// left as it was, so that a continue starts there; any other scene entered is saved as the main scene), and an
// item picked by a script, which no element or list counts, stays picked through any number of saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SceneObjects/HoScene.h"
#include "game/HoContent.h"
#include "game/HoInventoryItem.h"
#include "script/HoProfileVariables.h"
#include "script/HoScriptContext.h"
#include "support/GameFolderTest.h"

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ContinuedGame : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    writeFile("data/game.cfg", "startup=room\nscenes.paths.inventory=inventory/\n");
    writeFile("data/ch1/inventory/inventory.cfg", "amulet\nkey\n");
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
    content->profiles.slot(1)->profileName->setText(HoApplication::intern("anna"));
    content->globals.profileIndexValue->setNumber(1);
  }
  HoScene* scene(const char* name) { return content->findScene(HoApplication::intern(name)); }
  // Ticks until the scene is the main scene and shown; every tick chooses the active scene.
  void tickUntilShown(HoScene* target) {
    for (int i = 0; i < 500 && (content->mainScene != target || content->transitionState != HoContent::kIdle); i++)
      content->tick();
    ASSERT_EQ(content->mainScene, target);
    ASSERT_EQ(content->transitionState, HoContent::kIdle);
  }
  void enter(HoScene* target) {
    content->gotoScene(target, nullptr);
    tickUntilShown(target);
  }
  // A content swapped in starts switching to its target scene, the scene its save names.
  void startContinued() {
    HoScene* target = content->targetScene;
    ASSERT_NE(target, nullptr);
    content->transitionState = HoContent::kSwitching;
    tickUntilShown(target);
  }
  // A fresh content continued from the save: true when the save was read.
  bool continueGame() {
    start();
    return content->saves.loadProfileFile((statePath() / "profile_anna_ch1.sav").string().c_str());
  }
  // The scene a fresh content continues in from the save.
  HoScene* continuedScene() { return continueGame() ? content->targetScene : nullptr; }
};

}  // namespace

TEST_F(ContinuedGame, EnteringASinglePlaySceneKeepsTheSaveOfTheSceneLeft) {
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
  EXPECT_TRUE(readBytes(save) == saved) << "entering the single-play scene saves nothing";
  HoScene* continued = continuedScene();
  ASSERT_NE(continued, nullptr);
  EXPECT_STREQ(continued->fullName, "room2");
}

TEST_F(ContinuedGame, EnteringAnotherSceneSavesItAsTheMainScene) {
  start();
  enter(scene("room"));
  enter(scene("room2"));
  enter(scene("room"));
  HoScene* continued = continuedScene();
  ASSERT_NE(continued, nullptr);
  EXPECT_STREQ(continued->fullName, "room");
}

TEST_F(ContinuedGame, ItemsPickedByAScriptStayThroughEverySave) {
  start();
  enter(scene("room"));
  HoInventoryItem* amulet = content->findInventoryItem(HoApplication::intern("amulet"));
  HoInventoryItem* key = content->findInventoryItem(HoApplication::intern("key"));
  ASSERT_NE(amulet, nullptr);
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(numberOf(amulet->totalCount), 0.0f) << "no element or list counts it";
  amulet->pick(1, 0);
  key->pick(1, 0);
  key->use();
  ASSERT_TRUE(content->saves.saveProfile(true));
  for (int round = 1; round <= 2; round++) {
    ASSERT_TRUE(continueGame());
    amulet = content->findInventoryItem(HoApplication::intern("amulet"));
    key = content->findInventoryItem(HoApplication::intern("key"));
    EXPECT_TRUE(amulet->isPicked()) << "continue " << round;
    EXPECT_TRUE(key->isUsed()) << "continue " << round;
    ASSERT_EQ(content->inventory.items().count, 1) << "continue " << round;
    EXPECT_EQ(content->inventory.items().data[0], amulet) << "continue " << round;
    startContinued();
    ASSERT_TRUE(content->saves.saveProfile(true));
  }
}
