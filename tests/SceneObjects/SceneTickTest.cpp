// One logic tick of a scene: the order of its steps, element timelines and cues, keyframe tracks, fades
// and the busy count, effects.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SceneObjects/EScriptEvent.h"
#include "SceneObjects/HoEffect.h"
#include "core/HoConfiguration.h"
#include "support/SceneTestSupport.h"


namespace {

std::vector<std::string> g_trace;

class TraceScene : public HoScene {
 public:
  TraceScene() : HoScene(nullptr) {}
  void applyAnimationTracks(bool onlyChanged) override {
    std::string line = onlyChanged ? "tracks changed" : "tracks all";
    for (int i = 0; i < elements.count; i++)
      line += " " + std::string(elements.data[i]->name) + "@" + std::to_string(static_cast<int>(elements.data[i]->currentTime));
    g_trace.push_back(line);
    HoScene::applyAnimationTracks(onlyChanged);
  }
  void refreshTracks() override {
    g_trace.push_back("refresh");
    HoScene::refreshTracks();
  }
  void sortByDepth() override {
    HoScene::sortByDepth();
    std::string line = "sorted";
    for (int i = 0; i < elements.count; i++) line += " " + std::string(elements.data[i]->name);
    g_trace.push_back(line);
  }
};

class TraceElement : public ESceneElement {
 public:
  void update() override {
    g_trace.push_back(std::string("update ") + name);
    ESceneElement::update();
  }
  void updateState() override {
    g_trace.push_back(std::string("state ") + name);
    ESceneElement::updateState();
  }
};

class TraceEffect : public HoEffect {
 public:
  TraceEffect(ESceneElement* target, const char* label, bool isDone) : HoEffect(target, 14), tag(label) { done = isDone; }
  ~TraceEffect() override { g_trace.push_back("delete " + tag); }
  void update() override { g_trace.push_back("effect update " + tag); }
  void draw(float) override {}
  bool beginClip(ESceneElement*) override { return false; }
  void endClip() override {}
  void finish() override { g_trace.push_back("effect finish " + tag); }
  void supersede(HoEffect*) override {}
  std::string tag;
};

class SceneTick : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    g_trace.clear();
  }
};

}  // namespace

TEST_F(SceneTick, StepsRunInOrder) {
  TraceScene* scene = adopt(new TraceScene(), "room");
  TraceElement front, back;
  addElement(scene, "back", &back)->z.setNumber(5);
  addElement(scene, "front", &front)->z.setNumber(1);
  back.effects.add(new TraceEffect(&back, "running", false));
  back.effects.add(new TraceEffect(&back, "ended", true));
  back.effects.add(new TraceEffect(&back, "after", false));

  scene->update();
  const std::vector<std::string> expected = {
      // timelines first (both clocks at 1), then the dirty tracks re-applied for every element
      "refresh", "tracks all back@1 front@1", "state back", "state front",
      // then only the changed ones: none are left
      "tracks changed back@1 front@1",
      // element updates, each followed by its effects: the done one finishes, goes, and the next one moves up
      "update back", "effect update running", "effect finish ended", "delete ended", "effect update after",
      "update front",
      // depth order last
      "sorted front back"};
  EXPECT_EQ(g_trace, expected);
  EXPECT_EQ(back.effects.count, 2);
  EXPECT_EQ(scene->frameCounter, 1);
  EXPECT_EQ(scene->tracksDirty, 0);

  // A later tick re-applies only the tracks of elements whose properties were looked up.
  g_trace.clear();
  front.getPropertyAddress(HoApplication::intern("x"));
  scene->update();
  EXPECT_EQ(g_trace[0], "tracks changed front@2 back@2");
  EXPECT_EQ(g_trace[1], "state front");
  EXPECT_EQ(g_trace[2], "update back");
  back.effects.deleteAll();
}

TEST_F(SceneTick, TimelinePlaysAndCountsBusyTicks) {
  struct Case {
    const char* name;
    float speed;
    int from, to;
    int ticksToEnd;   // ticks until the play has ended
    float endTime;
  };
  // Scripts store times as -100 x seconds, so a play of 1 s runs the clock from 0 down to -100.
  const Case cases[] = {
      {"one second down", 1.0f, 0, -100, 100, -100},
      {"half speed", 0.5f, 0, -10, 20, -10},
      {"quarter speed", 0.25f, 0, -1, 4, -1},
      {"upward from below zero", 1.0f, -50, 0, 50, 0},
      {"free running ends at once", 1.0f, 10, 20, 1, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoScene* scene = newScene("room");
    ESceneElement* e = addElement(scene, "door");
    e->animate(c.speed, c.from, c.to, false, nullptr);
    EXPECT_EQ(e->currentTime, static_cast<float>(c.from));
    int ticks = 0, busy = 0;
    while (e->animateActive && ticks < 1000) {
      scene->scriptContext->state()->busyCount = 0;
      scene->update();
      ticks++;
      busy += scene->scriptContext->state()->busyCount;
    }
    EXPECT_EQ(ticks, c.ticksToEnd);
    EXPECT_NEAR(e->currentTime, c.endTime, 1e-4);
    // The element counts as busy in every tick after whose timeline step the play still runs.
    EXPECT_EQ(busy, c.ticksToEnd - 1);
  }

  // An effect play ("_fx") never counts; an inactive element keeps its clock; speeds stay at 0.01 or more.
  HoScene* scene = newScene("room");
  ESceneElement* slow = addElement(scene, "slow");
  slow->animate(0.001f, 0, -10, true, nullptr);
  EXPECT_EQ(slow->speed, 0.01f);
  ESceneElement* fx = addElement(scene, "fx");
  fx->animate(1.0f, 0, -5, true, nullptr);
  ESceneElement* still = addElement(scene, "still");
  still->currentTime = 7;
  still->active.setNumber(0.49f);
  for (int i = 0; i < 3; i++) scene->update();
  EXPECT_EQ(busyCount(scene), 0);
  EXPECT_EQ(still->currentTime, 7.0f);
  EXPECT_EQ(fx->currentTime, -3.0f);
}

TEST_F(SceneTick, CuesFireOnEveryMatchingTick) {
  HoScene* scene = newScene("room");
  ESceneElement* running = addElement(scene, "running");
  running->lastKeyTime = 100;
  ESceneElement* frozen = addElement(scene, "frozen");
  frozen->active.setNumber(0);
  frozen->currentTime = -30;
  HoScriptSignal* atThirty = scene->scriptContext->getSignal("at_thirty");
  HoScriptSignal* atMinusThirty = scene->scriptContext->getSignal("frozen_cue");
  EScriptEvent thirty{30, atThirty}, minusThirty{-30, atMinusThirty};
  running->events.add(&thirty);
  frozen->events.add(&minusThirty);

  std::vector<int> firedAt;
  for (int tick = 1; tick <= 260; tick++) {
    atThirty->raised = 0;
    atMinusThirty->raised = 0;
    scene->update();
    if (atThirty->raised) firedAt.push_back(tick);
    EXPECT_EQ(atMinusThirty->raised, 1) << "a frozen clock matches on every tick";
  }
  // The running clock is taken modulo the last key time: it matches at 30, 130 and 230.
  EXPECT_EQ(firedAt, (std::vector<int>{30, 130, 230}));
  running->events.freeStorage();
  frozen->events.freeStorage();
}

TEST_F(SceneTick, AfterAnimateFlagEndsWhenTheFreeClockCompletesACycle) {
  HoScene* scene = newScene("room");
  ESceneElement* cycling = addElement(scene, "cycling");
  cycling->lastKeyTime = 100;
  cycling->currentTime = 40;
  cycling->afterAnimate = 1;
  ESceneElement* keyless = addElement(scene, "keyless");
  keyless->afterAnimate = 1;
  int endedAt = 0;
  for (int tick = 1; tick <= 200 && !endedAt; tick++) {
    scene->scriptContext->state()->busyCount = 0;
    scene->update();
    if (!cycling->afterAnimate) endedAt = tick;
  }
  EXPECT_EQ(endedAt, 60);  // the clock passes 100 in the 60th tick
  // Without keys only the end of a play ends it; meanwhile it keeps the tick busy.
  EXPECT_EQ(keyless->afterAnimate, 1);
  EXPECT_EQ(busyCount(scene), 1);
}

TEST_F(SceneTick, TracksUseTheRoundedClockModuloTheLastKey) {
  writeFile("scenes/room/room.scene",
        "O door\nX 3\nK 0 0\nK 50 100\nK 100 300\nO lamp\nX 2\nK -100 10\nK 0 20\n");
  HoScene* scene = newScene("room");
  scene->readSceneFile(HoApplication::intern("scenes/room"), HoApplication::intern("room"));
  ESceneElement* door = scene->findElement("door");
  ESceneElement* lamp = scene->findElement("lamp");
  scene->updateList.add(door);
  scene->updateList.add(lamp);
  struct Case {
    float time;
    float doorX, lampX;
  };
  const Case cases[] = {{25.4f, 50, 20}, {250, 100, 20}, {-50, 0, 15}, {74.6f, 200, 20}, {-150, 0, 10}};
  for (const Case& c : cases) {
    door->currentTime = lamp->currentTime = c.time;
    scene->applyAnimationTracks(false);
    EXPECT_FLOAT_EQ(door->x.number, c.doorX) << c.time;
    EXPECT_FLOAT_EQ(lamp->x.number, c.lampX) << c.time;
  }
  // After an interpolation current_frame holds seconds: into the loop, or of a downward clock.
  door->currentTime = 250;
  lamp->currentTime = -50;
  scene->applyAnimationTracks(false);
  EXPECT_FLOAT_EQ(door->currentFrame.number, 0.5f);
  EXPECT_FLOAT_EQ(lamp->currentFrame.number, 0.5f);
}

TEST_F(SceneTick, EveryTrackAppliesBeforeAnyStateUpdateWhateverItWrites) {
  // The door comes first in the update list, the lamp's track writes what the door's state update reads:
  // the door's own x, or the absolute x of the lamp as the door's parent. All tracks apply first.
  struct Case {
    const char* name;
    bool lampIsParent;
    float doorAbsX;
  };
  const Case cases[] = {{"another element's channel", false, 300}, {"a parent's absolute transform", true, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoScene* scene = newScene("room");
    ESceneElement* door = addElement(scene, "door");
    ESceneElement* lamp = addElement(scene, "lamp");
    door->x.setNumber(0);
    ESceneElementProperty* track = scene->trackPool.allocate();
    if (c.lampIsParent) {
      door->parent = lamp;
      track->init(lamp, 1, &lamp->transform.absX);
      track->addKey(0, 500);
    } else {
      track->init(lamp, 1, &door->x);
      track->addKey(0, 300);
    }
    scene->tracks.add(track);
    scene->applyAnimationTracks(false);
    EXPECT_FLOAT_EQ(door->transform.absX.number, c.doorAbsX);
  }
}

TEST_F(SceneTick, FadesEaseAndKeepTheirProgress) {
  HoScene* scene = newScene("room");
  ESceneElement* e = addElement(scene, "door");
  e->a.setNumber(0.8f);
  const float pi = 3.14159265f;

  e->fade(false, 10, false, nullptr);
  EXPECT_EQ(e->fadeActive, 1);
  for (int tick = 1; tick <= 4; tick++) {
    scene->scriptContext->state()->busyCount = 0;
    scene->update();
    scene->applyAnimationTracks(false);
    EXPECT_NEAR(e->alpha.number, (std::cos(tick * pi / 10) + 1) * 0.5f * 0.8f, 1e-5) << tick;
    EXPECT_EQ(busyCount(scene), 1) << "a plain fade keeps the tick busy";
  }
  // Fading in again over 20 ticks carries the progress over: 4 of 10 becomes 8 of 20.
  e->fade(true, 20, true, nullptr);
  EXPECT_EQ(e->fadeCounter, 8);
  EXPECT_EQ(e->visible, 1);
  scene->scriptContext->state()->busyCount = 0;
  scene->update();
  scene->applyAnimationTracks(false);
  EXPECT_NEAR(e->alpha.number, (0.5f - std::cos(9 * pi / 20) * 0.5f) * 0.8f, 1e-5);
  EXPECT_EQ(busyCount(scene), 0) << "an fx fade does not count";
  for (int tick = 10; tick <= 20; tick++) scene->update();
  scene->applyAnimationTracks(false);
  EXPECT_EQ(e->fadeDuration, 0);
  EXPECT_EQ(e->fadeActive, 0);
  EXPECT_FLOAT_EQ(e->alpha.number, 0.8f);

  // A hide of zero length, and a hide that runs out, leave the element hidden with alpha 0.
  e->fade(false, 0, false, nullptr);
  EXPECT_EQ(e->visible, 0);
  EXPECT_EQ(e->fadeDuration, 0);
  e->fade(true, 3, false, nullptr);
  EXPECT_EQ(e->visible, 1);
  e->fade(false, 2, false, nullptr);
  scene->update();
  EXPECT_EQ(e->visible, 1);
  scene->update();
  EXPECT_EQ(e->visible, 0);
  scene->applyAnimationTracks(false);
  EXPECT_EQ(e->alpha.number, 0.0f);
}

TEST_F(SceneTick, FadesCompleteAtOnceWhileTheApplicationCloses) {
  HoApplication application(nullptr);
  HoScene* scene = newScene("room");
  ESceneElement* e = addElement(scene, "door");
  application.closing = 1;
  e->fade(false, 50, false, nullptr);
  EXPECT_EQ(e->visible, 0);
  EXPECT_EQ(e->fadeDuration, 0);
}

TEST_F(SceneTick, TypewriterRevealsAtItsSpeed) {
  HoScene* scene = newScene("room");
  ESceneElement* off = addElement(scene, "off");
  ESceneElement* typing = addElement(scene, "typing");
  typing->charsCount.setNumber(0);
  typing->charsSpeed.setNumber(0.5f);
  for (int i = 0; i < 5; i++) scene->applyAnimationTracks(false);
  EXPECT_EQ(off->charsCount.number, -1.0f);
  EXPECT_EQ(typing->charsCount.number, 2.5f);
}

TEST_F(SceneTick, ChangedTracksFollowEveryMarkAndFlagsLeftSet) {
  // Both clocks advance by one a tick; x follows its clock (keys 0 -> 0, 1000 -> 1000).
  writeFile("scenes/room/room.scene", "O door\nX 2\nK 0 0\nK 1000 1000\nO lamp\nX 2\nK 0 0\nK 1000 1000\n");
  HoScene* scene = newScene("room");
  scene->readSceneFile(HoApplication::intern("scenes/room"), HoApplication::intern("room"));
  ESceneElement* door = scene->findElement("door");
  ESceneElement* lamp = scene->findElement("lamp");
  // The lamp is outside the update list: nothing clears the flag it got when it was made.
  scene->updateList.add(door);
  scene->update();
  ASSERT_EQ(door->tracksChanged, 0);
  ASSERT_EQ(lamp->tracksChanged, 1);

  struct Step {
    bool markDoor;
    float doorX, doorAbsX, lampX;  // door x -1: untouched; its absolute x is that of its last state update
  };
  const Step steps[] = {{false, -1, 1, 2}, {false, -1, 1, 3}, {true, 4, 4, 4}, {false, -1, 4, 5}, {true, 6, 6, 6}};
  for (const Step& step : steps) {
    door->x.setNumber(-1);
    lamp->x.setNumber(-1);
    if (step.markDoor) door->markTracksChanged();
    scene->update();
    EXPECT_FLOAT_EQ(door->x.number, step.doorX) << door->currentTime;
    EXPECT_FLOAT_EQ(door->transform.absX.number, step.doorAbsX) << door->currentTime;
    EXPECT_FLOAT_EQ(lamp->x.number, step.lampX) << lamp->currentTime;
    EXPECT_EQ(door->tracksChanged, 0);
  }
}
