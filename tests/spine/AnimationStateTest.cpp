// Poses at chosen times (rotation, translation, scale, colour, attachments, draw order, stepped and Bezier
// keys), cross-fades between two animations, and the listener: starts, keyed events, completed loops and
// ends in the update in which they happen, an end reported at once when an animation is replaced, and a
// listener that replaces the animation while it is being told about it.
#include "spine/AnimationState.h"

#include <gtest/gtest.h>

#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "spine/Atlas.h"
#include "spine/Skeleton.h"
#include "spine/SkeletonJson.h"

namespace {

const char* const kAtlas = "page.png\nsize: 16,16\nr\n  xy: 0,0\n  size: 4,4\n";

const char* const kSkeleton = R"({
  "bones":[{"name":"root"},{"name":"arm","parent":"root","x":10,"y":5,"rotation":10,"scaleX":2}],
  "slots":[{"name":"s0","bone":"arm","attachment":"a"},{"name":"s1","bone":"arm"},{"name":"s2","bone":"arm"}],
  "skins":{"default":{"s0":{"a":{"path":"r"},"b":{"path":"r"}}}},
  "events":{"tick":{"float":1.5},"tock":{}},
  "animations":{
    "move":{"bones":{"arm":{
        "rotate":[{"time":0,"angle":0},{"time":1,"angle":90}],
        "translate":[{"time":0,"x":0,"y":0},{"time":0.5,"x":20,"y":-10,"curve":"stepped"},{"time":1,"x":0,"y":0}],
        "scale":[{"time":0,"x":1,"y":1,"curve":[0.3333333,0,0.6666667,0]},{"time":1,"x":3,"y":5}]}},
      "slots":{"s0":{"color":[{"time":0,"color":"ff000000"},{"time":1,"color":"0000ffff"}],
                     "attachment":[{"time":0.5,"name":"b"},{"time":0.75,"name":null}]}},
      "drawOrder":[{"time":0.5,"offsets":[{"slot":"s0","offset":2}]}]},
    "up":{"bones":{"arm":{"rotate":[{"time":0,"angle":70}]}}},
    "down":{"bones":{"arm":{"rotate":[{"time":0,"angle":10}]}}},
    "loop":{"bones":{"arm":{"rotate":[{"time":0,"angle":0},{"time":0.3,"angle":30}]}},
            "events":[{"time":0,"name":"tock"},{"time":0.1,"name":"tick","float":4}]}}})";

struct Call {
  int tick;
  int kind;
  std::string name;
  int loops;
  float value;
  bool operator==(const Call& other) const {
    return tick == other.tick && kind == other.kind && name == other.name && loops == other.loops &&
           value == other.value;
  }
};

std::ostream& operator<<(std::ostream& out, const Call& c) {
  return out << "{" << c.tick << ", " << c.kind << ", " << c.name << ", " << c.loops << ", " << c.value << "}";
}

class AnimationStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skel::setYDown(false);
    std::string error;
    atlas.reset(skel::Atlas::readText(kAtlas, std::strlen(kAtlas), "", skel::FileHooks(), &error));
    ASSERT_NE(atlas, nullptr) << error;
    skel::SkeletonJson reader(atlas.get());
    data.reset(reader.readSkeletonData(kSkeleton, std::strlen(kSkeleton)));
    ASSERT_NE(data, nullptr) << reader.error();
    skeleton = std::make_unique<skel::Skeleton>(data.get());
    table = std::make_unique<skel::MixTable>(data.get());
    state = std::make_unique<skel::AnimationState>(table.get());
    state->userData = this;
    state->listener = [](skel::AnimationState* s, const skel::TrackEntry* entry, int kind, const skel::Event* event,
                         int loops) {
      auto* test = static_cast<AnimationStateTest*>(s->userData);
      test->calls.push_back({test->tick, kind, event ? event->data->name : entry->animation->name, loops,
                             event ? event->floatValue : 0.0f});
      if (test->onCall) test->onCall(kind, event);
    };
  }
  // `count` ticks of 10 ms.
  void run(int count) {
    for (int i = 0; i < count; i++) {
      tick++;
      state->update(0.01f);
      state->apply(*skeleton);
    }
  }
  void poseAt(const char* animation, float time) {
    skeleton->setToSetupPose();
    data->findAnimation(animation)->apply(*skeleton, time, 1);
  }
  skel::Bone& arm() { return *skeleton->findBone("arm"); }

  std::unique_ptr<skel::Atlas> atlas;
  std::unique_ptr<skel::SkeletonData> data;
  std::unique_ptr<skel::Skeleton> skeleton;
  std::unique_ptr<skel::MixTable> table;
  std::unique_ptr<skel::AnimationState> state;
  std::vector<Call> calls;
  std::function<void(int, const skel::Event*)> onCall;
  int tick = 0;
};

TEST_F(AnimationStateTest, PosesAtChosenTimes) {
  struct Case {
    float time;
    float rotation, x, y, scaleX, scaleY;
  };
  // Rotation adds 90 x t to the setup 10; translation eases to (20, -10) by 0.5, then holds (stepped);
  // scale keys with x control points 1/3 and 2/3 and y control points 0 ease as t^3 from 1 to 3 (x) and 5 (y),
  // multiplying the setup scale (2, 1).
  const Case cases[] = {
      {0, 10, 10, 5, 2, 1},
      {0.25f, 32.5f, 20, 0, 2 * (1 + 2 * 0.015625f), 1 + 4 * 0.015625f},
      {0.5f, 55, 30, -5, 2 * (1 + 2 * 0.125f), 1 + 4 * 0.125f},
      {0.75f, 77.5f, 30, -5, 2 * (1 + 2 * 0.421875f), 1 + 4 * 0.421875f},
      {1, 100, 10, 5, 6, 5},
      {7, 100, 10, 5, 6, 5},  // past the end: the last keys
  };
  for (const Case& c : cases) {
    poseAt("move", c.time);
    EXPECT_NEAR(arm().rotation, c.rotation, 1e-3) << c.time;
    EXPECT_NEAR(arm().x, c.x, 1e-4) << c.time;
    EXPECT_NEAR(arm().y, c.y, 1e-4) << c.time;
    EXPECT_NEAR(arm().scaleX, c.scaleX, 1e-3) << c.time;
    EXPECT_NEAR(arm().scaleY, c.scaleY, 1e-3) << c.time;
  }
}

TEST_F(AnimationStateTest, SlotColoursAttachmentsAndDrawOrderAtChosenTimes) {
  skel::Slot& s0 = *skeleton->findSlot("s0");
  poseAt("move", 0.25f);
  EXPECT_NEAR(s0.color.r, 0.75f, 1e-5);
  EXPECT_NEAR(s0.color.b, 0.25f, 1e-5);
  EXPECT_NEAR(s0.color.a, 0.25f, 1e-5);
  EXPECT_EQ(s0.attachment->name, "a");  // before the first attachment key: the setup attachment
  EXPECT_EQ(skeleton->drawOrder[0], &s0);
  poseAt("move", 0.5f);
  EXPECT_EQ(s0.attachment->name, "b");
  // s0 moved two places on: s1, s2, s0.
  EXPECT_EQ(skeleton->drawOrder[0]->data->name, "s1");
  EXPECT_EQ(skeleton->drawOrder[1]->data->name, "s2");
  EXPECT_EQ(skeleton->drawOrder[2], &s0);
  poseAt("move", 0.8f);
  EXPECT_EQ(s0.attachment, nullptr);
}

TEST_F(AnimationStateTest, ACrossFadeIsHalfWayAtItsMidpoint) {
  table->setMix(data->findAnimation("up"), data->findAnimation("down"), 0.2f);
  EXPECT_TRUE(table->setMix("down", "up", 0.4f));
  EXPECT_FALSE(table->setMix("down", "sideways", 0.4f));
  state->setAnimation(0, data->findAnimation("up"), true);
  run(5);
  EXPECT_NEAR(arm().rotation, 80, 1e-4);  // setup 10 + 70
  state->setAnimation(0, data->findAnimation("down"), true);
  state->update(0.1f);
  state->apply(*skeleton);
  // Half of the way from 80 to 20.
  EXPECT_NEAR(arm().rotation, 50, 1e-3);
  ASSERT_NE(state->getCurrent(0)->previous, nullptr);
  state->update(0.1f);
  state->apply(*skeleton);
  EXPECT_NEAR(arm().rotation, 20, 1e-3);
  EXPECT_EQ(state->getCurrent(0)->previous, nullptr);  // the fade is over
  // Without a mix the new animation takes over at once.
  state->setAnimation(0, data->findAnimation("move"), false);
  EXPECT_EQ(state->getCurrent(0)->previous, nullptr);
}

TEST_F(AnimationStateTest, LoopsReportEventsAndEveryCompletedLoopInTheirTick) {
  state->setAnimation(0, data->findAnimation("loop"), true);
  EXPECT_TRUE(calls.empty());  // nothing before the first update
  run(100);
  // 0.3 s loops: "tock" at the start of each loop, "tick" 0.1 s in, completions at 30, 60, 90.
  const std::vector<Call> expected = {
      {1, skel::kStateStart, "loop", 0, 0},   {1, skel::kStateEvent, "tock", 0, 0},
      {10, skel::kStateEvent, "tick", 0, 4},  {30, skel::kStateComplete, "loop", 1, 0},
      {30, skel::kStateEvent, "tock", 0, 0},  {40, skel::kStateEvent, "tick", 0, 4},
      {60, skel::kStateComplete, "loop", 2, 0}, {60, skel::kStateEvent, "tock", 0, 0},
      {70, skel::kStateEvent, "tick", 0, 4},  {90, skel::kStateComplete, "loop", 3, 0},
      {90, skel::kStateEvent, "tock", 0, 0},  {100, skel::kStateEvent, "tick", 0, 4}};
  EXPECT_EQ(calls, expected);
}

TEST_F(AnimationStateTest, AnAnimationThatDoesNotLoopCompletesAndEndsOnce) {
  state->setAnimation(0, data->findAnimation("loop"), false);
  run(60);
  const std::vector<Call> expected = {{1, skel::kStateStart, "loop", 0, 0},
                                      {1, skel::kStateEvent, "tock", 0, 0},
                                      {10, skel::kStateEvent, "tick", 0, 4},
                                      {30, skel::kStateComplete, "loop", 1, 0},
                                      {30, skel::kStateEnd, "loop", 0, 0}};
  EXPECT_EQ(calls, expected);
  EXPECT_NEAR(arm().rotation, 40, 1e-3);  // holds the last pose
  // An ended animation reports no second end when it is replaced.
  calls.clear();
  state->setAnimation(0, data->findAnimation("up"), false);
  EXPECT_TRUE(calls.empty());
}

TEST_F(AnimationStateTest, TimeScaleAndReplacementTiming) {
  state->timeScale = 2;
  state->setAnimation(0, data->findAnimation("loop"), true);
  run(15);
  EXPECT_EQ(calls.back(), (Call{15, skel::kStateEvent, "tock", 0, 0}));
  EXPECT_EQ(calls[calls.size() - 2], (Call{15, skel::kStateComplete, "loop", 1, 0}));
  // The replaced entry ends inside setAnimation; the new one starts at the next apply.
  calls.clear();
  tick = 99;
  state->setAnimation(0, data->findAnimation("move"), false);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (Call{99, skel::kStateEnd, "loop", 0, 0}));
  run(1);
  EXPECT_EQ(calls[1], (Call{100, skel::kStateStart, "move", 0, 0}));
  // Clearing a track ends its entry.
  calls.clear();
  state->clearTrack(0);
  EXPECT_EQ(calls, (std::vector<Call>{{100, skel::kStateEnd, "move", 0, 0}}));
  EXPECT_EQ(state->getCurrent(0), nullptr);
}

TEST_F(AnimationStateTest, AListenerMayReplaceTheAnimationItIsToldAbout) {
  // At the "tick" event the listener starts "up": the old entry's later reports stop, the new one runs.
  onCall = [this](int kind, const skel::Event* event) {
    if (kind == skel::kStateEvent && event->data->name == "tick") state->setAnimation(0, data->findAnimation("up"), false);
  };
  state->setAnimation(0, data->findAnimation("loop"), true);
  // One step over a whole loop would report tick, complete and tock; the replacement cuts it short.
  tick = 1;
  state->update(0.35f);
  state->apply(*skeleton);
  onCall = nullptr;
  const std::vector<Call> expected = {{1, skel::kStateStart, "loop", 0, 0},
                                      {1, skel::kStateEvent, "tock", 0, 0},
                                      {1, skel::kStateEvent, "tick", 0, 4},
                                      {1, skel::kStateEnd, "loop", 0, 0}};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(state->getCurrent(0)->animation->name, "up");
  run(1);
  // "up" has one key: it starts, completes and ends in its first tick.
  const std::vector<Call> next(calls.begin() + 4, calls.end());
  EXPECT_EQ(next, (std::vector<Call>{{2, skel::kStateStart, "up", 0, 0},
                                     {2, skel::kStateComplete, "up", 1, 0},
                                     {2, skel::kStateEnd, "up", 0, 0}}));
  EXPECT_NEAR(arm().rotation, 80, 1e-4);
}

}  // namespace
