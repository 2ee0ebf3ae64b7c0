// Every mini-game and special scene class, played from a copy of the sample's scene that lacks one of the
// elements the class uses: the play ends (no crash), and the log holds exactly one line, an error, naming the
// scene, its file and the missing element. One table of the class's elements for each kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "minigames/HoMahjongBoard.h"
#include "minigames/HoSceneMahjong.h"
#include "minigames/HoSceneStrategyGuide.h"
#include "minigames/bubble/HoSceneBubbleShooter.h"
#include "minigames/zuma/HoSceneZuma.h"
#include "support/LogText.h"
#include "support/SampleScenePlay.h"

namespace {

using Poke = void (*)(HoScene*, int);

// Elements renamed in the copy, and the part of the one log line that reports them.
struct Removal {
  std::vector<std::string> elements;
  std::string logged;
};

class ScenesLackingElementsTest : public SampleSceneTest {
 protected:
  // The standard line of a class: "<what> scene <name> (<scene file>) has no element <element>".
  static std::string line(const std::string& what, const std::string& folder, const std::string& name,
                          const std::string& element) {
    return what + " scene " + name + " (" + folder + "/" + name + ".scene) has no element " + element;
  }
  static Removal lacking(const std::string& what, const std::string& folder, const std::string& name,
                         const std::string& element) {
    return Removal{{element}, line(what, folder, name, element)};
  }

  // Each removal in a fresh copy of the scene's folder, played for 300 ticks.
  void checkEach(const std::string& folder, const std::string& name, const std::vector<Removal>& removals,
                 Poke poke) {
    for (const Removal& removal : removals) {
      copySample(folder);
      for (const std::string& element : removal.elements)
        ASSERT_TRUE(removeElement(folder + "/" + name + ".scene", element)) << element;
      HeardLog heard;
      const std::string log = play(folder, name, 300, poke);
      EXPECT_EQ(linesHolding(log, removal.logged), 1) << removal.logged << "\n" << log;
      EXPECT_TRUE(heard.has(LogLevel::Error, removal.logged)) << "logged as an error: " << removal.logged;
    }
  }
};

void noPoke(HoScene*, int) {}

// The pages turned every way, and the guide closed and opened again: every template is used.
void turnPages(HoScene* scene, int tick) {
  auto* guide = dynamic_cast<HoSceneStrategyGuide*>(scene);
  ASSERT_NE(guide, nullptr);
  if (tick == 10 || tick == 20) guide->nextPage();
  if (tick == 30) guide->previousPage();
  if (tick == 40) guide->gotoPage(1, 0);
  if (tick == 50) guide->gotoContents();
  if (tick == 60) {
    guide->close();
    guide->closed();
    guide->open();
    guide->opened();
  }
}

TEST_F(ScenesLackingElementsTest, StrategyGuide) {
  copySample("data/strategy_guide");
  const std::string folder = "data/main/scenes/strategy_guide", name = "strategy_guide";
  std::vector<Removal> removals;
  for (const char* element : {"sg_title", "sg_text", "sg_toc_title", "sg_toc_text", "sg_image_01", "sg_image_02",
                              "sg_image_03", "sg_image_04", "sg_image_05"})
    removals.push_back(lacking("strategy guide", folder, name, element));
  checkEach(folder, name, removals, turnPages);
}

TEST_F(ScenesLackingElementsTest, Credits) {
  const std::string folder = "data/main/scenes/credits", name = "credits";
  std::vector<Removal> removals;
  for (const char* element : {"e_credits_target", "e_credits_title", "e_credits_text"})
    removals.push_back(lacking("credits", folder, name, element));
  checkEach(folder, name, removals, noPoke);
}

TEST_F(ScenesLackingElementsTest, Untangle) {
  // The scene's script makes its strings at once: both templates are looked for.
  const std::string folder = "data/main/scenes/mg_untangle", name = "mg_untangle";
  checkEach(folder, name,
            {lacking("untangle", folder, name, "untangle_string"),
             lacking("untangle", folder, name, "untangle_string_tangled")},
            noPoke);
}

// Free tiles clicked in turn.
void clickTiles(HoScene* scene, int tick) {
  auto* mahjong = dynamic_cast<HoSceneMahjong*>(scene);
  ASSERT_NE(mahjong, nullptr);
  HoMahjongBoard* board = mahjong->board;
  if (!board || tick % 5 != 0 || board->placed.count == 0) return;
  HoMahjongTile* tile = board->placed.data[tick % board->placed.count];
  board->selectTile(tile, board->isTilePlayable(tile));
}

TEST_F(ScenesLackingElementsTest, Mahjong) {
  // The face templates are families ("mj_normal_..." and "mj_special..."): the line names the family when
  // none of it is left.
  const std::string folder = "data/main/scenes/mahjong", name = "mahjong";
  checkEach(folder, name,
            {lacking("mahjong", folder, name, "table"),
             {{"mj_normal_1", "mj_normal_2", "mj_normal_3"}, line("mahjong", folder, name, "mj_normal_...")},
             {{"mj_special_1"}, line("mahjong", folder, name, "mj_special...")}},
            clickTiles);
}

TEST_F(ScenesLackingElementsTest, Match3SecondGeneration) {
  const std::string folder = "data/main/scenes/lanterns", name = "lanterns";
  checkEach(folder, name, {lacking("match-3", folder, name, "match3")}, noPoke);
}

TEST_F(ScenesLackingElementsTest, Match3FirstGeneration) {
  // The class finds its elements through the script's "#mg_match3Properties": the line names the property
  // that names no element, the scene and its script.
  const std::string folder = "data/main/scenes/match3_orchard", name = "match3_orchard";
  const std::string where = " (match-3 scene " + name + ", " + folder + "/" + name + ".script)";
  std::vector<Removal> removals = {{{"table"}, "#mg_match3Properties.table je nepostojeci element" + where}};
  const char* figures[] = {"fig_ember", "fig_leaf", "fig_water", "fig_sun"};
  for (int i = 0; i < 4; i++)
    removals.push_back({{figures[i]}, "#mg_match3Properties.figures[" + std::to_string(i) +
                                          "].background names no element with a picture" + where});
  checkEach(folder, name, removals, noPoke);
}

// The gun aimed across the table and fired, the bubbles or balls in it swapped.
template <class Shooter>
void shoot(HoScene* scene, int tick) {
  auto* shooter = dynamic_cast<Shooter*>(scene);
  ASSERT_NE(shooter, nullptr);
  HoScriptContext* global = scene->scriptContext->globalContext();
  global->getVariable("##pointer_x")->value->setNumber(static_cast<float>(200 + (tick * 37) % 600));
  global->getVariable("##pointer_y")->value->setNumber(100);
  if (tick % 20 == 0) shooter->fire();
  if (tick % 50 == 25) {
    if constexpr (std::is_same_v<Shooter, HoSceneZuma>)
      shooter->swapBullets();
    else
      shooter->switchBubbles();
  }
}

TEST_F(ScenesLackingElementsTest, Shooters) {
  // Both shooters take the same four elements by name.
  struct Shooter {
    const char* what;
    const char* name;
    Poke poke;
  } shooters[] = {{"bubble shooter", "bubbleshooter", shoot<HoSceneBubbleShooter>},
                  {"ball-chain", "zuma", shoot<HoSceneZuma>}};
  for (const Shooter& shooter : shooters) {
    const std::string folder = std::string("data/main/scenes/") + shooter.name;
    std::vector<Removal> removals;
    for (const char* element : {"render", "gun", "place_00", "place_01"})
      removals.push_back(lacking(shooter.what, folder, shooter.name, element));
    checkEach(folder, shooter.name, removals, shooter.poke);
  }
}

}  // namespace
