// The effect life in a scene with a real script: binding (ids, callbacks from blocks and functions, supersede),
// the tick an effect ends and the tick its completion runs, removal without completion, clipping, the drawn
// frame and Bézier points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SceneObjects/HoEffectKinds.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptCommand.h"
#include "script/HoScriptCommandSupport.h"
#include "support/SceneTestSupport.h"

namespace {

float number(HoScriptContext* context, HoScriptCommand* command, int p) {
  return numberOr(readParameter(context, command, p), 0);
}

ESceneElement* elementOf(HoScriptContext* context, HoScriptCommand* command) {
  EValue* value = readParameter(context, command, 0);
  return value ? value->asElement() : nullptr;
}

// t_rotate E DEGREES SECONDS c c+1: a rotation bound as the effect commands bind theirs.
void tRotate(HoScriptContext* context, HoScriptCommand* command) {
  if (ESceneElement* e = elementOf(context, command))
    bindEffectToScript(new HoEffectRotate(e, number(context, command, 1), number(context, command, 2)), 3, context,
                       command);
}
// t_rotate_to E ANGLE SECONDS c c+1 (increasing).
void tRotateTo(HoScriptContext* context, HoScriptCommand* command) {
  if (ESceneElement* e = elementOf(context, command))
    bindEffectToScript(new HoEffectRotateTo(e, number(context, command, 1), false, number(context, command, 2)), 3,
                       context, command);
}

char kRotate[] = "t_rotate";
char kRotateTo[] = "t_rotate_to";
char kEnd[] = "";

HoScriptCommandDescription g_commands[] = {
    {kCommandPlain, kRotate, "e**bb", tRotate, 0},
    {kCommandPlain, kRotateTo, "e**bb", tRotateTo, 0},
    {kCommandPlain, kEnd, "", nullptr, 0},
};

class EffectFramework : public ScriptedSceneTest {
 protected:
  void SetUp() override {
    ScriptedSceneTest::SetUp();
    registerCommands(g_commands);
    newRoom();
  }

  // A fresh scene "room" with the elements door and lamp.
  void newRoom() {
    ScriptedSceneTest::newRoom({"door", "lamp"});
    door = scene->elements.data[0];
    lamp = scene->elements.data[1];
    door->angle.setNumber(0);
    lamp->angle.setNumber(0);
    variable("$t")->setNumber(0);
  }

  // Compiles the text (functions and "fun start") and runs "start" with the task "job" on the door current.
  void run(const std::string& text) { runStart(text); }
  float trace() { return variable("$t")->number; }
  void tick() { tickSceneOnItsOwn(scene); }

  ESceneElement* door = nullptr;
  ESceneElement* lamp = nullptr;
};

}  // namespace

TEST_F(EffectFramework, SerialIdsCountUpAndAreSeenByTheScript) {
  const uint32_t first = HoEffect::nextSerial();
  run("fun start {\n t_rotate $door 90 1\n set $a #effect_id\n t_rotate $lamp 90 1\n set $b #effect_id\n"
      " set $e #effect_element\n}\n");
  EXPECT_EQ(variable("$a")->number, static_cast<float>(first));
  EXPECT_EQ(variable("$b")->number, static_cast<float>(first + 1));
  EXPECT_EQ(variable("$e")->asElement(), lamp);
  EXPECT_EQ(HoEffect::nextSerial(), first + 2);
  ASSERT_EQ(door->effects.count, 1);
  EXPECT_EQ(door->effects.data[0]->serial, first);
}

TEST_F(EffectFramework, ABlockCompletionRunsOnTheTickAfterTheEffectIsDone) {
  // 0.01 s is one tick: done at the first update, finished (the block runs, the effect goes) at the next.
  run("fun start {\n t_rotate $door 90 0.01 {\n add $t 1\n set $id #effect_id\n set $who #effect_element\n }\n"
      " t_rotate $lamp 90 1\n}\n");
  HoEffect* effect = door->effects.data[0];
  const uint32_t id = effect->serial;
  EXPECT_EQ(script->getTask("job")->pendingClosures.count, 1) << "a blocking closure keeps its task busy";
  tick();
  ASSERT_EQ(door->effects.count, 1);
  EXPECT_TRUE(effect->done);
  EXPECT_EQ(trace(), 0);
  tick();
  EXPECT_EQ(door->effects.count, 0);
  EXPECT_EQ(trace(), 1);
  // "#effect_id" was set again for this effect although the lamp's effect was made after it.
  EXPECT_EQ(variable("$id")->number, static_cast<float>(id));
  EXPECT_EQ(variable("$who")->asElement(), door);
  EXPECT_EQ(script->getTask("job")->pendingClosures.count, 0);
  tick();
  EXPECT_EQ(trace(), 1) << "a completion runs once";
}

TEST_F(EffectFramework, ANewEffectOfTheSameKindSupersedesTheOlderOne) {
  // Rotate and rotate-to share their kind: the older one is marked done and its completion still runs, on
  // the next tick; the newer one runs on. An effect of another element is left alone.
  run("fun start {\n t_rotate_to $door 180 1 {\n add $t 1\n }\n t_rotate $lamp 90 1 {\n add $t 100\n }\n"
      " t_rotate $door 90 1 {\n add $t 10\n }\n}\n");
  ASSERT_EQ(door->effects.count, 2);
  EXPECT_TRUE(door->effects.data[0]->done);
  EXPECT_FALSE(door->effects.data[1]->done);
  EXPECT_FALSE(lamp->effects.data[0]->done);
  tick();
  EXPECT_EQ(trace(), 1);
  ASSERT_EQ(door->effects.count, 1);
  EXPECT_EQ(door->effects.data[0]->kind, HO_EFFECT_ROTATE);
  EXPECT_EQ(door->effects.data[0]->count, 1u);
}

TEST_F(EffectFramework, CompletionFunctionsGetTheElementAndTheIdInTheirFirstTwoFormals) {
  struct Case {
    const char* declaration;  // the completion's formals
    bool elementInFirst;
    bool idInSecond;
  };
  const Case cases[] = {
      {"fun done {\n add $t 1\n}\n", false, false},
      {"fun done %e {\n add $t 1\n set $first %e\n}\n", true, false},
      {"fun done %e %id %more {\n add $t 1\n set $first %e\n set $second %id\n set $third %more\n}\n", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaration);
    newRoom();
    variable("$third")->setText("untouched");
    run(std::string(c.declaration) + "fun start {\n t_rotate $lamp 10 0.02 &done\n}\n");
    const uint32_t id = lamp->effects.data[0]->serial;
    tick();
    tick();
    EXPECT_EQ(trace(), 0) << "runs on the tick after the last update";
    tick();
    EXPECT_EQ(trace(), 1);
    if (c.elementInFirst) {
      EXPECT_EQ(variable("$first")->asElement(), lamp);
    }
    if (c.idInSecond) {
      EXPECT_EQ(variable("$second")->number, static_cast<float>(id));
      EXPECT_EQ(variable("$third")->kind, EValueKind::None) << "a third formal gets nothing";
    }
  }
}

TEST_F(EffectFramework, AFunctionBeforeAFunctionOrABlockIsTheTickCallback) {
  // Two functions: the first runs on every tick below the duration, the second at the end. A function then
  // a block: the block is the completion.
  run("fun step {\n add $t 1\n}\nfun end {\n add $t 100\n}\n"
      "fun start {\n t_rotate $door 10 0.03 &step &end\n t_rotate $lamp 10 0.03 &step {\n add $t 1000\n }\n}\n");
  const float expected[] = {2, 4, 4, 1104};
  for (float e : expected) {
    tick();
    EXPECT_EQ(trace(), e);
  }
}

TEST_F(EffectFramework, RemovingAnEffectNeverRunsItsCompletion) {
  run("fun start {\n t_rotate $door 10 0.01 {\n add $t 1\n }\n}\n");
  HoEffect* effect = door->effects.data[0];
  door->effects.removeAt(0);
  delete effect;
  EXPECT_EQ(script->getTask("job")->pendingClosures.count, 0) << "the closure left its task";
  tick();
  tick();
  EXPECT_EQ(trace(), 0);
}

TEST_F(EffectFramework, ReleasingTheElementsResourcesDeletesItsEffectsWithoutCompletions) {
  run("fun start {\n t_rotate $door 10 0.01 {\n add $t 1\n }\n}\n");
  tick();
  door->releaseResources();
  EXPECT_EQ(door->effects.count, 0);
  tick();
  EXPECT_EQ(trace(), 0);
}

TEST_F(EffectFramework, AnEffectDrawingInsteadBecomesTheDrawingEffectWhileItRunsAndLetsGoWhenDeleted) {
  auto* effect = new HoEffect(door, 99);
  effect->duration = 2;
  effect->drawsInstead = 1;
  door->effects.add(effect);
  tick();
  EXPECT_EQ(door->drawingEffect, effect);
  tick();  // done: it stays until deleted
  tick();
  EXPECT_EQ(door->effects.count, 0);
  EXPECT_EQ(door->drawingEffect, nullptr);
}

TEST_F(EffectFramework, DurationsAreSecondsTimesOneHundredTruncated) {
  const struct {
    float seconds;
    uint32_t ticks;
  } cases[] = {{1, 100}, {0.5f, 50}, {0.019f, 1}, {0, 0}, {-3, 0}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(HoEffect::ticksOf(c.seconds), c.ticks) << c.seconds;
}

TEST_F(EffectFramework, ClippingNeedsACropElement) {
  HoEffect effect(door, 99);
  EXPECT_FALSE(effect.beginClip(nullptr));
}

TEST_F(EffectFramework, BezierPointsFollowDeCasteljau) {
  const KVector2 line[] = {{0, 0}, {10, 20}};
  const KVector2 middle = evaluateBezier(line, 2, 0.25f);
  EXPECT_FLOAT_EQ(middle.x, 2.5f);
  EXPECT_FLOAT_EQ(middle.y, 5);
  // Quadratic (0,0) (10,10) (20,0) at t = 0.5: (10, 5); cubic through four points at t = 0.5: the average
  // (P0 + 3 P1 + 3 P2 + P3) / 8.
  const KVector2 arc[] = {{0, 0}, {10, 10}, {20, 0}};
  EXPECT_FLOAT_EQ(evaluateBezier(arc, 3, 0.5f).x, 10);
  EXPECT_FLOAT_EQ(evaluateBezier(arc, 3, 0.5f).y, 5);
  const KVector2 cubic[] = {{0, 0}, {8, 16}, {16, 0}, {24, 8}};
  EXPECT_FLOAT_EQ(evaluateBezier(cubic, 4, 0.5f).x, (0 + 3 * 8 + 3 * 16 + 24) / 8.0f);
  EXPECT_FLOAT_EQ(evaluateBezier(cubic, 4, 0.5f).y, (0 + 3 * 16 + 0 + 8) / 8.0f);
  EXPECT_FLOAT_EQ(evaluateBezier(cubic, 4, 1).x, 24);
}
