// The ball-chain shooter played on its own from a scene file and script: the path, the chain's speed,
// slow motion, gaps that roll back, matches, bombs, the bullet's flight, insertion and reload, the mends
// (a single ball kind, an insertion from close by, a reset asked for by an event, the content's unload),
// and the gun's places drawn with runtime loading.
//
// The scene: balls of 32 x 32 (diameter 32, touching at 16 + 16 = 32 path units), the gun at (512, 600),
// and a straight path from (100, 300) to (1100, 300) unless a test gives other main points.
#include "minigames/zuma/HoSceneZuma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SceneObjects/HoSceneStandalone.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "host/system/HostRandom.h"
#include "minigames/zuma/HoSceneZumaFigure.h"
#include "support/LogText.h"
#include "support/SceneDrawSupport.h"
#include "support/SceneTestSupport.h"

namespace {

using Figure = HoSceneZuma::Figure;

std::string element(const char* name, float w, float h, float x, float y, float z = 10) {
  char text[300];
  std::snprintf(text, sizeof text, "O %s\nI %s.png\nW %g\nH %g\nR 1\nK 0 1\nS 1\nK 0 1\nX 1\nK 0 %g\nY 1\nK 0 %g\nZ 1\nK 0 %g\n",
                name, name, w, h, x, y, z);
  return text;
}

const char* const kEvents =
    "fun onGunFired %t %c %x %y {\n add $fired 1\n}\n"
    "fun onHit %t %c %x %y {\n add $hits 1\n}\n"
    "fun onDestroyed %t %c {\n add $destroyed 1\n}\n"
    "fun onBallReachedEnd %t %c {\n add $ended 1\n}\n"
    "fun first_ball_position %t %c %x %y %percent %count %position {\n set $percent %percent\n"
    " set $count %count\n set $position %position\n}\n"
    "fun have_special %flag {\n add $special_calls 1\n set $special %flag\n}\n";

class ZumaTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    registerSceneMaker("HoSceneZuma", createHoSceneZuma);
    HoSceneZuma::shared = HoSceneZuma::Shared();
    runtimeSeedRand(11);
  }

  // Loaded with `kinds` ball kinds and the given main points, entered and played until ready.
  HoSceneZuma* load(const std::string& init = "", int kinds = 3,
                    std::vector<std::pair<float, float>> points = {{100, 300}, {1100, 300}},
                    const std::string& events = kEvents, const std::string& extraElements = "") {
    std::string text = element("render", 1024, 768, 512, 384, 40) + element("gun", 48, 48, 512, 600, 30) +
                       element("place_00", 32, 32, 512, 600, 20) + element("place_01", 32, 32, 560, 620, 20);
    for (int k = 0; k < kinds; k++) {
      char name[16];
      std::snprintf(name, sizeof name, "ball_%02d", k);
      text += element(name, 32, 32, -100, -100);
    }
    for (size_t i = 0; i < points.size(); i++) {
      char name[16];
      std::snprintf(name, sizeof name, "point_%02d", static_cast<int>(i));
      text += element(name, 16, 16, points[i].first, points[i].second);
    }
    writeFile("scenes/zuma/zuma.scene", text + extraElements);
    writeFile("scenes/zuma/zuma.script",
              "init {\n set #zuma_main_points $point\n set #zuma_enable 1\n" + init + "}\n" + events);
    HoScene* made = makeSceneOnItsOwn("scenes/zuma", "zuma");
    scenes.emplace_back(made);
    scene = dynamic_cast<HoSceneZuma*>(made);
    if (!scene) return nullptr;
    enterSceneOnItsOwn(scene);
    for (int i = 0; i < 5 && !scene->ready; i++) tick();
    return scene;
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; i++) tickSceneOnItsOwn(scene);
  }
  float count(const char* name) { return numberOf(*scene->scriptContext->getVariable(name)->value); }
  void set(const char* name, float value) { scene->scriptContext->getVariable(name)->value->setNumber(value); }
  // A ball of that colour (or type) appended to the chain at path position p.
  Figure* ball(int colour, int p, int type = HoSceneZuma::kNormal) {
    ESceneElement* picture = type == HoSceneZuma::kNormal ? scene->kindAt(colour) : scene->kindAt(0);
    auto* figure = new Figure(scene, picture, type, type == HoSceneZuma::kNormal ? colour : -1);
    figure->setPathPosition(p);
    scene->chain.add(figure);
    return figure;
  }
  std::vector<int> positions() {
    std::vector<int> out;
    for (int i = 0; i < scene->chain.count; i++) out.push_back(scene->chain.data[i]->pathPosition);
    return out;
  }
  // A chain that does not move by itself (a new ball still comes once the first one lies past 100 + 32).
  void stillChain() {
    set("#zuma_normal_speed", 0);
    set("#zuma_normal_speed_after", 0);
  }

  HoSceneZuma* scene = nullptr;
};

TEST_F(ZumaTest, AStraightPathOfLengthLGivesAboutLPointsOneUnitApart) {
  ASSERT_TRUE(load());
  ASSERT_TRUE(scene->ready);
  EXPECT_NEAR(scene->pathLength, 1000, 0.5);
  EXPECT_NEAR(scene->pointCount(), 1000, 2);
  for (int p : {0, 1, 500, scene->pointCount() - 1}) {
    EXPECT_NEAR(scene->pointX(p), 101 + p, 0.05) << p;
    EXPECT_NEAR(scene->pointY(p), 300, 0.01) << p;
    EXPECT_NEAR(scene->direction(p), 90, 0.01) << p;
  }
  // A marker per main point: the first at the start with its element hidden, the last at the end.
  ASSERT_EQ(scene->markers.count, 2);
  EXPECT_EQ(scene->markers.data[0]->pathPosition, 0);
  EXPECT_FALSE(scene->findElement("point_00")->visible);
  EXPECT_EQ(scene->markers.data[1]->pathPosition, scene->pointCount());
  EXPECT_FLOAT_EQ(numberOf(scene->findElement("point_01")->z), 5000);
}

TEST_F(ZumaTest, ACurvedPathPassesItsMainPointsAndMarksThem) {
  ASSERT_TRUE(load("", 3, {{100, 300}, {400, 100}, {700, 300}, {900, 500}}));
  ASSERT_EQ(scene->markers.count, 4);
  for (int k = 1; k < 3; k++) {
    const int p = scene->markers.data[k]->pathPosition;
    const float x = k == 1 ? 400 : 700, y = k == 1 ? 100 : 300;
    EXPECT_LT(std::hypot(scene->pointX(p) - x, scene->pointY(p) - y), 1.5f) << k;
  }
  // Consecutive points are one unit apart.
  for (int p = 1; p < scene->pointCount(); p += 97)
    EXPECT_NEAR(std::hypot(scene->pointX(p) - scene->pointX(p - 1), scene->pointY(p) - scene->pointY(p - 1)), 1, 1e-3);
  EXPECT_GT(scene->pathLength, 1000);
}

TEST_F(ZumaTest, FewerThanTwoMainPointsMakeNoPathAndTheGameNeverGetsReady) {
  ASSERT_TRUE(load("", 3, {{100, 300}}));
  EXPECT_FALSE(scene->ready);
  EXPECT_EQ(scene->pointCount(), 0);
}

struct SpeedCase {
  float spawned;
  int step;
};

class ZumaSpeedTest : public ZumaTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(ZumaSpeedTest, TheChainSlowsFromTheStartSpeedToTheNormalSpeedOverTheFirstFiftyBalls) {
  // Speed = (40 - 1) / 50 x (50 - c) + 1 below c = 50, then 1; a lone ball short of the spawn room moves by
  // its whole part.
  ASSERT_TRUE(load());
  Figure* first = ball(0, 110);
  scene->spawned = GetParam().spawned;
  scene->stepChain();
  EXPECT_EQ(first->pathPosition, 110 + GetParam().step);
  EXPECT_EQ(scene->chain.count, 1);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ZumaSpeedTest,
                         ::testing::Values(SpeedCase{0, 40}, SpeedCase{25, 20}, SpeedCase{49, 1}, SpeedCase{50, 1},
                                           SpeedCase{200, 1}));

TEST_F(ZumaTest, TheFirstBallEntersAtTheSpawnPositionAndNewOnesFollowWhenThereIsRoom) {
  ASSERT_TRUE(load(" set #zuma_special_chance 0\n"));
  tick();
  ASSERT_EQ(scene->chain.count, 1);
  EXPECT_EQ(scene->chain.data[0]->pathPosition, 140);
  EXPECT_EQ(scene->spawned, 1);
  // At 140 the first ball is past 100 + 32: a new one comes in behind it and pushes it on.
  tick();
  ASSERT_EQ(scene->chain.count, 2);
  const std::vector<int> p = positions();
  EXPECT_LT(p[0], p[1]);
  EXPECT_EQ(p[1] - p[0], 32);
}

TEST_F(ZumaTest, InSlowMotionTheChainMovesOneUnitEveryFiveTicks) {
  ASSERT_TRUE(load());
  Figure* first = ball(0, 110);
  scene->slowCounter = 20;
  std::vector<int> seen;
  for (int i = 0; i < 10; i++) {
    scene->stepChain();
    seen.push_back(first->pathPosition);
  }
  EXPECT_EQ(seen, (std::vector<int>{110, 110, 110, 110, 111, 111, 111, 111, 111, 112}));
  EXPECT_EQ(scene->slowCounter, 10);
}

TEST_F(ZumaTest, AGapWithMatchingColoursRollsBackFiveUnitsATickAndIsMatchedWhenItCloses) {
  ASSERT_TRUE(load());
  stillChain();
  ball(0, 120);
  Figure* front = ball(0, 220);
  Figure* beyond = ball(0, 252);
  scene->stepChain();
  EXPECT_EQ(front->pathPosition, 215);
  EXPECT_EQ(beyond->pathPosition, 247) << "the part ahead rolls back with it";
  for (int i = 0; i < 30 && scene->chain.count == 3; i++) scene->stepChain();
  // Three of a kind once it touched.
  EXPECT_EQ(scene->chain.count, 0);
  EXPECT_EQ(scene->dyingFigures.count, 3);
  EXPECT_EQ(count("$destroyed"), 3);
}

TEST_F(ZumaTest, AGapWithDifferentColoursStaysOpen) {
  ASSERT_TRUE(load());
  stillChain();
  ball(0, 120);
  Figure* front = ball(1, 220);
  for (int i = 0; i < 10; i++) scene->stepChain();
  EXPECT_EQ(front->pathPosition, 220);
}

TEST_F(ZumaTest, AClosedGapOfTwoOfAKindStaysInTheChain) {
  ASSERT_TRUE(load());
  stillChain();
  ball(1, 88);
  ball(0, 120);
  Figure* front = ball(0, 220);
  ball(2, 252);
  for (int i = 0; i < 30; i++) scene->stepChain();
  EXPECT_EQ(front->pathPosition, 152);
  EXPECT_EQ(positions(), (std::vector<int>{88, 120, 152, 184}));
  EXPECT_EQ(scene->dyingFigures.count, 0);
}

TEST_F(ZumaTest, ABombDestroysTheBallsWithinItsPlacesAndReachAndSetsOffOtherBombs) {
  ASSERT_TRUE(load());
  stillChain();
  // Indices 0 to 2 of colour 2 far behind; 3 to 12 of colour 1; 13 to 15 of colour 0 (the match); the
  // bomb at 16; 17 to 29 of colour 1, 32 apart. The bomb reaches 10 places (indices 6 to 26), all of them
  // less than 32 x 10 + 5 = 325 path units away.
  int p = 100;
  for (int i = 0; i < 3; i++) ball(2, p), p += 32;
  p += 200;  // far behind: out of the bomb's reach in path units
  for (int i = 3; i < 13; i++) ball(1, p), p += 32;
  for (int i = 13; i < 16; i++) ball(0, p), p += 32;
  Figure* bomb = ball(-1, p, HoSceneZuma::kBomb);
  p += 32;
  for (int i = 17; i < 30; i++) ball(1, p), p += 32;
  std::vector<Figure*> before(scene->chain.data, scene->chain.data + scene->chain.count);
  scene->matchAt(14);
  auto gone = [&](int i) {
    for (int j = 0; j < scene->chain.count; j++)
      if (scene->chain.data[j] == before[i]) return false;
    return true;
  };
  EXPECT_TRUE(gone(16)) << "the bomb";
  EXPECT_TRUE(bomb->dying);
  for (int i = 6; i <= 26; i++) EXPECT_TRUE(gone(i)) << i;
  for (int i : {0, 1, 2, 5, 27, 28, 29}) EXPECT_FALSE(gone(i)) << i;
  EXPECT_EQ(scene->chain.count, 30 - 21);
  EXPECT_EQ(bomb->life, 400);
  EXPECT_EQ(bomb->scaleY, 0);
}

TEST_F(ZumaTest, ABombsReachInPathUnitsLimitsItToo) {
  ASSERT_TRUE(load());
  stillChain();
  // Balls 40 apart: within 10 places only those less than 325 away (8 places) go.
  int p = 100;
  for (int i = 0; i < 3; i++) ball(0, p), p += 40;
  ball(-1, p, HoSceneZuma::kBomb);
  p += 40;
  for (int i = 4; i < 16; i++) ball(1, p), p += 40;
  std::vector<Figure*> before(scene->chain.data, scene->chain.data + scene->chain.count);
  // The three of colour 0 are 40 apart: more than 32 + 3, so they are no match; destroy the last directly.
  scene->destroyAt(2);
  for (int i = 4; i <= 11; i++) EXPECT_TRUE(before[i]->dying) << i;
  for (int i = 12; i < 16; i++) EXPECT_FALSE(before[i]->dying) << i;
}

TEST_F(ZumaTest, ASecondBombInReachGoesOffToo) {
  ASSERT_TRUE(load(" set #zuma_bomb_radius 2\n"));
  stillChain();
  int p = 100;
  for (int i = 0; i < 3; i++) ball(0, p), p += 32;
  ball(-1, p, HoSceneZuma::kBomb), p += 32;  // 3
  ball(1, p), p += 32;                        // 4
  ball(-1, p, HoSceneZuma::kBomb), p += 32;  // 5
  for (int i = 6; i < 12; i++) ball(1, p), p += 32;
  std::vector<Figure*> before(scene->chain.data, scene->chain.data + scene->chain.count);
  scene->matchAt(1);
  // The first bomb reaches 2 places (to 5, the second bomb), which reaches to 7.
  for (int i = 0; i <= 7; i++) EXPECT_TRUE(before[i]->dying) << i;
  for (int i = 8; i < 12; i++) EXPECT_FALSE(before[i]->dying) << i;
}

TEST_F(ZumaTest, ASlowBallNextToAMatchStartsSlowMotion) {
  ASSERT_TRUE(load());
  stillChain();
  for (int i = 0; i < 3; i++) ball(0, 100 + 32 * i);
  Figure* slow = ball(-1, 196, HoSceneZuma::kSlow);
  scene->matchAt(1);
  EXPECT_TRUE(slow->dying);
  EXPECT_EQ(scene->slowCounter, 200);
  EXPECT_EQ(scene->chain.count, 0);
}

TEST_F(ZumaTest, ABallPushedPastTheEndLeavesTheChain) {
  ASSERT_TRUE(load());
  stillChain();
  // A touching chain from 120: a ball goes once its place plus the spawn position (100) passes the last
  // point; the one at 120 + 32 x 25 = 920 does.
  for (int k = 0; k < 26; k++) ball(k % 3, 120 + 32 * k);
  ASSERT_LT(888 + 100, scene->pointCount());
  ASSERT_GT(920 + 100, scene->pointCount());
  Figure* last = scene->chain.data[24];
  scene->stepChain();
  EXPECT_EQ(scene->chain.count, 25);
  EXPECT_EQ(scene->chain.data[24], last);
  EXPECT_EQ(count("$ended"), 1);
}

// ---- the gun --------------------------------------------------------------------------------------

TEST_F(ZumaTest, ABulletLeavingTheScreenIsGoneAndTheGunReloadsWithoutAHit) {
  ASSERT_TRUE(load());
  stillChain();
  ball(0, 100);
  set("##pointer_x", 512);
  set("##pointer_y", 0);
  scene->fire();
  ASSERT_TRUE(scene->bullet);
  EXPECT_EQ(count("$fired"), 1);
  EXPECT_FALSE(scene->findElement("place_00")->visible);
  // Straight up at 40 a tick, far from the ball at x 201.
  EXPECT_NEAR(scene->bulletDx, 0, 1e-3);
  EXPECT_NEAR(scene->bulletDy, -40, 1e-3);
  for (int i = 0; i < 30 && scene->bullet; i++) scene->stepBullet();
  EXPECT_EQ(scene->bullet, nullptr);
  EXPECT_EQ(count("$hits"), 0);
  EXPECT_TRUE(scene->findElement("place_00")->visible);
}

TEST_F(ZumaTest, AShotBallIsInsertedIntoTheChainAndMakesAMatch) {
  ASSERT_TRUE(load());
  stillChain();
  // A touching chain from 100 of colours 1, 2, 1, ... with two of colour 0 at places 9 and 10 (path 388 and
  // 420, x 489 and 521); the bullet of colour 0 comes up from the gun at (512, 600) towards the point
  // between them.
  Figure* second = nullptr;
  for (int k = 0; k < 13; k++) {
    const int colour = k == 9 || k == 10 ? 0 : (k < 9 ? 1 + k % 2 : 2 - k % 2);
    Figure* made = ball(colour, 100 + 32 * k);
    if (k == 10) second = made;
  }
  scene->currentKind = 0;
  set("##pointer_x", 505);
  set("##pointer_y", 300);
  scene->fire();
  ASSERT_TRUE(scene->bullet);
  int ticks = 0;
  while (scene->bullet && ticks < 40) scene->stepBullet(), scene->stepChain(), ticks++;
  EXPECT_EQ(count("$hits"), 1);
  EXPECT_EQ(scene->bullet, nullptr);
  EXPECT_FALSE(scene->inserting);
  // The three of colour 0 went; the gap between colours 1 and 2 stays open.
  ASSERT_EQ(scene->chain.count, 11);
  for (int i = 0; i < scene->chain.count; i++) EXPECT_NE(scene->chain.data[i]->colour, 0) << i;
  EXPECT_TRUE(second->dying);
  EXPECT_EQ(scene->dyingFigures.count, 3);
  EXPECT_TRUE(scene->findElement("place_00")->visible);
}

TEST_F(ZumaTest, AnInsertionFromCloseByTakesAtLeastOneTick) {
  ASSERT_TRUE(load());
  stillChain();
  Figure* target = ball(1, 120);
  ball(2, 152);
  // The bullet is fired right onto the ball's centre: the centres are less than 10 apart.
  scene->bullet = new Figure(scene, scene->kindAt(0), HoSceneZuma::kNormal, 0);
  scene->bullet->setX(target->x + 3);
  scene->bullet->setY(target->y);
  scene->findElement("place_00")->visible = 0;
  scene->stepBullet();
  ASSERT_TRUE(scene->inserting);
  EXPECT_EQ(HoSceneZuma::shared.ticks, 1);
  EXPECT_EQ(HoSceneZuma::shared.countdown, 1);
  EXPECT_FLOAT_EQ(HoSceneZuma::shared.growth, 32);
  EXPECT_TRUE(std::isfinite(scene->bullet->x));
  scene->stepBullet();
  scene->stepBullet();
  EXPECT_FALSE(scene->inserting);
  EXPECT_EQ(scene->chain.count, 3);
}

TEST_F(ZumaTest, WithTwoKindsTheNextBallAlternates) {
  ASSERT_TRUE(load("", 2));
  EXPECT_EQ(scene->currentKind, 0);
  EXPECT_EQ(scene->nextKind, 1);
  for (int i = 0; i < 6; i++) {
    const int next = scene->nextKind;
    scene->findElement("place_00")->visible = 0;
    scene->reload();
    EXPECT_EQ(scene->currentKind, next);
    EXPECT_EQ(scene->nextKind, 1 - next);
  }
}

TEST_F(ZumaTest, WithASingleKindTheGunKeepsThatKind) {
  ASSERT_TRUE(load("", 1));
  ASSERT_TRUE(scene->ready);
  EXPECT_EQ(scene->currentKind, 0);
  EXPECT_EQ(scene->nextKind, 0);
  EXPECT_EQ(scene->findElement("place_01")->imageElement, scene->kindAt(0));
  scene->findElement("place_00")->visible = 0;
  scene->reload();
  EXPECT_EQ(scene->currentKind, 0);
  EXPECT_EQ(scene->nextKind, 0);
  EXPECT_TRUE(scene->findElement("place_00")->visible);
}

TEST_F(ZumaTest, SwappingChangesTheTwoBallsOfTheGun) {
  ASSERT_TRUE(load());
  scene->scriptContext->getFunction("swap_bullets")->call(true, nullptr);
  EXPECT_EQ(scene->currentKind, 1);
  EXPECT_EQ(scene->nextKind, 0);
  EXPECT_EQ(scene->findElement("place_00")->imageElement, scene->kindAt(1));
  EXPECT_EQ(scene->findElement("place_01")->imageElement, scene->kindAt(0));
}

// ---- events, resets and unloading -----------------------------------------------------------------

TEST_F(ZumaTest, TheLeadingBallIsReportedEveryTick) {
  ASSERT_TRUE(load());
  stillChain();
  ball(0, 200);
  ball(1, 500);
  tick();
  EXPECT_EQ(count("$position"), 500);
  EXPECT_EQ(count("$count"), scene->pointCount());
  EXPECT_NEAR(count("$percent"), 500.0f / (scene->pointCount() * 0.01f), 1e-3);
}

TEST_F(ZumaTest, HaveSpecialIsCalledTheTickAfterABallIsDestroyed) {
  ASSERT_TRUE(load());
  stillChain();
  for (int i = 0; i < 3; i++) ball(0, 200 + 32 * i);
  scene->matchAt(0);
  EXPECT_EQ(count("$special_calls"), 0);
  tick();
  EXPECT_EQ(count("$special_calls"), 1);
  EXPECT_EQ(count("$special"), 0);
  tick();
  EXPECT_EQ(count("$special_calls"), 1);
}

TEST_F(ZumaTest, AResetAskedForByAnEventWaitsForTheEndOfTheTick) {
  std::string events = kEvents;
  const std::string hit = "fun onHit %t %c %x %y {\n add $hits 1\n}\n";
  events.replace(events.find(hit), hit.size(), "fun onHit {\n add $hits 1\n call zuma_reset\n}\n");
  ASSERT_TRUE(load("", 3, {{100, 300}, {1100, 300}}, events));
  stillChain();
  ball(0, 120);
  ball(1, 152);
  set("##pointer_x", 221);
  set("##pointer_y", 300);
  scene->fire();
  for (int i = 0; i < 20 && count("$hits") == 0; i++) tick();
  EXPECT_EQ(count("$hits"), 1);
  EXPECT_FALSE(scene->ready);
  EXPECT_EQ(scene->chain.count, 0);
  EXPECT_EQ(scene->bullet, nullptr);
  tick(2);
  EXPECT_TRUE(scene->ready);
}

TEST_F(ZumaTest, TheContentsUnloadReleasesTheScenesElementsAndScript) {
  ASSERT_TRUE(load());
  ball(0, 300);
  scene->unload();
  EXPECT_EQ(scene->elements.count, 0);
  EXPECT_EQ(scene->chain.count, 0);
  EXPECT_FALSE(scene->ready);
  HoScriptFunction* reset = scene->scriptContext->getFunction("zuma_reset");
  EXPECT_EQ(reset->nativeReceiver, scene);
  EXPECT_EQ(scene->scriptContext->variables.find(HoApplication::intern("$hits")), nullptr);
}

// With "#runtime_loading" 1 an element's picture is loaded by its own draw, and the ball elements are hidden
// templates that never draw: a place element that takes a ball's picture shows it only because the game
// acquires it first. Drawn in a 128 x 128 window: the gun's places at (40, 100) and (90, 100), 16 x 16,
// white of their own; balls 0 red, 1 green and 2 blue. The gun shows kind 0 in "place_00" and kind 1 in
// "place_01", and after a swap the other way round.
class ZumaDrawTest : public scene_draw::SceneDrawFixture {
 protected:
  void SetUp() override {
    SceneDrawFixture::SetUp();
    registerSceneMaker("HoSceneZuma", createHoSceneZuma);
    HoSceneZuma::shared = HoSceneZuma::Shared();
    runtimeSeedRand(11);
  }
};

TEST_F(ZumaDrawTest, WithRuntimeLoadingThePlacesShowTheBallsPicturesAcquiredForThem) {
  using namespace scene_draw;
  const uint32_t colours[] = {R, G, B};
  for (int k = 0; k < 3; k++) writeSolid("scenes/zuma/ball_0" + std::to_string(k) + ".png", colours[k]);
  writeSolid("scenes/zuma/place.png", W);
  writeSolid("scenes/zuma/render.png", 0x00000000);
  writeSolid("scenes/zuma/gun.png", 0x00000000);
  std::string text = element("render", "render.png", 128, 128, 64, 64, 40) + element("gun", "gun.png", 8, 8, 64, 120, 30) +
                     element("place_00", "place.png", 16, 16, 40, 100, 20) +
                     element("place_01", "place.png", 16, 16, 90, 100, 20) + element("point_00", "", 4, 4, 10, 20, 5) +
                     element("point_01", "", 4, 4, 118, 20, 5);
  for (int k = 0; k < 3; k++) text += element("ball_0" + std::to_string(k), "ball_0" + std::to_string(k) + ".png", 16, 16, 64, 64, 10);
  writeFile("scenes/zuma/zuma.scene", text);
  writeFile("scenes/zuma/zuma.script",
            "init {\n set #runtime_loading 1\n set #zuma_main_points $point\n hide $ball_00\n hide $ball_01\n"
            " hide $ball_02\n}\n");
  scene.reset(makeSceneOnItsOwn("scenes/zuma", "zuma"));
  auto* zuma = dynamic_cast<HoSceneZuma*>(scene.get());
  ASSERT_NE(zuma, nullptr);
  enterSceneOnItsOwn(zuma);
  ASSERT_TRUE(zuma->isRuntimeLoading());
  for (int i = 0; i < 5 && !zuma->ready; i++) {
    tickSceneOnItsOwn(zuma);
    drawFrame();
  }
  ASSERT_TRUE(zuma->ready);
  const Probe gun[] = {{40, 100, R}, {90, 100, G}};
  expectProbes(drawFrame(), gun);
  zuma->scriptContext->getFunction("swap_bullets")->call(true, nullptr);
  const Probe swapped[] = {{40, 100, G}, {90, 100, R}};
  expectProbes(drawFrame(), swapped);
}

}  // namespace
