// The mahjong hint through a loaded content: the HUD's hint request finds the mahjong scene's free pair,
// publishes its first tile as the hinted element and the second as "#hint_element_2", and the HUD script
// moves its marker to the first tile and its partner marker to the second, each onto the tile's face.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "commands/HoScriptCommands.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoGame.h"
#include "game/HoContent.h"
#include "host/system/HostRandom.h"
#include "minigames/HoMahjongBoard.h"
#include "minigames/HoSceneMahjong.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"
#include "support/DataFolderTest.h"

namespace {

std::string element(const char* name, float w, float h, float x, float y) {
  char text[300];
  std::snprintf(text, sizeof text, "O %s\nW %g\nH %g\nR 1\nK 0 1\nS 1\nK 0 1\nX 1\nK 0 %g\nY 1\nK 0 %g\nZ 1\nK 0 10\n", name,
                w, h, x, y);
  return text;
}

// The HUD's hint button as the sample game has it: the request, then the marker on the hinted element and
// the partner marker on its partner.
const char kHudScript[] =
    "fun ask {\n"
    "  call engine_request_hint\n"
    "  hide $hint_marker\n"
    "  hide $hint_partner\n"
    "  if #hint_shown > 0 {\n"
    "    move $hint_marker #hint_x #hint_y\n"
    "    show $hint_marker\n"
    "    if #hint_element_2 <> $nothing {\n"
    "      move $hint_partner #hint_element_2.cx #hint_element_2.cy\n"
    "      show $hint_partner\n"
    "    }\n"
    "  }\n"
    "}\n";

class MahjongHint : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    SceneTypeResolver::instance();
    registerMainCommandTable();
    buildSineTables();
    registerSceneMaker("HoSceneMahjong", createHoSceneMahjong);
    HoMahjongBoard::resetExplosionSettings();
    game = new HoGame();
    setDataPath(folder.str().c_str());
    initDirectArchive();
  }
  void TearDown() override {
    if (application) application->currentContent = nullptr;
    content.reset();
    application.reset();
    delete game;
    DataFolderTest::TearDown();
  }
  void load() {
    writeFile("data/game.cfg", "startup=mahjong\n");
    writeFile("data/templates.cfg", "mahjong=HoSceneMahjong\n");
    writeFile("data/main/scenes.cfg", "x/y/common/hud/hud\na/b/data/scenes/mahjong/mahjong\n");
    writeFile("x/y/common/hud/hud.scene",
              element("hint_marker", 48, 48, -300, -300) + element("hint_partner", 48, 48, -300, -300));
    writeFile("x/y/common/hud/hud.script", kHudScript);
    // A table of 8 x 6 cells of 40 x 40 (faces 60 x 90 less the offsets 20 and 10) and three faces.
    writeFile("a/b/data/scenes/mahjong/mahjong.scene",
              element("table", 320, 240, 512, 400) + element("mj_normal_1", 60, 90, -500, -500) +
                  element("mj_normal_2", 60, 90, -500, -500) + element("mj_normal_3", 60, 90, -500, -500) +
                  element("mj_special_1", 60, 90, -500, -500));
    writeFile("a/b/data/scenes/mahjong/mahjong.script", "init {\n  set #e_cols_count 8\n  set #e_rows_count 6\n}\n");
    application = std::make_unique<HoApplication>(game);
    content = std::make_unique<HoContent>(application.get(), "main", "main");
    content->load();
    hud = content->findScene(HoApplication::intern("hud"));
    scene = dynamic_cast<HoSceneMahjong*>(content->findScene(HoApplication::intern("mahjong")));
  }
  EValue* hudValue(const char* name) { return hud->scriptContext->getVariable(HoApplication::intern(name))->value; }
  ESceneElement* hudElement(const char* name) { return hud->findElement(HoApplication::intern(name)); }

  HoGame* game = nullptr;
  std::unique_ptr<HoApplication> application;
  std::unique_ptr<HoContent> content;
  HoScene* hud = nullptr;
  HoSceneMahjong* scene = nullptr;
};

TEST_F(MahjongHint, TheHudMarksBothTilesOfTheFreePair) {
  load();
  ASSERT_NE(hud, nullptr);
  ASSERT_NE(scene, nullptr) << "the template names the mahjong class";
  content->setMainScene(scene);
  content->activeScene = scene;
  runtimeSeedRand(7);
  scene->reset(2);
  ASSERT_NE(scene->board, nullptr);
  ASSERT_EQ(scene->board->placed.count, 12);
  scene->update();
  hud->update();
  HoMahjongTile *a = nullptr, *b = nullptr;
  ASSERT_TRUE(scene->board->findFreePair(&a, &b));

  hud->scriptContext->getFunction(HoApplication::intern("ask"))->call(true, nullptr);
  hud->update();

  EXPECT_TRUE(hudValue("#hint_shown")->isNumber(1));
  ESceneElement* first = scene->board->normalTemplates.data[0];
  ESceneElement* second = scene->board->normalTemplates.data[1];
  EXPECT_EQ(hudValue("#hint_element")->asElement(), first);
  EXPECT_EQ(hudValue("#hint_element_2")->asElement(), second);
  // Each marker on the centre of its tile's face: the tile's place less the offsets, plus half a tile.
  auto faceCentre = [this](HoMahjongTile* tile, float* x, float* y) {
    *x = numberOf(tile->transform.absX) - scene->board->xOffset + numberOf(tile->transform.w) / 2;
    *y = numberOf(tile->transform.absY) - scene->board->yOffset + numberOf(tile->transform.h) / 2;
  };
  float ax, ay, bx, by;
  faceCentre(a, &ax, &ay);
  faceCentre(b, &bx, &by);
  ESceneElement* marker = hudElement("hint_marker");
  ESceneElement* partner = hudElement("hint_partner");
  ASSERT_TRUE(marker && partner);
  EXPECT_TRUE(marker->visible);
  EXPECT_TRUE(partner->visible);
  EXPECT_FLOAT_EQ(numberOf(hudValue("#hint_x")[0]), ax);
  EXPECT_FLOAT_EQ(numberOf(hudValue("#hint_y")[0]), ay);
  // "move" places an element at the point given.
  EXPECT_TRUE(marker->forces.position);
  EXPECT_FLOAT_EQ(marker->forced.x, ax);
  EXPECT_FLOAT_EQ(marker->forced.y, ay);
  EXPECT_TRUE(partner->forces.position);
  EXPECT_FLOAT_EQ(partner->forced.x, bx);
  EXPECT_FLOAT_EQ(partner->forced.y, by);
  // Both points lie on faces of free tiles of one face: a click there selects and matches them.
  EXPECT_NE(a, b);
  EXPECT_EQ(a->face, b->face);
  EXPECT_TRUE(scene->board->isTilePlayable(a));
  EXPECT_TRUE(scene->board->isTilePlayable(b));

  // Without a board the request finds nothing: no hinted element, no partner, both markers hidden.
  delete scene->board;
  scene->board = nullptr;
  hud->scriptContext->getFunction(HoApplication::intern("ask"))->call(true, nullptr);
  EXPECT_TRUE(hudValue("#hint_shown")->isNumber(0));
  EXPECT_TRUE(hudValue("#hint_element")->isNone());
  EXPECT_TRUE(hudValue("#hint_element_2")->isNone());
  EXPECT_FALSE(marker->visible);
  EXPECT_FALSE(partner->visible);
}

}  // namespace
