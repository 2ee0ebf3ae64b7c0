// Effect commands through compiled scripts and element ticks: superseding with the old completion run,
// effects per group member with "#effect_id", function completions and step callbacks, finishing and
// removing by serial id (a removed completion never runs and keeps no task busy), the value ramp, and the
// hover and ghost commands of the element events.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoEffectKinds.h"
#include "core/HoAngleTables.h"
#include "support/HoScriptRunSupport.h"

namespace {

// Gives NaN for values that are not numbers, so any comparison against a number fails.
float num(const EValue& value) { return value.kind == EValueKind::Number ? value.number : NAN; }

class EffectCommands : public ScriptRunTest {
 protected:
  void SetUp() override {
    ScriptRunTest::SetUp();
    buildSineTables();
  }
};

TEST_F(EffectCommands, ASecondMoveSupersedesTheFirstWhoseCompletionRunsAtItsNextUpdate) {
  ESceneElement* e = placed("e");
  runInit("effect_move $e 100 0 0 1 { add $first 1\n set $seen #effect_id }\nset $id1 #effect_id\n"
          "effect_move $e 200 0 0 1 { add $second 1 }\nset $id2 #effect_id\n");
  // The first move stays in the list marked done until the next update.
  ASSERT_EQ(e->effects.count, 2);
  EXPECT_EQ(e->effects[0]->done, 1);
  EXPECT_EQ(e->effects[1]->done, 0);
  // Effect serials are consecutive.
  EXPECT_FLOAT_EQ(counter("$id2"), counter("$id1") + 1);
  EXPECT_EQ(variable("#effect_element")->asElement(), e);
  EXPECT_EQ(e->changed, 1);
  // One tick runs the superseded move's completion and drops it.
  tickScene();
  EXPECT_FLOAT_EQ(counter("$first"), 1);
  // The completion saw its own id again, not the newer effect's.
  EXPECT_FLOAT_EQ(counter("$seen"), counter("$id1"));
  EXPECT_FLOAT_EQ(counter("$second"), 0);
  ASSERT_EQ(e->effects.count, 1);
  // A duration of 1 is 100 ticks, so 101 ticks finish the second move.
  tickScene(101);
  EXPECT_FLOAT_EQ(counter("$second"), 1);
  EXPECT_NEAR(num(e->x), 200, 1e-3);

  // A rotation to an angle is superseded by a rotation: one kind number.
  runInit("effect_rotate_to $e 90 0 1 { }\neffect_rotate $e 10 1 { }\n");
  ASSERT_EQ(e->effects.count, 2);
  EXPECT_EQ(e->effects[0]->done, 1);
}

TEST_F(EffectCommands, GroupsGetOneEffectPerMemberAndTheIdOfTheLast) {
  ESceneGroup* group = addGroup("three");
  ESceneElement* members[3] = {placed("m1"), placed("m2"), placed("m3")};
  for (ESceneElement* m : members) group->members.add(m);
  // $$three addresses the group. Duration 0.5 is 50 ticks, so the 52 ticks below run all three
  // completions.
  runInit("effect_move $$three 10 10 0 0.5 { add $done 1 }\n");
  for (ESceneElement* m : members) {
    ASSERT_EQ(m->effects.count, 1);
    // Unlike the single element above, group members are not marked changed.
    EXPECT_EQ(m->changed, 0);
  }
  EXPECT_FLOAT_EQ(counter("#effect_id"), static_cast<float>(members[2]->effects[0]->serial));
  tickScene(52);
  EXPECT_FLOAT_EQ(counter("$done"), 3);
}

TEST_F(EffectCommands, FunctionCallbacksGetTheElementAndTheId) {
  ESceneElement* e = placed("e");
  ASSERT_TRUE(compile("fun done %el %id %other {\n  set $el %el\n  set $id %id\n  set $other %other\n}\n"
                      "fun step {\n  add $steps 1\n}\n"
                      "init {\n  set $other 7\n  effect_rotate $e 90 0.05 &step &done\n  set $made #effect_id\n}\n"));
  context->runInitBlocks();
  tickScene(7);
  EXPECT_EQ(variable("$el")->asElement(), e);
  EXPECT_FLOAT_EQ(counter("$id"), counter("$made"));
  EXPECT_TRUE(variable("$other")->isNone());  // the third formal is left as it was (empty)
  EXPECT_FLOAT_EQ(counter("$steps"), 4);      // ticks 1 to 4 of 5
  // The effect's final angle appears in e->angle only after the transform update.
  e->updateTransform();                        // the pinned angle reaches the channel
  EXPECT_NEAR(num(e->angle), 90, 1e-3);
}

TEST_F(EffectCommands, FinishingAndRemovingBySerialId) {
  ESceneElement* e = placed("e");
  ASSERT_TRUE(compile("action act $e {\n  init {\n"
                      "    effect_move $e 10 10 0 1 { add $removed 1 }\n    set $a #effect_id\n"
                      "    effect_rotate $e 10 1 { add $finished 1 }\n    set $b #effect_id\n"
                      "  }\n}\n"
                      "fun unknown {\n  effect_finish 99999\n  effect_remove 99998\n}\n"
                      "fun control {\n  effect_remove $a\n  effect_finish $b\n}\n"));
  context->runInitBlocks();
  HoScriptTask* act = task("act");
  // Each effect started in the task's init holds one pending closure.
  EXPECT_EQ(act->pendingClosures.count, 2);
  function("unknown")->call(true, nullptr);
  EXPECT_EQ(e->effects.count, 2);
  EXPECT_EQ(e->effects[0]->done + e->effects[1]->done, 0);
  // Removing $a drops its effect and its closure. Finishing $b marks it done, and its completion
  // runs at the next tick.
  function("control")->call(true, nullptr);
  ASSERT_EQ(e->effects.count, 1);
  // The removed completion left its task: nothing waits for it.
  EXPECT_EQ(act->pendingClosures.count, 1);
  tickScene(200);
  EXPECT_FLOAT_EQ(counter("$finished"), 1);
  EXPECT_FLOAT_EQ(counter("$removed"), 0);
  EXPECT_EQ(act->pendingClosures.count, 0);
  EXPECT_EQ(e->effects.count, 0);
}

TEST_F(EffectCommands, AnEffectRemovedFromItsOwnStepEndsWithoutItsCompletion) {
  ESceneElement* e = placed("e");
  // The step removes its own effect on the first tick, so the completion never runs.
  ASSERT_TRUE(compile("fun step %el %id {\n  add $steps 1\n  effect_remove %id\n}\n"
                      "init {\n  effect_rotate $e 90 1 &step { add $done 1 }\n}\n"));
  context->runInitBlocks();
  tickScene(5);
  EXPECT_FLOAT_EQ(counter("$steps"), 1);
  EXPECT_FLOAT_EQ(counter("$done"), 0);
  EXPECT_EQ(e->effects.count, 0);
}

TEST_F(EffectCommands, TheValueRampReachesItsTargetAndEndsAtOnceOnAText) {
  placed("carrier");
  // Duration 0 reaches 100 at the first tick. Duration 0.05 spreads the change over 5 ticks. A
  // text value ends at once and keeps its text.
  runInit("set $v 0\neffect_tick $v 100 0 { set $v_done ##tick }\n"
          "set $w 0\neffect_tick $w 10 0.05 { }\nset $t ~text\neffect_tick $t 5 1 { set $t_done 1 }\n");
  tickScene();
  EXPECT_FLOAT_EQ(counter("$v"), 100);
  EXPECT_FLOAT_EQ(counter("$w"), 2);  // 0 + (10 - 0) / 5
  tickScene(2);
  EXPECT_GE(counter("$v_done"), 1);
  EXPECT_FLOAT_EQ(counter("$t_done"), 1);
  EXPECT_STREQ(variable("$t")->asText(), "text");
}

TEST_F(EffectCommands, HoverTargetsAndGhostReports) {
  ESceneElement* e = placed("e");
  // Duration 0.04 is 4 ticks. The target 5 is clamped to 1.
  std::vector<std::string> lines = runInit("effect_hoverin $e 0.04 5 { }\n");
  EXPECT_TRUE(lines.empty());
  tickScene(5);
  EXPECT_FLOAT_EQ(num(e->highlightValue), 1);  // a target of 1 or more is 1
  runInit("effect_hoverin_fx $e 0.02 0.5 { }\n");
  tickScene(3);
  EXPECT_FLOAT_EQ(num(e->highlightValue), 0.5f);
  runInit("effect_hoverout $e 0.02 0.9 { }\n");
  // After 3 ticks of a 2-tick hover-out, highlightValue is 0.
  tickScene(3);
  EXPECT_FLOAT_EQ(num(e->highlightValue), 0);

  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"effect_hoverin $nothing 1 1 { }", "ERROR: First parameter is not element"},
      {"effect_ghostin 5 1 { }", "ERROR: First parameter is not element or group"},
      {"effect_ghostout $e 1 { }",
       "ERROR: effect_ghostout it is not created, make sure that element or elements having an image"},
      {"effect_ghostin_fx $e 1 { }",
       "ERROR: effect_ghostin it is not created, make sure that element or elements having an image"},
  };
  // Each bad line must report its message exactly once.
  for (const auto& c : cases) EXPECT_TRUE(reportsOnce(c.line, c.message));
}

TEST_F(EffectCommands, AGhostOutOnAParticleElementHidesIt) {
  ESceneElement* sparks = placed("sparks");
  sparks->particleElement = 1;
  // Duration 0.05 is 5 ticks, so the 7 ticks below finish the ghost-out.
  runInit("effect_ghostout $sparks 0.05 { }\n");
  EXPECT_TRUE(take().empty());
  tickScene(7);
  EXPECT_EQ(sparks->visible, 0);
  runInit("effect_ghostin_fx $sparks 0.05 { }\n");
  // The ghost-in makes the element visible at once, without a tick.
  EXPECT_EQ(sparks->visible, 1);
}

TEST_F(EffectCommands, WobblesAreAddedWithoutBindingAndOneShotOnlyOnce) {
  ESceneElement* e = placed("e");
  const float before = counter("#effect_id");
  // The second wobble_once is not added while the first is on the element. The plain wobble is
  // added beside it, so two effects remain.
  runInit("effect_wobble_once $e\neffect_wobble_once $e 0.5\neffect_wobble $e 0 99\n");
  ASSERT_EQ(e->effects.count, 2);
  auto* once = static_cast<HoEffectWobbleOnce*>(e->effects[0]);
  // Defaults of the first one-shot wobble.
  EXPECT_FLOAT_EQ(once->amplitudeX, -0.2f);
  EXPECT_FLOAT_EQ(once->decay, 0.97f);
  EXPECT_FLOAT_EQ(once->targetSx, 1);
  EXPECT_EQ(e->effects[1]->kind, HO_EFFECT_WOBBLE);
  EXPECT_FLOAT_EQ(counter("#effect_id"), before);  // nothing bound
}

}  // namespace
