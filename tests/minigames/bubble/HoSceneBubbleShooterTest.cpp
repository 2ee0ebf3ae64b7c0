// The bubble shooter played on its own from a scene file and script: set-up from the table and templates,
// level records, the bullet against walls, ceiling and grid, matches, hanging and falling bubbles, gods,
// bombs and cannonballs, new rows, the death line and its reset, and the mends (a gun that can take no
// template, the content's unload, events that reset the game in the middle of a tick).
//
// The scene: a table of 384 x 720 at (512, 400) (left 320, right 704, top 40, bottom 760) and bubble
// templates of 48 (R 24, row height H = sqrt(48^2 - 24^2) = 41.569): 8 columns and trunc(720 / H) = 17 rows;
// field (c, r) lies at x = 344 + 48c (even r) or 368 + 48c (odd r), y = 64 + 41.569r. The gun stands at
// (512, 700) with "place_00" on it as its child (y 0), so the death line is the first row whose y passes
// 0 + 700: row 16 (y 729.1), index 16 x 8 = 128.
#include "minigames/bubble/HoSceneBubbleShooter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "SceneObjects/HoSceneStandalone.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "host/system/HostRandom.h"
#include "minigames/bubble/HoBubbleLevels.h"
#include "minigames/bubble/HoSceneBubbleShooterFigure.h"
#include "support/LogText.h"
#include "support/SceneTestSupport.h"
#include "support/TestContent.h"

namespace {

using Figure = HoSceneBubbleShooter::Figure;
using Field = HoSceneBubbleShooter::Field;

constexpr float kRowHeight = 41.569219f;

std::string element(const char* name, float w, float h, float x, float y, float z = 10, const char* parent = nullptr) {
  std::string text = std::string("O ") + name + "\nI " + name + ".png\n";
  if (parent) text += std::string("P ") + parent + "\n";
  char numbers[200];
  std::snprintf(numbers, sizeof numbers, "W %g\nH %g\nR 1\nK 0 1\nS 1\nK 0 1\nX 1\nK 0 %g\nY 1\nK 0 %g\nZ 1\nK 0 %g\n", w,
                h, x, y, z);
  return text + numbers;
}

// Five templates: 0 to 2 plain, 3 and 4 made special by the tests through their properties.
std::string sceneText() {
  return element("table", 384, 720, 512, 400, 50) + element("render", 384, 720, 512, 400, 40) +
         element("gun", 48, 64, 512, 700, 30) + element("place_00", 48, 48, 0, 0, -5, "gun") +
         element("place_01", 48, 48, 600, 720, 20) + element("bubble_00", 48, 48, -100, -100) +
         element("bubble_01", 48, 48, -100, -100) + element("bubble_02", 48, 48, -100, -100) +
         element("bubble_03", 48, 48, -100, -100) + element("bubble_04", 48, 48, -100, -100);
}

// Counts of every event, and the arguments of the last wall hit.
const char* const kEvents =
    "fun onGunFired %k {\n add $fired 1\n}\n"
    "fun onGunAddFigure %k {\n add $loaded 1\n set $loaded_kind %k\n}\n"
    "fun onGunChangeFigure {\n add $changed 1\n}\n"
    "fun onBulletHit %k %x %y {\n add $hits 1\n}\n"
    "fun onBulletWallHit %k %x %y {\n add $walls 1\n set $wall_x %x\n set $wall_y %y\n}\n"
    "fun onDestroyed %k {\n add $destroyed 1\n}\n"
    "fun onBubbleDrop %k {\n add $drops 1\n}\n"
    "fun onBubbleDroped %k {\n add $dropped 1\n}\n"
    "fun onNewRow {\n add $rows 1\n}\n"
    "fun onStartReset {\n add $ends 1\n}\n"
    "fun onReset {\n add $resets 1\n}\n";

class BubbleShooterTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    registerSceneMaker("HoSceneBubbleShooter", createHoSceneBubbleShooter);
    HoSceneBubbleShooter::dyingPause = 0;
    HoSceneBubbleShooter::lastBounceFrame = 0;
    runtimeSeedRand(7);
  }

  // The scene loaded and entered, with an empty grid unless the script fills it, played until set up.
  HoSceneBubbleShooter* load(const std::string& init = "", const std::string& extra = "", bool untilSetUp = true,
                             const std::string& events = kEvents) {
    writeFile("scenes/bubbleshooter/bubbleshooter.scene", sceneText());
    writeFile("scenes/bubbleshooter/bubbleshooter.script",
              extra + "init {\n set #_table $table\n set #e_start_with_random_rows 0\n set #_new_bubbles_after 0\n" +
                  init + "}\n" + events);
    HoScene* made = makeSceneOnItsOwn("scenes/bubbleshooter", "bubbleshooter");
    scenes.emplace_back(made);
    scene = dynamic_cast<HoSceneBubbleShooter*>(made);
    if (!scene) return nullptr;
    enterSceneOnItsOwn(scene);
    for (int i = 0; i < 5 && untilSetUp && !scene->setUpDone; i++) tick();
    return scene;
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; i++) tickSceneOnItsOwn(scene);
  }
  float count(const char* name) { return numberOf(*scene->scriptContext->getVariable(name)->value); }
  // A property of template element "bubble_0<kind>" (found by name: before the set-up the scene has no list).
  void setProperty(int kind, const char* name, float value) {
    const std::string element = "bubble_0" + std::to_string(kind);
    scene->findElement(element.c_str())->getProperty(HoApplication::intern(name), true)->value.setNumber(value);
  }
  Figure* put(int column, int row, int kind) { return scene->placeNewBubble(scene->fieldAt(column, row), kind); }
  // A bullet of that kind at (x, y) flying along (dx, dy).
  Figure* shoot(int kind, float x, float y, float dx, float dy) {
    scene->bullet = new Figure(scene, scene->templateAt(kind), kind);
    scene->bullet->stamp = scene->frameCounter;
    scene->bullet->moveTo(x, y);
    scene->bulletDx = dx;
    scene->bulletDy = dy;
    scene->cannonball = numberOf(scene->templateAt(kind)->getProperty(HoApplication::intern("cannonball"), true)->value) != 0;
    hideElementOf("place_00");
    return scene->bullet;
  }
  void hideElementOf(const char* name) { scene->findElement(name)->visible = 0; }
  // Flies the bullet until it is gone (at most `ticks` ticks).
  void flyOut(int ticks = 100) {
    for (int i = 0; i < ticks && scene->bullet; i++) scene->flyBullet();
  }
  bool inList(const EArray<Figure*, 0>& list, const Figure* bubble) {
    for (int i = 0; i < list.count; i++)
      if (list.data[i] == bubble) return true;
    return false;
  }

  HoSceneBubbleShooter* scene = nullptr;
};

TEST_F(BubbleShooterTest, SetsItsGridUpFromTheTableAndTheFirstTemplate) {
  ASSERT_TRUE(load());
  ASSERT_TRUE(scene->setUpDone);
  EXPECT_EQ(scene->columns, 8);
  EXPECT_EQ(scene->rows, 17);
  EXPECT_FLOAT_EQ(scene->diameter, 48);
  EXPECT_NEAR(scene->rowHeight, kRowHeight, 1e-3);
  EXPECT_FLOAT_EQ(scene->contactDistance, 36);
  EXPECT_EQ(scene->grid.count, 8 * 17);
  Field* evenField = scene->fieldAt(2, 4);
  Field* oddField = scene->fieldAt(2, 5);
  EXPECT_FLOAT_EQ(evenField->x, 344 + 96);
  EXPECT_NEAR(evenField->y, 64 + 4 * kRowHeight, 1e-3);
  EXPECT_FLOAT_EQ(oddField->x, 368 + 96);
  EXPECT_TRUE(scene->fieldAt(7, 5)->disabled);
  EXPECT_FALSE(scene->fieldAt(7, 4)->disabled);
  EXPECT_EQ(scene->deathIndex, 128);
  // Both gun places show a template's picture.
  EXPECT_NE(scene->findElement("place_00")->imageElement, nullptr);
  EXPECT_NE(scene->findElement("place_01")->imageElement, nullptr);
}

TEST_F(BubbleShooterTest, WaitsInSetUpUntilItsTableIsGiven) {
  writeFile("scenes/bubbleshooter/bubbleshooter.scene", sceneText());
  writeFile("scenes/bubbleshooter/bubbleshooter.script", "fun start {\n set #_table $table\n}\n");
  HoScene* made = makeSceneOnItsOwn("scenes/bubbleshooter", "bubbleshooter");
  scenes.emplace_back(made);
  scene = dynamic_cast<HoSceneBubbleShooter*>(made);
  ASSERT_TRUE(scene);
  enterSceneOnItsOwn(scene);
  tick(5);
  EXPECT_FALSE(scene->setUpDone);
  scene->scriptContext->getFunction("start")->call(true, nullptr);
  tick();
  EXPECT_TRUE(scene->setUpDone);
}

TEST_F(BubbleShooterTest, FillsItsFirstRowsFromTheLevelRecordOfItsCombination) {
  // Record 3 of 8 x 18 cells (as wide and high as the grid at least): the fill starts at record row
  // trunc(18 / 3) x 2 = 12, so record rows 12 to 14 are grid rows 0 to 2. An entry outside the cells and one
  // of a template index beyond the list make nothing.
  ASSERT_TRUE(load(" set #_combination 3\n", ";###3|8|18|0|12|1|7|12|2|2|13|0|7|13|1|9|12|1|4|14|9|\n"));
  ASSERT_EQ(scene->attached.count, 4);
  ASSERT_TRUE(scene->fieldAt(0, 0)->bubble);
  EXPECT_EQ(scene->fieldAt(0, 0)->bubble->kind, 1);
  EXPECT_EQ(scene->fieldAt(7, 0)->bubble->kind, 2);
  EXPECT_EQ(scene->fieldAt(2, 1)->bubble->kind, 0);
  // The last field of an odd row is disabled, yet the first fill gives it its bubble.
  EXPECT_EQ(scene->fieldAt(7, 1)->bubble->kind, 1);
  EXPECT_EQ(scene->fieldAt(4, 2)->bubble, nullptr);
}

TEST_F(BubbleShooterTest, ARecordNarrowerOrLowerThanTheGridLeavesItEmpty) {
  ASSERT_TRUE(load(" set #_combination 1\n", ";###1|7|20|0|13|1|\n"));
  EXPECT_EQ(scene->attached.count, 0);
  scenes.clear();
  ASSERT_TRUE(load(" set #_combination 1\n", ";###1|8|16|0|10|1|\n"));
  EXPECT_EQ(scene->attached.count, 0);
  scenes.clear();
  ASSERT_TRUE(load(" set #_combination 1\n", ";###1|8|17|0|10|1|\n"));
  EXPECT_EQ(scene->attached.count, 1);
}

TEST_F(BubbleShooterTest, RandomRowsUseOnlyPlainTemplates) {
  // Templates 3 and 4 are a bomb and a god: random rows never place them.
  writeFile("scenes/bubbleshooter/bubbleshooter.scene", sceneText());
  ASSERT_TRUE(load(" set #e_start_with_random_rows 4\n set #e_special_row 0\n", "", false));
  setProperty(3, "bomb", 1);
  setProperty(4, "god", 1);
  tick(3);
  ASSERT_TRUE(scene->setUpDone);
  EXPECT_EQ(scene->attached.count, 4 * 8);
  for (int i = 0; i < scene->attached.count; i++) EXPECT_LT(scene->attached.data[i]->kind, 3);
}

TEST_F(BubbleShooterTest, ASpecialRowGetsItsSpecialBubble) {
  // Every row is special; with 8 columns and a spacing of 2 the gap is trunc((4 - 1) / 2) = 1, so the
  // special bubble comes at column 2.
  ASSERT_TRUE(load(" set #e_start_with_random_rows 1\n set #e_special 4\n set #e_special_chance 2\n", "", false));
  setProperty(4, "god", 1);
  tick(3);
  ASSERT_TRUE(scene->setUpDone);
  ASSERT_TRUE(scene->fieldAt(2, 0)->bubble);
  EXPECT_EQ(scene->fieldAt(2, 0)->bubble->kind, 4);
  EXPECT_TRUE(scene->fieldAt(2, 0)->bubble->god);
}

// ---- the bullet against walls and ceiling ---------------------------------------------------------

TEST_F(BubbleShooterTest, AGrazeWithinOneUnitBouncesAndFliesOnInTheSameTick) {
  ASSERT_TRUE(load());
  // After its first unit step the box's right side is at 704.5: within 1 of the wall at 704.
  Figure* bullet = shoot(0, 679.5f, 400, 1, 0);
  scene->flyBullet();
  EXPECT_EQ(count("$walls"), 1);
  EXPECT_FLOAT_EQ(scene->bulletDx, -1);
  EXPECT_FLOAT_EQ(bullet->x, 680.5f - 19);
  EXPECT_FLOAT_EQ(bullet->y, 400);
  EXPECT_FLOAT_EQ(count("$wall_x"), 680.5f);
}

TEST_F(BubbleShooterTest, AnOvershootIsPutBackInsideAndStopsForTheTick) {
  ASSERT_TRUE(load());
  // After its first unit step the box's right side is at 706, more than 1 past the wall: x := 704 - 1 - 24.
  Figure* bullet = shoot(0, 681, 400, 1, 0);
  scene->flyBullet();
  EXPECT_EQ(count("$walls"), 1);
  EXPECT_FLOAT_EQ(bullet->x, 679);
  EXPECT_FLOAT_EQ(scene->bulletDx, -1);
  // The left wall likewise: after the step the box's left side is at 318, 2 past the wall at 320.
  bullet->moveTo(343, 300);
  scene->bulletDx = -1;
  scene->flyBullet();
  EXPECT_FLOAT_EQ(bullet->x, 320 + 1 + 24);
  EXPECT_FLOAT_EQ(scene->bulletDx, 1);
}

TEST_F(BubbleShooterTest, AtABouncingCeilingTheBulletComesBackDown) {
  ASSERT_TRUE(load());
  // The box's top reaches the ceiling (40) after one step; the other 19 steps go down again.
  Figure* bullet = shoot(0, 512, 65, 0, -1);
  scene->flyBullet();
  EXPECT_EQ(count("$walls"), 1);
  EXPECT_FLOAT_EQ(scene->bulletDy, 1);
  EXPECT_FLOAT_EQ(bullet->y, 64 + 19);
  EXPECT_EQ(scene->attached.count, 0);
}

TEST_F(BubbleShooterTest, AtAStickyCeilingTheBulletSticksInTheNearestFreeField) {
  ASSERT_TRUE(load(" set #_sticky_ceiling 1\n"));
  Figure* bullet = shoot(0, 500, 65, 0, -1);
  scene->flyBullet();
  EXPECT_EQ(scene->bullet, nullptr);
  ASSERT_EQ(scene->attached.count, 1);
  EXPECT_EQ(scene->fieldAt(3, 0)->bubble, bullet);
  EXPECT_FLOAT_EQ(bullet->x, 488);
  EXPECT_FLOAT_EQ(bullet->y, 64);
  EXPECT_EQ(count("$walls"), 0);
  // The gun loads its next bubble.
  EXPECT_TRUE(scene->findElement("place_00")->visible);
  EXPECT_EQ(count("$loaded"), 1);
}

TEST_F(BubbleShooterTest, ABulletAtTheBottomIsGoneWithoutAnEvent) {
  ASSERT_TRUE(load());
  shoot(0, 512, 730, 0, 1);
  scene->flyBullet();
  EXPECT_EQ(scene->bullet, nullptr);
  EXPECT_EQ(scene->dying.count + scene->attached.count, 0);
  EXPECT_EQ(count("$walls") + count("$hits"), 0);
}

TEST_F(BubbleShooterTest, ABulletFlyingForMoreThan500FramesDiesAndTheGunReloads) {
  ASSERT_TRUE(load(" set #_bullet_speed 0\n"));
  Figure* bullet = shoot(0, 512, 400, 0, -1);
  bullet->stamp = scene->frameCounter - 500;
  scene->flyBullet();
  EXPECT_TRUE(scene->bullet);
  bullet->stamp = scene->frameCounter - 501;
  scene->flyBullet();
  EXPECT_EQ(scene->bullet, nullptr);
  ASSERT_EQ(scene->dying.count, 1);
  EXPECT_EQ(scene->dying.data[0], bullet);
  EXPECT_EQ(scene->busy, 1);
  EXPECT_TRUE(scene->findElement("place_00")->visible);
}

// ---- matches, hanging bubbles, gods, bombs and cannonballs ----------------------------------------

TEST_F(BubbleShooterTest, ThreeOfAKindDieAndTwoGoBack) {
  ASSERT_TRUE(load());
  // Rows 0 and 1 of kind 1 hold two bubbles of kind 0 in row 2 at x 488 and 536; a bullet of kind 0 flying
  // up at x 512 touches them and sticks in field (3, 3) below them.
  for (int c = 0; c < 8; c++) put(c, 0, 1), put(c, 1, 1);
  Figure* left = put(3, 2, 0);
  Figure* right = put(4, 2, 0);
  Figure* bullet = shoot(0, 512, 500, 0, -1);
  flyOut();
  EXPECT_EQ(count("$hits"), 1);
  EXPECT_EQ(scene->fieldAt(3, 3)->bubble, nullptr);
  ASSERT_EQ(scene->dying.count, 3);
  EXPECT_TRUE(inList(scene->dying, bullet) && inList(scene->dying, left) && inList(scene->dying, right));
  EXPECT_EQ(scene->busy, 3);
  EXPECT_EQ(scene->attached.count, 16);
  EXPECT_EQ(scene->fieldAt(3, 2)->bubble, nullptr);
  EXPECT_EQ(scene->falling.count, 0);

  // Two of a kind only: the pair stays in the grid and the bullet with it.
  scene->dying.deleteAll();
  scene->busy = 0;
  Figure* single = put(5, 2, 2);
  Figure* second = shoot(2, 560, 500, 0, -1);
  flyOut();
  EXPECT_EQ(scene->dying.count, 0);
  EXPECT_TRUE(inList(scene->attached, single));
  EXPECT_TRUE(inList(scene->attached, second));
  EXPECT_NE(second->field, nullptr);
}

TEST_F(BubbleShooterTest, BubblesLeftHangingFallUnlessTheyAreNodrop) {
  ASSERT_TRUE(load());
  setProperty(3, "nodrop", 1);
  // Two bubbles of kind 0 in row 0 hold a kind-2 bubble and a nodrop bubble below them in row 1.
  put(3, 0, 0);
  put(4, 0, 0);
  Figure* hanging = put(3, 1, 2);
  Figure* stuck = put(2, 1, 3);
  Figure* third = put(5, 0, 0);
  scene->matchTest(third);
  EXPECT_EQ(scene->dying.count, 3);
  ASSERT_EQ(scene->falling.count, 1);
  EXPECT_EQ(scene->falling.data[0], hanging);
  EXPECT_EQ(count("$drops"), 1);
  EXPECT_TRUE(inList(scene->attached, stuck));
  EXPECT_EQ(scene->fieldAt(3, 1)->bubble, nullptr);
  // It falls at the drop speed until the table's bottom less R, then is gone.
  const float y = hanging->y;
  scene->dropFalling();
  EXPECT_FLOAT_EQ(hanging->y, y + 20);
  for (int i = 0; i < 100 && scene->falling.count; i++) scene->dropFalling();
  EXPECT_EQ(scene->falling.count, 0);
  EXPECT_EQ(count("$dropped"), 1);
}

TEST_F(BubbleShooterTest, AGodBubbleIsNeverTakenIntoAMatch) {
  ASSERT_TRUE(load());
  setProperty(4, "god", 1);
  // Two gods of kind 4 and a shot god of kind 4: the flood starts at the shot one and takes no god.
  put(3, 0, 4);
  put(4, 0, 4);
  Figure* shot = put(4, 1, 4);
  scene->matchTest(shot);
  EXPECT_EQ(scene->dying.count, 0);
  EXPECT_EQ(scene->attached.count, 3);
}

TEST_F(BubbleShooterTest, ABombDestroysWhatIsInReachButNotAGod) {
  ASSERT_TRUE(load());
  setProperty(3, "bomb", 1);
  setProperty(4, "god", 1);
  // A bomb of strength 1 reaches 48 + 4.8 from where it lands: its own field's neighbours, not two fields
  // away.
  for (int c = 0; c < 8; c++) put(c, 0, 1);
  Figure* god = put(4, 1, 4);
  Figure* far = put(0, 1, 2);
  Figure* bomb = shoot(3, 464, 500, 0, -1);
  flyOut();
  ASSERT_EQ(bomb->field, nullptr);
  EXPECT_TRUE(inList(scene->dying, bomb));
  EXPECT_TRUE(inList(scene->attached, god));
  EXPECT_TRUE(inList(scene->attached, far));
  // It lands in field (2, 1) at (464, 105.6): of row 0 only (2, 0) and (3, 0) at x 440 and 488 lie within
  // 52.8 (48 away); the dying list is sorted by distance, the bomb itself first.
  ASSERT_EQ(scene->dying.count, 3);
  EXPECT_EQ(scene->dying.data[0], bomb);
  for (int i = 1; i < scene->dying.count; i++)
    EXPECT_LE(scene->dying.data[i - 1]->distance, scene->dying.data[i]->distance);
  EXPECT_EQ(scene->fieldAt(2, 0)->bubble, nullptr);
  EXPECT_EQ(scene->fieldAt(3, 0)->bubble, nullptr);
  EXPECT_NE(scene->fieldAt(4, 0)->bubble, nullptr);
  EXPECT_NE(scene->fieldAt(1, 0)->bubble, nullptr);
}

TEST_F(BubbleShooterTest, ACannonballGoesThroughTheGridSparingGodsAndIsUsedUpAtTheCeiling) {
  ASSERT_TRUE(load());
  setProperty(3, "cannonball", 1);
  setProperty(4, "god", 1);
  // Flying up at x 500 it passes within 48 of the bubble at (488, 147.1) and of the god at (536, 64).
  Figure* inWay = put(3, 2, 1);
  Figure* god = put(4, 0, 4);
  Figure* aside = put(0, 0, 1);
  Figure* ball = shoot(3, 500, 500, 0, -1);
  flyOut();
  EXPECT_EQ(scene->bullet, nullptr);
  EXPECT_TRUE(inList(scene->dying, inWay));
  EXPECT_TRUE(inList(scene->dying, ball));
  EXPECT_TRUE(inList(scene->attached, god));
  EXPECT_TRUE(inList(scene->attached, aside));
  // Used up at the ceiling in the nearest free field's place, without sticking.
  EXPECT_EQ(ball->field, nullptr);
  EXPECT_FLOAT_EQ(ball->y, 64);
}

TEST_F(BubbleShooterTest, ANonStickyBubbleBouncesTheBullet) {
  ASSERT_TRUE(load());
  setProperty(3, "nosticky", 1);
  Figure* wall = put(3, 4, 3);
  Figure* bullet = shoot(0, wall->x, wall->y + 60, 0, -1);
  scene->frameCounter += 10;
  scene->flyBullet();
  EXPECT_EQ(count("$walls"), 1);
  EXPECT_EQ(scene->attached.count, 1);
  EXPECT_EQ(scene->bullet, bullet);
  // Head-on: e = 180, a = 180, theta = (180 + 90) x 2 - 180 = 360: straight down again.
  EXPECT_NEAR(scene->bulletDx, 0, 1e-3);
  EXPECT_NEAR(scene->bulletDy, 1, 1e-3);
}

// ---- rows, the gun and the end of a game ----------------------------------------------------------

TEST_F(BubbleShooterTest, ANewRowPushesEveryBubbleOneRowDownAndFlipsTheParity) {
  ASSERT_TRUE(load(" set #e_special_row 0\n"));
  Figure* a = put(0, 0, 1);
  Figure* b = put(0, 1, 2);
  const float ay = a->y, by = b->y;
  ASSERT_TRUE(scene->parity);
  scene->addRow();
  EXPECT_EQ(count("$rows"), 1);
  EXPECT_FALSE(scene->parity);
  EXPECT_NEAR(a->y, ay + kRowHeight, 1e-3);
  EXPECT_NEAR(b->y, by + kRowHeight, 1e-3);
  EXPECT_EQ(a->field, scene->fieldAt(0, 1));
  EXPECT_EQ(b->field, scene->fieldAt(0, 2));
  // The new top row is a shifted one (it lies as the row two rows down): its last field is disabled and
  // empty, the others hold new bubbles; the grid keeps its size.
  EXPECT_EQ(scene->grid.count, 8 * 17);
  for (int c = 0; c < 7; c++) {
    Field* field = scene->fieldAt(c, 0);
    ASSERT_TRUE(field->bubble);
    EXPECT_FLOAT_EQ(field->x, 368 + 48 * c);
    EXPECT_FLOAT_EQ(field->y, 64);
    EXPECT_FALSE(field->disabled);
  }
  EXPECT_TRUE(scene->fieldAt(7, 0)->disabled);
  EXPECT_EQ(scene->fieldAt(7, 0)->bubble, nullptr);
  // Neighbours follow the flipped parity: the old top row, now row 1 and unshifted, meets the shifted new
  // row at c - 1 and c, so the bubble at (0, 1) hangs from the new row's (0, 0); nothing falls.
  Field* around[6];
  const int n = scene->neighbours(scene->fieldAt(0, 1), around);
  bool touchesNewRow = false;
  for (int i = 0; i < n; i++) touchesNewRow |= around[i] == scene->fieldAt(0, 0);
  EXPECT_TRUE(touchesNewRow);
  EXPECT_EQ(scene->falling.count, 0);
}

TEST_F(BubbleShooterTest, ANewRowComesAfterTheGivenShots) {
  ASSERT_TRUE(load(" set #_new_bubbles_after 2\n set #e_special_row 0\n"));
  scene->shots = 1;
  scene->newRowTest();
  EXPECT_EQ(count("$rows"), 0);
  scene->shots = 2;
  scene->newRowTest();
  EXPECT_EQ(count("$rows"), 1);
  EXPECT_EQ(scene->shots, 0);
  // Not while bubbles are dying.
  scene->shots = 2;
  scene->busy = 1;
  scene->newRowTest();
  EXPECT_EQ(count("$rows"), 1);
}

TEST_F(BubbleShooterTest, FiringAimsAtThePointerAndTheGunReloadsAfterTheLanding) {
  ASSERT_TRUE(load());
  HoScriptVariable* px = scene->scriptContext->getVariable("##pointer_x");
  HoScriptVariable* py = scene->scriptContext->getVariable("##pointer_y");
  px->value->setNumber(512);
  py->value->setNumber(300);
  tick();
  // Straight up: the gun's angle is 180 and the aim point lies on the ceiling above it.
  EXPECT_NEAR(numberOf(scene->gun->angle), 180, 1e-3);
  EXPECT_NEAR(scene->aimX, 512, 0.01);
  EXPECT_NEAR(scene->aimY, 40, 0.01);
  scene->cooldown = 0;
  scene->fire();
  ASSERT_TRUE(scene->bullet);
  EXPECT_EQ(count("$fired"), 1);
  EXPECT_FALSE(scene->findElement("place_00")->visible);
  EXPECT_NEAR(scene->bulletDx, 0, 1e-3);
  EXPECT_NEAR(scene->bulletDy, -1, 1e-3);
  EXPECT_FLOAT_EQ(scene->bullet->x, 512);
  EXPECT_FLOAT_EQ(scene->bullet->y, 700);
  // No second bullet while one flies.
  Figure* first = scene->bullet;
  scene->fire();
  EXPECT_EQ(scene->bullet, first);
  // Up 660 units to the ceiling, back down to the bottom, 20 units a tick.
  tick(80);
  EXPECT_EQ(scene->bullet, nullptr);
  EXPECT_TRUE(scene->findElement("place_00")->visible);
  // Aiming below the horizontal is held at 99.9 or 260.1 degrees and keeps the aim point.
  px->value->setNumber(900);
  py->value->setNumber(720);
  tick();
  EXPECT_NEAR(numberOf(scene->gun->angle), 99.9f, 1e-3);
  EXPECT_NEAR(scene->aimX, 512, 0.01);
  px->value->setNumber(100);
  tick();
  EXPECT_NEAR(numberOf(scene->gun->angle), 260.1f, 1e-3);
}

TEST_F(BubbleShooterTest, SwitchingSwapsTheTwoBubblesOfTheGun) {
  ASSERT_TRUE(load());
  scene->currentKind = 1;
  scene->nextKind = 2;
  scene->switchBubbles();
  EXPECT_EQ(scene->currentKind, 2);
  EXPECT_EQ(scene->nextKind, 1);
  EXPECT_EQ(scene->findElement("place_00")->imageElement, scene->templateAt(2));
  EXPECT_EQ(scene->findElement("place_01")->imageElement, scene->templateAt(1));
  EXPECT_EQ(count("$changed"), 1);
  // Not while a bullet flies.
  shoot(0, 512, 500, 0, -1);
  scene->switchBubbles();
  EXPECT_EQ(scene->currentKind, 2);
}

TEST_F(BubbleShooterTest, NextBubblesComeByChance) {
  ASSERT_TRUE(load());
  // Template 2 takes all the chance there is; it is chosen whatever the draw.
  setProperty(2, "chance", 100);
  for (int i = 0; i < 20; i++) {
    hideElementOf("place_00");
    scene->loadNextBubble();
    EXPECT_EQ(scene->nextKind, 2);
  }
  EXPECT_EQ(count("$loaded"), 20);
}

TEST_F(BubbleShooterTest, ABubbleAtTheDeathLineEndsTheGameAndItIsResetTwoHundredFramesLater) {
  ASSERT_TRUE(load());
  put(0, 0, 1);
  put(0, 16, 2);
  tick();
  EXPECT_EQ(count("$ends"), 1);
  EXPECT_EQ(scene->attached.count, 0);
  EXPECT_EQ(scene->dying.count, 2);
  EXPECT_EQ(scene->busy, 3);
  const int resetAt = scene->resetTime;
  EXPECT_EQ(resetAt, scene->frameCounter + 200);
  while (scene->frameCounter < resetAt) {
    EXPECT_EQ(count("$resets"), 0);
    tick();
  }
  tick();
  EXPECT_EQ(count("$resets"), 1);
  EXPECT_EQ(count("$ends"), 1);
  EXPECT_FALSE(scene->setUpDone);
  EXPECT_EQ(scene->dying.count, 0);
  // It sets itself up again.
  tick();
  EXPECT_TRUE(scene->setUpDone);
}

TEST_F(BubbleShooterTest, AsTheMainSceneItsResetStillComesTwoHundredUpdatesAfterTheGameEnds) {
  // Played as a content's main scene, one drawn frame before each tick as the application runs them: the
  // content's drawing counts a frame for its main scene, but the game's delays count updates only. The reset
  // comes at the first update whose count passes the end's count + 200: 201 updates later, no floating test
  // running in between.
  ASSERT_TRUE(load());
  std::unique_ptr<HoContent, void (*)(HoContent*)> content(makeTestContent(), destroyTestContent);
  content->mainScene = scene;
  put(0, 0, 1);
  put(0, 16, 2);
  int endedAt = -1, resetAt = -1;
  for (int update = 1; update <= 400 && resetAt < 0; update++) {
    content->render();
    tick();
    if (endedAt < 0 && count("$ends") == 1) endedAt = update;
    if (resetAt < 0 && count("$resets") == 1) resetAt = update;
  }
  ASSERT_GT(endedAt, 0);
  ASSERT_GT(resetAt, 0);
  EXPECT_EQ(resetAt - endedAt, 201);
}

TEST_F(BubbleShooterTest, DyingBubblesShrinkThenStopAndGo) {
  ASSERT_TRUE(load());
  put(3, 0, 0);
  put(4, 0, 0);
  Figure* third = put(5, 0, 0);
  scene->matchTest(third);
  ASSERT_EQ(scene->busy, 3);
  scene->animateDying();
  EXPECT_EQ(count("$destroyed"), 3);
  EXPECT_NEAR(third->scaleX, 0.99f, 1e-4);
  int steps = 1;
  while (third->scaleX > 0 && steps < 110) scene->animateDying(), steps++;
  EXPECT_GE(steps, 100);
  EXPECT_LE(steps, 101);
  EXPECT_EQ(scene->busy, 3);
  scene->animateDying();
  EXPECT_EQ(scene->busy, 0);
  EXPECT_EQ(scene->dying.count, 3);
  // They go 1000 frames after they stopped shrinking.
  scene->frameCounter += 1002;
  scene->animateDying();
  EXPECT_EQ(scene->dying.count, 0);
}

// ---- mends ----------------------------------------------------------------------------------------

TEST_F(BubbleShooterTest, WhenNoTemplateMayGoIntoTheGunItStaysNotSetUpAndSaysSo) {
  ASSERT_TRUE(load("", "", false));
  for (int k = 0; k < 5; k++) setProperty(k, "gunshot_disable", 1);
  clearLogBuffer();
  tick(10);
  EXPECT_FALSE(scene->setUpDone);
  const std::string log = logText();
  EXPECT_NE(log.find("gunshot_disable"), std::string::npos) << log;
  EXPECT_EQ(log.find("gunshot_disable"), log.rfind("gunshot_disable")) << "reported once";
  // Once one may, the game sets itself up with it in the gun.
  setProperty(1, "gunshot_disable", 0);
  tick();
  EXPECT_TRUE(scene->setUpDone);
  EXPECT_EQ(scene->currentKind, 1);
  EXPECT_EQ(scene->nextKind, 1);
}

TEST_F(BubbleShooterTest, TheContentsUnloadReleasesTheScenesElementsAndScriptButAResetKeepsThem) {
  ASSERT_TRUE(load());
  put(0, 0, 1);
  HoScriptContext* script = scene->scriptContext;
  const int elements = scene->elements.count;
  ASSERT_GT(elements, 0);
  scene->scriptContext->getFunction("bubbleshooter_reset")->call(true, nullptr);
  EXPECT_EQ(count("$resets"), 1);
  EXPECT_EQ(scene->scriptContext, script);
  EXPECT_EQ(scene->elements.count, elements);
  EXPECT_EQ(scene->attached.count, 0);
  EXPECT_FALSE(scene->setUpDone);

  tick(2);
  ASSERT_TRUE(scene->setUpDone);
  put(0, 0, 1);
  scene->unload();
  EXPECT_EQ(scene->elements.count, 0);
  ASSERT_NE(scene->scriptContext, nullptr);
  EXPECT_EQ(scene->scriptContext->variables.find(HoApplication::intern("$resets")), nullptr);
  EXPECT_EQ(scene->attached.count, 0);
  EXPECT_EQ(scene->grid.count, 0);
  // The fresh script has the game's natives again.
  HoScriptFunction* reset = scene->scriptContext->getFunction("bubbleshooter_reset");
  EXPECT_NE(reset->nativeBody, nullptr);
  EXPECT_EQ(reset->nativeReceiver, scene);
}

TEST_F(BubbleShooterTest, AResetAskedForByAnEventWaitsForTheEndOfTheTick) {
  // The hit event resets the game while the bullet is landing.
  std::string events = kEvents;
  const std::string hit = "fun onBulletHit %k %x %y {\n add $hits 1\n}\n";
  events.replace(events.find(hit), hit.size(), "fun onBulletHit {\n add $hits 1\n call bubbleshooter_reset\n}\n");
  ASSERT_TRUE(load("", "", true, events));
  for (int c = 0; c < 8; c++) put(c, 0, 1);
  shoot(0, 512, 400, 0, -1);
  tick(30);
  EXPECT_EQ(count("$hits"), 1);
  EXPECT_EQ(count("$resets"), 1);
  EXPECT_EQ(scene->bullet, nullptr);
}

TEST_F(BubbleShooterTest, TheGameEndNativeEndsTheGameAtOnce) {
  ASSERT_TRUE(load());
  put(0, 0, 1);
  scene->scriptContext->getFunction("bubbleshooter_effect_reset")->call(true, nullptr);
  EXPECT_EQ(count("$ends"), 1);
  EXPECT_EQ(scene->attached.count, 0);
  EXPECT_GT(scene->resetTime, 0);
  scene->scriptContext->getFunction("e_new_row")->call(true, nullptr);
  EXPECT_EQ(count("$rows"), 0) << "no new row while the reset is pending";
}

// ---- level lines ----------------------------------------------------------------------------------

struct LevelCase {
  const char* text;
  int stored;
  const char* logPart;  // "" when nothing is logged
};

class BubbleLevelLinesTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(BubbleLevelLinesTest, ReadsOrRefuses) {
  const LevelCase& c = GetParam();
  HoBubbleLevelTable table;
  clearLogBuffer();
  EXPECT_EQ(readBubbleLevelLines(c.text, std::strlen(c.text), "levels.script", &table), c.stored);
  const std::string log = logText();
  if (c.logPart[0]) {
    EXPECT_NE(log.find(c.logPart), std::string::npos) << log;
    EXPECT_NE(log.find("levels.script"), std::string::npos) << log;
  } else {
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BubbleLevelLinesTest,
    ::testing::Values(LevelCase{";###0|2|2|0|0|1|", 1, ""}, LevelCase{"no level here\n;## 1|2|2|\n", 0, ""},
                      LevelCase{";###100|2|2|0|0|1|", 0, "slot 100 outside 0-99"},
                      LevelCase{";###99|2|2|", 1, ""},
                      LevelCase{";###5|2|2|0|0|1|2|0|1|0|2|1|", 1, "2 entries outside its 2 x 2 cells"},
                      LevelCase{";###5|1025|1|", 0, "larger than"},
                      LevelCase{";###5|300|300|", 0, "larger than"},
                      LevelCase{";###5|99999999999999999999|99999999999999999999|", 0, "larger than"},
                      LevelCase{";###5|2|", 0, "without its slot"}, LevelCase{";###5|2|2|0|0", 1, "malformed"},
                      LevelCase{";###5|2|2|0|x|1|", 1, "malformed"},
                      LevelCase{";###1|2|2|\r;###2|2|2|\n;###3|2|2|", 3, ""}));

TEST(BubbleLevelLines, ALaterRecordOfASlotReplacesTheEarlierOne) {
  HoBubbleLevelTable table;
  const char text[] = "; levels\n;###4|3|5|0|0|1|\nother text ;###4|2|6|1|2|7|0|4|258|1|5|0| trailing\n";
  EXPECT_EQ(readBubbleLevelLines(text, sizeof text - 1, "t", &table), 2);
  const HoBubbleLevel* level = table.at(4);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->width, 2);
  EXPECT_EQ(level->height, 6);
  EXPECT_EQ(level->size, 12);
  EXPECT_EQ(level->cell(1, 2), 7);
  EXPECT_EQ(level->cell(0, 4), 2) << "low 8 bits of 258";
  EXPECT_EQ(level->cell(1, 5), 0);
  EXPECT_EQ(level->cell(0, 0), HoBubbleLevel::kEmpty);
  EXPECT_EQ(level->firstRow, 2);
  EXPECT_EQ(level->lastRow, 5);
  EXPECT_EQ(table.at(-1), nullptr);
  EXPECT_EQ(table.at(100), nullptr);
}

TEST(BubbleLevelLines, ARecordWithoutEntriesHasItsHeightAsFirstRowAndZeroAsLast) {
  HoBubbleLevelTable table;
  const char text[] = ";###0|4|9|";
  readBubbleLevelLines(text, sizeof text - 1, "t", &table);
  ASSERT_TRUE(table.at(0));
  EXPECT_EQ(table.at(0)->firstRow, 9);
  EXPECT_EQ(table.at(0)->lastRow, 0);
}

}  // namespace
