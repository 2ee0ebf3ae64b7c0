// The hidden-object scene classes played from a copy of the sample's cellar that lacks an element the class
// uses: the play ends (no crash) and the log names the scene, its file and the element once. The list scene
// uses, by name, the riddle's reward ("#reward") and, as a zoom zone, "inventory_mho_background"; the
// interactive scene only families ("sil_..." items, "iho_..." pieces), so without one it has fewer items.
#include <gtest/gtest.h>

#include <string>

#include "game/HoSceneHo.h"
#include "game/HoSceneIho.h"
#include "support/SampleScenePlay.h"

namespace {

const std::string kFolder = "data/main/scenes/room2/ho_cellar";
const std::string kScene = kFolder + "/ho_cellar.scene";
const std::string kScript = kFolder + "/ho_cellar.script";

class HoScenesLackingElementsTest : public SampleSceneTest {
 protected:
  void SetUp() override {
    SampleSceneTest::SetUp();
    copySample(kFolder);
  }
};

// Every object found in turn, as clicks on them find them.
void findObjects(HoScene* scene, int tick) {
  HoSceneHo* hidden = HoSceneHo::of(scene);
  ASSERT_NE(hidden, nullptr);
  if (tick % 4 == 0) hidden->pickNextItem();
}

TEST_F(HoScenesLackingElementsTest, ListSceneWithoutItsRiddleReward) {
  // A riddle stage after the two stages, for a bottle the cellar does not have: once the lists are done
  // the riddle is skipped and the game finishes.
  ASSERT_TRUE(edit(kScript, "  call ho_do_init 0 8 2\n", "  set #ho_is_riddle 1\n  set #reward ho_bottle\n  call ho_do_init 0 8 2\n"));
  const std::string log = play(kFolder, "ho_cellar", 1500, findObjects);
  EXPECT_EQ(linesHolding(log, "hidden-object scene ho_cellar (" + kScene + ") has no element ho_bottle"), 1) << log;
}

void asZoomZone(HoScene* scene) { scene->kindFlags = (scene->kindFlags & ~kSceneLocation) | kSceneZoomZone; }

TEST_F(HoScenesLackingElementsTest, ZoomZoneListSceneWithoutItsListBackground) {
  // The cellar has no "inventory_mho_background": as a zoom zone it would draw its list there.
  const std::string log = play(kFolder, "ho_cellar", 300, findObjects, asZoomZone);
  EXPECT_EQ(linesHolding(log, "Missing element \"inventory_mho_background\" in scene ho_cellar (" + kScene + ")"), 1)
      << log;
}

TEST_F(HoScenesLackingElementsTest, InteractiveSceneWithoutAnItemOrAPiece) {
  // The cellar made an interactive scene: three items ("sil_vase", "sil_clock", "sil_mask"), a piece of each.
  const std::string folder = "data/main/scenes/room2/iho_cellar";
  writeFile(folder + "/iho_cellar.scene", readFile(kScene));
  writeFile(folder + "/iho_cellar.script", "fun iho_finished {\n  set #done 1\n}\n");
  for (const char* object : {"vase", "clock", "mask"})
    ASSERT_TRUE(edit(folder + "/iho_cellar.scene", std::string("O ho_") + object + "\n",
                     std::string("O iho_") + object + "_01\n"));
  const std::string whole = readFile(folder + "/iho_cellar.scene");
  struct Case {
    const char* element;
    int items;
  } cases[] = {{"sil_vase", 2}, {"sil_clock", 2}, {"iho_mask_01", 3}};
  for (const Case& c : cases) {
    writeFile(folder + "/iho_cellar.scene", whole);
    ASSERT_TRUE(removeElement(folder + "/iho_cellar.scene", c.element));
    int items = -1;
    play(folder, "iho_cellar", 300, [&items](HoScene* scene, int) {
      HoSceneIho* interactive = HoSceneIho::of(scene);
      ASSERT_NE(interactive, nullptr);
      interactive->updateItemBar();
      items = interactive->items.count;
    });
    EXPECT_EQ(items, c.items) << c.element;
  }
}

}  // namespace
