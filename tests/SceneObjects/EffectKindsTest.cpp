// The values the effect kinds drive, tick by tick through the scene's own tick, against values worked out
// from each kind's rule: rotations, moves, value ramps, hovers, wobbles, the chain of a stretch, a rope under
// gravity, the fragments of an explosion, and the picture effects' end conditions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SceneObjects/HoEffectKinds.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "core/HoTexture.h"
#include "script/HoScriptFunction.h"
#include "support/SceneTestSupport.h"

namespace {

class EffectKinds : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    scene = newScene("room");
    door = addElement(scene, "door");
    door->angle.setNumber(0);
  }
  void tick(int times = 1) {
    for (int i = 0; i < times; i++) tickSceneOnItsOwn(scene);
  }
  // The first effect of the element, or null.
  static HoEffect* effectOf(ESceneElement* e) { return e->effects.count ? e->effects.data[0] : nullptr; }

  HoScene* scene = nullptr;
  ESceneElement* door = nullptr;
};

// A picture that records the quads it is asked to draw.
class RecordingPicture : public HoRenderable {
 public:
  struct Draw {
    float source[8];
    float corners[8];
  };
  HoTexture* getTexture() override { return &texture; }
  KGraphic* getGraphic() override { return nullptr; }
  void getSourceRect(float, float* rect) override {
    rect[0] = 0, rect[1] = 0, rect[2] = 16, rect[3] = 30;
  }
  bool getFrameInfo(float, int*) override { return false; }
  void acquire() override {}
  void release() override {}
  void drawImage(ESceneElement*, float, const float* source, const float* corners) override {
    Draw d;
    std::copy(source, source + 8, d.source);
    std::copy(corners, corners + 8, d.corners);
    draws.push_back(d);
  }
  void collectPreloadFiles(EArray<const char*, 0>*) override {}

  HoTexture texture;
  std::vector<Draw> draws;
};

float distance(float x1, float y1, float x2, float y2) { return std::hypot(x2 - x1, y2 - y1); }

}  // namespace

TEST_F(EffectKinds, RotateLandsOnItsTargetAtTheLastUpdateBeforeItsEnd) {
  // From 10 by 90 over 1 s: each update turns by (target - angle) / (100 - count), a straight 90/99 a tick.
  door->angle.setNumber(10);
  door->effects.add(new HoEffectRotate(door, 90, 1));
  for (int n = 1; n <= 99; n++) {
    tick();
    ASSERT_NEAR(door->forced.angle, 10 + 90.0f * n / 99, 1e-3) << "update " << n;
    ASSERT_FALSE(effectOf(door)->done) << n;
  }
  tick();
  EXPECT_TRUE(effectOf(door)->done) << "done at the 100th update";
  EXPECT_FLOAT_EQ(door->angle.number, 100);
  tick();
  EXPECT_EQ(door->effects.count, 0) << "finished the tick after";
}

TEST_F(EffectKinds, RotateToTurnsTheShortOrTheLongWayByItsDirection) {
  const struct {
    bool decreasing;
    float turn;  // from 350 to 10
  } cases[] = {{false, 20}, {true, -340}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decreasing);
    door->forces.angle = 0;
    door->angle.setNumber(350);
    door->effects.add(new HoEffectRotateTo(door, 10, c.decreasing, 1));
    tick(50);
    EXPECT_NEAR(door->forced.angle, 350 + c.turn * 50 / 99, 1e-2);
    tick(49);
    EXPECT_NEAR(door->forced.angle, 350 + c.turn, 1e-2);
    tick(2);
    EXPECT_EQ(door->effects.count, 0);
  }
}

TEST_F(EffectKinds, RotateAroundCarriesThePointAboutTheCentre) {
  // (100, 0) by 90 about (0, 0): one 0.9-degree step a tick; half way at 45 degrees, at the end (0, 100)
  // (y down: a positive turn goes clockwise on screen).
  door->x.setNumber(100);
  door->y.setNumber(0);
  door->effects.add(new HoEffectRotateAround(door, 0, 0, 90, 1, 1));
  tick(50);
  const float half = 100 * std::sqrt(0.5f);
  EXPECT_NEAR(door->forced.x, half, 1e-2);
  EXPECT_NEAR(door->forced.y, half, 1e-2);
  EXPECT_NEAR(door->forced.angle, -45, 1e-3) << "the element turns against the carry";
  tick(50);
  EXPECT_NEAR(door->forced.x, 0, 1e-3);
  EXPECT_NEAR(door->forced.y, 100, 1e-3);
  EXPECT_FLOAT_EQ(door->forced.angle, -90);
  EXPECT_TRUE(door->forces.position);
}

TEST_F(EffectKinds, MoveFollowsAQuadraticCurveThroughItsApex) {
  struct Case {
    float height;
    float midX, midY;  // the point at half the duration
  };
  // Height 0 moves on the straight line; height 20 passes 20 units off the middle, on the left of the
  // motion with y up (up on the screen when moving right).
  const Case cases[] = {{0, 50, 0}, {20, 50, -20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    door->x.setNumber(0);
    door->y.setNumber(0);
    door->forces.position = 0;
    door->effects.add(new HoEffectMove(door, {100, 0}, c.height, 1));
    tick(25);
    if (c.height == 0) {
      EXPECT_NEAR(door->forced.x, 25, 1e-3);
    }
    tick(25);
    EXPECT_NEAR(door->forced.x, c.midX, 1e-3);
    EXPECT_NEAR(door->forced.y, c.midY, 1e-3);
    tick(50);
    EXPECT_FLOAT_EQ(door->forced.x, 100) << "lands exactly on the target";
    EXPECT_FLOAT_EQ(door->forced.y, 0);
    EXPECT_TRUE(effectOf(door)->done);
    tick();
    EXPECT_EQ(door->effects.count, 0);
  }
  // The element keeps the place until a new timeline play.
  tick();
  EXPECT_FLOAT_EQ(door->x.number, 100);
  door->animate(1, 0, -10, true, nullptr);
  EXPECT_FALSE(door->forces.position);
}

TEST_F(EffectKinds, TickDrivesAValueToItsTargetInEqualSteps) {
  EValue value = EValue::makeNumber(0);
  door->effects.add(new HoEffectTick(door, &value, 100, 0.5f));
  for (int n = 1; n <= 50; n++) {
    tick();
    ASSERT_FLOAT_EQ(value.number, 2.0f * n) << n;
  }
  EXPECT_TRUE(effectOf(door)->done);
  tick();
  EXPECT_EQ(door->effects.count, 0);
}

TEST_F(EffectKinds, TickOfNoTimeOrOnANonNumber) {
  // 0 ticks: the target at the first update, never a division by zero.
  EValue value = EValue::makeNumber(3);
  door->effects.add(new HoEffectTick(door, &value, 100, 0));
  tick();
  EXPECT_FLOAT_EQ(value.number, 100);
  EXPECT_TRUE(effectOf(door)->done);
  tick();
  // A text is left alone and the effect ends.
  EValue text = EValue::makeText("x");
  door->effects.add(new HoEffectTick(door, &text, 100, 1));
  tick();
  EXPECT_EQ(text.kind, EValueKind::Text);
  EXPECT_TRUE(effectOf(door)->done);
}

TEST_F(EffectKinds, TickSupersedesOnlyATickOnTheSameValue) {
  EValue a = EValue::makeNumber(0), b = EValue::makeNumber(0);
  auto* first = new HoEffectTick(door, &a, 10, 1);
  auto* other = new HoEffectTick(door, &b, 10, 1);
  auto* second = new HoEffectTick(door, &a, 20, 1);
  second->supersede(first);
  second->supersede(other);
  EXPECT_TRUE(first->done);
  EXPECT_FALSE(other->done);
  delete first;
  delete other;
  delete second;
}

TEST_F(EffectKinds, HoverDrivesTheHighlightValue) {
  struct Case {
    bool in;
    float amount;
    float seconds;
    float target;
    int updates;  // until the target
  };
  const Case cases[] = {
      {true, 1.5f, 0.1f, 1, 10}, {true, -0.5f, 0.1f, -0.5f, 10}, {false, 0.7f, 0.1f, 0, 10},
      {true, 0.5f, 0, 0.5f, 1},      // no time: one tick
      {true, 0.5f, 0.001f, 0.5f, 1},  // below one tick: the target at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " " << c.amount << " " << c.seconds);
    door->highlightValue.setNumber(0.25f);
    door->effects.add(new HoEffectHover(door, c.in, false, c.amount, c.seconds));
    for (int n = 1; n < c.updates; n++) {
      tick();
      // Linear: the remaining way shrinks evenly.
      EXPECT_NEAR(door->highlightValue.number, 0.25f + (c.target - 0.25f) * n / c.updates, 1e-5);
    }
    tick();
    EXPECT_FLOAT_EQ(door->highlightValue.number, c.target);
    EXPECT_TRUE(std::isfinite(door->highlightValue.number));
    tick();
    EXPECT_EQ(door->effects.count, 0);
  }
}

TEST_F(EffectKinds, AHoverAlreadyAtItsTargetIsDoneAtOnceAndABusyOneKeepsTheGameBusy) {
  door->highlightValue.setNumber(0);
  HoEffectHover idle(door, false, true, 0, 1);
  EXPECT_TRUE(idle.done);
  door->effects.add(new HoEffectHover(door, true, true, 1, 1));
  tick();
  EXPECT_GE(busyCount(scene), 1);
  door->effects.data[0]->done = 1;
  tick();
  door->effects.add(new HoEffectHover(door, true, false, 1, 1));
  tick();
  EXPECT_EQ(busyCount(scene), 0) << "the _fx kind";
}

TEST_F(EffectKinds, WobbleGrowsWidthThenHeightThenShrinksBothBack) {
  door->baseWidth = 20;
  door->baseHeight = 30;
  door->effects.add(new HoEffectWobble(door, 1, 10));
  struct Step {
    int tick;
    float w, h;
  };
  // 10 ticks of width, 10 of height, one turning tick, 10 shrinking width, 10 height, one turning tick.
  const Step steps[] = {{1, 21, 30},  {10, 30, 30}, {11, 30, 31}, {20, 30, 40}, {21, 30, 40},
                        {22, 29, 40}, {31, 20, 40}, {32, 20, 39}, {41, 20, 30}, {42, 20, 30}, {43, 21, 30}};
  int at = 0;
  for (const Step& s : steps) {
    tick(s.tick - at);
    at = s.tick;
    EXPECT_FLOAT_EQ(door->baseWidth, s.w) << s.tick;
    EXPECT_FLOAT_EQ(door->baseHeight, s.h) << s.tick;
  }
  EXPECT_EQ(door->effects.count, 1) << "never ends by itself";
}

TEST_F(EffectKinds, WobbleOnceDecaysAndRestoresTheScale) {
  door->sx.setNumber(1);
  door->sy.setNumber(1);
  door->effects.add(new HoEffectWobbleOnce(door));
  EXPECT_TRUE(HoEffectWobbleOnce::isWobbling(door));
  tick();
  // Phase 10: sx moves a fifth of the way to 1 + sin(10) x -0.2, sy to 1 + cos(10) x -0.2.
  const float rad = 10 * 3.14159265f / 180;
  EXPECT_NEAR(door->sx.number, 1 + (-0.2f * std::sin(rad)) / 5, 1e-4);
  EXPECT_NEAR(door->sy.number, 1 + (-0.2f * std::cos(rad)) / 5, 1e-4);
  // The envelope 0.97^n falls below 0.01 at n = 152 (0.97^151 = 0.01006).
  int updates = 1;
  while (!effectOf(door)->done && updates < 1000) {
    tick();
    updates++;
  }
  EXPECT_EQ(updates, 152);
  tick();
  EXPECT_EQ(door->effects.count, 0);
  EXPECT_FLOAT_EQ(door->sx.number, 1);
  EXPECT_FLOAT_EQ(door->sy.number, 1);
  EXPECT_FALSE(HoEffectWobbleOnce::isWobbling(door));
}

TEST_F(EffectKinds, WobbleOnceEndsOnATransparentElementAndRestoresWhenDeleted) {
  door->sx.setNumber(2);
  door->sy.setNumber(3);
  auto* effect = new HoEffectWobbleOnce(door);
  door->effects.add(effect);
  tick(5);
  EXPECT_NE(door->sx.number, 2);
  door->releaseResources();  // deleted without finishing: the scale still comes back
  EXPECT_FLOAT_EQ(door->sx.number, 2);
  EXPECT_FLOAT_EQ(door->sy.number, 3);
  EXPECT_FALSE(HoEffectWobbleOnce::isWobbling(door));
  door->effects.add(new HoEffectWobbleOnce(door));
  door->a.setNumber(0);
  tick();
  EXPECT_TRUE(effectOf(door)->done);
}

TEST_F(EffectKinds, StretchDrawsWholeLinksAndOnePartialOne) {
  // Link length = sy x base height - 2 = 30. 1000 apart: 33 links and one of 10/30; 30 x 600 apart: 500 links,
  // never more, and no partial one.
  struct Case {
    float distance;
    size_t draws;
    float partial;  // length of the last link, 0 when all are whole
  };
  const Case cases[] = {{1000, 34, 10}, {30 * 600, 500, 0}, {30 * 600 + 15, 501, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    RecordingPicture picture;
    ESceneElement* start = addElement(scene, "start");
    ESceneElement* end = addElement(scene, "end");
    start->x.setNumber(100), start->y.setNumber(50);
    end->x.setNumber(100 + c.distance), end->y.setNumber(50);
    door->renderable = &picture;
    door->baseWidth = 16, door->baseHeight = 32;
    door->sx.setNumber(1), door->sy.setNumber(1);
    auto* effect = new HoEffectStretch(door, start, end);
    door->effects.add(effect);
    EXPECT_EQ(door->drawingEffect, effect);
    tick();
    effect->draw(1);
    ASSERT_EQ(picture.draws.size(), c.draws);
    // Links run along the line: the first centred half a link from the start.
    const RecordingPicture::Draw& first = picture.draws[0];
    const float cx = (first.corners[0] + first.corners[4]) / 2, cy = (first.corners[1] + first.corners[5]) / 2;
    EXPECT_NEAR(cx, 115, 1e-3);
    EXPECT_NEAR(cy, 50, 1e-3);
    // A link is h (32) long along the line.
    EXPECT_NEAR(distance(first.corners[0], first.corners[1], first.corners[6], first.corners[7]), 32, 1e-3);
    if (c.partial > 0) {
      const RecordingPicture::Draw& last = picture.draws.back();
      const float part = c.partial / 30;
      EXPECT_NEAR(distance(last.corners[0], last.corners[1], last.corners[6], last.corners[7]), 32 * part, 1e-3);
      EXPECT_NEAR(last.source[5] - last.source[1], 30 * part, 1e-3) << "the source's far edge is cut alike";
    }
    door->releaseResources();
    door->renderable = nullptr;
  }
}

TEST_F(EffectKinds, APinnedRopeHangsFromItsPin) {
  // 10 pieces of 10 under gravity 9810 with 0.5 a mass: spring i carries the 10 - i masses below it, so the
  // chain stretches by 45 x 4905 / 50000 in all and hangs straight down from the pin.
  ESceneElement* pin = addElement(scene, "pin");
  pin->x.setNumber(200);
  pin->y.setNumber(100);
  door->x.setNumber(0), door->y.setNumber(0);
  tick();  // the pin's absolute place
  door->getProperty(HoApplication::intern("rope_control_01"), true)->value.setPointer(EValueKind::Element, pin);
  auto* rope = new HoEffectRope(door, 100, 10, true);
  door->effects.add(rope);
  EXPECT_EQ(door->drawingEffect, rope);
  tick();  // 10000 settling sub-steps of 2 ms, then 5 a tick: give the swing another 4 simulated seconds
  EXPECT_EQ(rope->count, 1u);
  tick(400);
  const HoRopeSimulation::Mass& top = rope->simulation->masses.data[0];
  const HoRopeSimulation::Mass& bottom = rope->simulation->masses.data[9];
  EXPECT_FLOAT_EQ(top.position.x, 200);
  EXPECT_FLOAT_EQ(top.position.y, 100);
  EXPECT_NEAR(bottom.position.x, 200, 0.05);
  EXPECT_NEAR(bottom.position.y, 100 + 90 + 45 * 4905.0f / 50000, 0.05);
  ASSERT_EQ(rope->curve.count, 50) << "50 curve points by default";
  EXPECT_FLOAT_EQ(rope->curve.data[0].y, 100);
  EXPECT_NEAR(rope->curve.data[49].y, bottom.position.y, 1e-3);
}

TEST_F(EffectKinds, AnUnpinnedRopeKeepsFallingAndHasAtLeastOneCurvePointAPiece) {
  door->getProperty(HoApplication::intern("pieces_count"), true)->value.setNumber(10);
  auto* rope = new HoEffectRope(door, 100, 20, false);
  door->effects.add(rope);
  EXPECT_EQ(rope->curve.count, 20);
  tick();
  float last = rope->simulation->masses.data[0].position.y;
  for (int i = 0; i < 3; i++) {
    tick();
    const float now = rope->simulation->masses.data[0].position.y;
    EXPECT_GT(now, last);
    last = now;
  }
}

TEST_F(EffectKinds, ExplodeCutsThePictureIntoPartsTimesPartsFragments) {
  RecordingPicture picture;
  door->renderable = &picture;
  door->transform.absX.setNumber(100), door->transform.absY.setNumber(50);
  door->transform.w.setNumber(40), door->transform.h.setNumber(20);
  door->transform.pivotX.setNumber(0.5f), door->transform.pivotY.setNumber(0.5f);
  door->transform.absAngle.setNumber(0);
  HoScriptFunction* settings = scene->scriptContext->getFunction("settings");
  settings->getPropertyAddress(HoApplication::intern("parts"), true)->setNumber(2);
  settings->getPropertyAddress(HoApplication::intern("min_speed"), true)->setNumber(0);
  settings->getPropertyAddress(HoApplication::intern("max_speed"), true)->setNumber(0);
  EValue settingsValue = EValue::makePointer(EValueKind::Function, settings);
  EValue seconds = EValue::makeNumber(1);
  HoEffectExplode* effect = HoEffectExplode::create(door, &settingsValue, &seconds);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->duration, 100u);
  ASSERT_EQ(effect->fragments.count, 4);
  // Columns from the top-left corner (80, 40): cells of 20 x 10 units and 8 x 15 texels.
  const struct {
    float x, y, u0, v0;
  } quarters[] = {{90, 45, 0, 0}, {90, 55, 0, 15}, {110, 45, 8, 0}, {110, 55, 8, 15}};
  for (int i = 0; i < 4; i++) {
    const HoEffectExplode::Particle* p = effect->fragments.data[i];
    EXPECT_FLOAT_EQ(p->x, quarters[i].x) << i;
    EXPECT_FLOAT_EQ(p->y, quarters[i].y) << i;
    EXPECT_FLOAT_EQ(p->u0, quarters[i].u0) << i;
    EXPECT_FLOAT_EQ(p->v0, quarters[i].v0) << i;
    EXPECT_FLOAT_EQ(p->u1 - p->u0, 8) << i;
    EXPECT_FLOAT_EQ(p->v1 - p->v0, 15) << i;
    EXPECT_FLOAT_EQ(p->w, 20);
    EXPECT_GE(p->life, 0);
    EXPECT_LT(p->life, 100);
  }
  // No speed: the fragments stay in place while they shrink toward their final factors.
  door->effects.add(effect);
  effect->update();
  effect->update();
  const HoEffectExplode::Particle* p = effect->fragments.data[0];
  EXPECT_FLOAT_EQ(p->x, 90);
  EXPECT_NEAR(p->w, (0.02f * (p->finalWidth - 1) + 1) * 20, 1e-4);
  EXPECT_GE(p->finalWidth, 0.003f);
  EXPECT_LE(p->finalWidth, 0.02f);
  door->effects.removeAt(0);
  delete effect;
  door->renderable = nullptr;
}

TEST_F(EffectKinds, ExplodeRefusesAnElementWithoutPictureOrSaneParts) {
  EValue seconds = EValue::makeNumber(1);
  EXPECT_EQ(HoEffectExplode::create(door, nullptr, &seconds), nullptr);
  RecordingPicture picture;
  door->renderable = &picture;
  HoScriptFunction* settings = scene->scriptContext->getFunction("settings");
  EValue settingsValue = EValue::makePointer(EValueKind::Function, settings);
  for (float parts : {0.0f, -3.0f, 1e9f}) {
    settings->getPropertyAddress(HoApplication::intern("parts"), true)->setNumber(parts);
    EXPECT_EQ(HoEffectExplode::create(door, &settingsValue, &seconds), nullptr) << parts;
  }
  // A settings value that is no function gives the defaults: 30 x 30.
  EValue text = EValue::makeText("x");
  HoEffectExplode* effect = HoEffectExplode::create(door, &text, &text);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->fragments.count, 900);
  EXPECT_EQ(effect->duration, 0u) << "a duration that is not a number";
  delete effect;
  door->renderable = nullptr;
}

TEST_F(EffectKinds, PictureEffectsWithoutAPictureEndAtOnce) {
  // Black hole and sand need a texture; a black hole also needs time. The completion runs on the next tick.
  door->effects.add(new HoEffectBlackHole(door, {0, 0}, 1));
  door->effects.add(new HoEffectSand(door, 3, 4, 1));
  EXPECT_TRUE(door->effects.data[0]->done);
  EXPECT_TRUE(door->effects.data[1]->done);
  tick();
  EXPECT_EQ(door->effects.count, 0);
}

TEST_F(EffectKinds, APageTurnLastsAtMost270Ticks) {
  RecordingPicture oldPicture, newPicture;
  ESceneElement* oldPage = addElement(scene, "old");
  ESceneElement* newPage = addElement(scene, "new");
  oldPage->renderable = &oldPicture;
  newPage->renderable = &newPicture;
  door->baseWidth = 540, door->baseHeight = 100;
  door->sx.setNumber(1), door->sy.setNumber(1);
  tick();
  door->effects.add(new HoEffectChangePage(door, oldPage, newPage, true));
  int ticks = 0;
  while (door->effects.count && ticks < 400) {
    tick();
    ticks++;
  }
  EXPECT_LE(ticks, 271) << "done by its 270th update, finished the tick after";
  EXPECT_GT(ticks, 60) << "the lead strip alone turns 3 degrees a tick";
}
