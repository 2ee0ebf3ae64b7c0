// The effects of the first-generation match-3 board, step by step, and the drawing maths of its figures:
// the transform through the table element, frame animation by the play clock and layer durations.
#include <cmath>

#include "minigames/match3gen1/Match3Gen1TestSupport.h"

namespace {

using m3g1::BoardSpec;

class Match3Gen1Effects : public Match3Gen1Test {
 protected:
  // A 3 x 3 board whose bottom row holds figures, loaded; `f` is the figure of (1, 2).
  void SetUp() override {
    Match3Gen1Test::SetUp();
    BoardSpec setup;
    setup.columns = setup.rows = 3;
    setup.layout = {"...", "...", "012"};
    newScene(setup);
    ticks(1);
    f = at(1, 2);
    ASSERT_NE(f, nullptr);
  }
  // Steps the effect until it ends; the number of steps.
  static int run(HoScenesMatch3::Effect* effect, int limit = 1000) {
    int steps = 0;
    while (!effect->finished && steps < limit) {
      effect->step();
      steps++;
    }
    return steps;
  }
  Figure* f = nullptr;
};

TEST_F(Match3Gen1Effects, AMoveOfNoDistanceEndsInItsFirstStepAndAFastOneJumps) {
  HoScenesMatch3::EffectMove still(scene, f, f->x, f->y, 20);
  EXPECT_TRUE(f->moving);
  EXPECT_EQ(run(&still), 1);
  // 30 units at speed 21 (more than two thirds of the distance): one step, at the target.
  HoScenesMatch3::EffectMove fast(scene, f, f->x + 30, f->y, 21);
  EXPECT_EQ(run(&fast), 1);
  EXPECT_FLOAT_EQ(f->x, scene->cellAt(1, 2)->centreX + 30);
  // 100 units at 20: 20, 20, 20, 20, then the rest of 20 is below 30: five steps.
  HoScenesMatch3::EffectMove slow(scene, f, f->x - 100, f->y, 20);
  EXPECT_EQ(run(&slow), 5);
  EXPECT_EQ(slow.stepLimit, 15u);
  slow.finish();
  EXPECT_FALSE(f->moving);
  EXPECT_TRUE(f->justArrived);
}

TEST_F(Match3Gen1Effects, AShakeOfAmplitudeTwoSwingsSixteenStepsAndEndsWhereItStarted) {
  HoScenesMatch3::EffectShake shake(scene, f, 2);
  const float x0 = f->x;
  // 3 steps +5, a turn, 4 steps -5, a turn, 3 +5, a turn, 2 -5, the last turn ends it.
  const float expected[16] = {5, 10, 15, 15, 10, 5, 0, -5, -5, 0, 5, 10, 10, 5, 0, 0};
  for (int i = 0; i < 16; i++) {
    ASSERT_FALSE(shake.finished) << i;
    shake.step();
    EXPECT_FLOAT_EQ(f->x - x0, expected[i]) << i;
  }
  EXPECT_TRUE(shake.finished);
}

TEST_F(Match3Gen1Effects, AnImplodeEndsInItsNineteenthOrNinetySecondStep) {
  HoScenesMatch3::EffectImplode fast(scene, f, 0.05f);
  EXPECT_EQ(run(&fast), 19);
  f->scaleX = f->scaleY = 1;
  HoScenesMatch3::EffectImplode slow(scene, f, 0.01f);
  EXPECT_EQ(run(&slow), 92);
}

TEST_F(Match3Gen1Effects, AnExpandGrowsOrShrinksToItsTargetAndARateOfZeroEndsAtOnce) {
  HoScenesMatch3::EffectExpand grow(scene, f, 1.5f, 0.25f);
  EXPECT_EQ(run(&grow), 3);  // 1.25, 1.5, then no change
  EXPECT_FLOAT_EQ(f->scaleX, 1.5f);
  HoScenesMatch3::EffectExpand shrink(scene, f, 1.0f, -0.3f);
  EXPECT_EQ(run(&shrink), 3);  // 1.2, 1.0 (floored at the target), then no change
  EXPECT_FLOAT_EQ(f->scaleY, 1.0f);
  HoScenesMatch3::EffectExpand none(scene, f, 2.0f, 0);
  EXPECT_EQ(run(&none), 1);
}

TEST_F(Match3Gen1Effects, ABounceRisesFiveUnitsLowerEachTimeAndEndsAtItsBase) {
  // Offset 10 and speed 4: each rise (4 + 3 + 2 + 1) runs out of speed exactly at its apex; counted as
  // reached, the apex comes 5 lower each time and the bounce ends (it would otherwise never end).
  const float base = f->y;
  HoScenesMatch3::EffectPingPong bounce(scene, f, 10, 4);
  float highest = base;
  const int steps = run(&bounce);
  EXPECT_LT(steps, 1000);
  EXPECT_FLOAT_EQ(f->y, base);
  // The first rise: 4 + 3 + 2 + 1 = 10 units over the first four steps.
  HoScenesMatch3::EffectPingPong again(scene, f, 10, 4);
  for (int i = 0; i < 4; i++) {
    again.step();
    highest = std::fmin(highest, f->y);
  }
  EXPECT_FLOAT_EQ(base - highest, 10);
  // A moving figure ends it at once; so does a speed that could never lift it.
  f->moving = true;
  HoScenesMatch3::EffectPingPong moving(scene, f, 10, 4);
  EXPECT_EQ(run(&moving), 1);
  f->moving = false;
  HoScenesMatch3::EffectPingPong stuck(scene, f, 10, 0);
  EXPECT_EQ(run(&stuck), 1);
}

TEST_F(Match3Gen1Effects, ATimerEndsAHundredTicksLater) {
  HoScenesMatch3::EffectTimer timer(scene, f);
  scene->tickCounter += 99;
  timer.step();
  EXPECT_FALSE(timer.finished);
  scene->tickCounter += 1;
  timer.step();
  EXPECT_TRUE(timer.finished);
}

TEST_F(Match3Gen1Effects, SpecialsMadeWhileTheBoardShakesLengthenItInsteadOfStartingAnother) {
  const HoScenesMatch3::FigureKind special{scene->kinds[0].background, nullptr, 5, 16, 0};
  for (int i = 0; i < 3; i++) {
    HoScenesMatch3::EffectChangeFigure change(scene, f, &special);
    change.step();
  }
  ASSERT_NE(scene->boardShake, nullptr);
  EXPECT_EQ(scene->sceneEffects.count, 1);
  EXPECT_EQ(scene->boardShake->stepLimit, 125u);
  EXPECT_EQ(f->type, 16u);
  EXPECT_EQ(f->color, 5u);
  EXPECT_EQ(f->kindIndex, 1);  // created as kind 1
  // One step per tick at most; the table is offset and back in turn, home at the end.
  const float homeX = numberOf(table->x), homeY = numberOf(table->y);
  int frames = 0;
  while (scene->boardShake && frames < 1000) {
    scene->tickCounter++;
    scene->stepSceneEffects();
    scene->stepSceneEffects();  // a second frame in the same tick does nothing
    frames++;
  }
  EXPECT_EQ(frames, 126);  // 125 steps, then the ending step (finished by the second frame of that tick)
  EXPECT_FLOAT_EQ(numberOf(table->x), homeX);
  EXPECT_FLOAT_EQ(numberOf(table->y), homeY);
}

TEST_F(Match3Gen1Effects, ANewerMoveImplodeExpandOrBounceSupersedesOlderEffects) {
  scene->shakeFigure(f, 5);
  scene->startEffect(new HoScenesMatch3::EffectTimer(scene, f));  // a timer leaves the list alone
  EXPECT_FALSE(f->effects.first->value->finished);
  auto* implode = new HoScenesMatch3::EffectImplode(scene, f, 0.05f);
  bool called = false;
  static bool* s_called = nullptr;
  s_called = &called;
  f->effects.first->value->callbacks.append([](HoScenesMatch3*, HoScenesMatch3::Figure*) { *s_called = true; });
  scene->startEffect(implode);
  EXPECT_TRUE(f->effects.first->value->finished);
  EXPECT_TRUE(f->effects.first->next->value->finished);
  EXPECT_FALSE(implode->finished);
  ticks(1);  // the next pass finishes them: callbacks run, they leave the list
  EXPECT_TRUE(called);
  EXPECT_EQ(f->effects.count, 1);
  EXPECT_EQ(f->effects.first->value, implode);
}

TEST_F(Match3Gen1Effects, AChainStartsItsNextEffectWhenItEnds) {
  auto* implode = new HoScenesMatch3::EffectImplode(scene, f, 0.5f);
  implode->then(new HoScenesMatch3::EffectRemoveFigure(scene, f));
  scene->startEffect(implode);
  ticks(2);  // 1 -> 0.5 -> 0
  EXPECT_FALSE(f->free);
  ASSERT_EQ(f->effects.count, 1);
  EXPECT_EQ(f->effects.first->value->kind, 5);
  // The third step finds nothing above 0.1: the implode ends, the removal joins the list behind it and
  // ends in the same pass, reports and frees the slot.
  ticks(1);
  EXPECT_TRUE(f->free);
  EXPECT_EQ(at(1, 2), nullptr);
  EXPECT_EQ(number("#onDestroyed"), 1);
}

// ---- drawing maths ------------------------------------------------------------------------------------------

TEST_F(Match3Gen1Effects, FiguresFollowTheTableTurnedAndScaled) {
  // (1, 2) lies 64 below the table's centre (512, 384) at rest: drawn 56 x 56 at (512, 448).
  scene->updateFigureTransform(f);
  EXPECT_NEAR(f->screenCentreX, 512, 0.01);
  EXPECT_NEAR(f->screenCentreY, 448, 0.01);
  EXPECT_FLOAT_EQ(f->drawnWidth, 56);
  // Turned by 90 degrees: the point 64 below the centre (at 90 degrees) comes to 0 degrees, 64 to the right
  // of it; scaled by 2 it is twice as far and twice as large.
  table->angle.setNumber(90);
  scene->updateFigureTransform(f);
  EXPECT_NEAR(f->screenCentreX, 512 + 64, 0.05);
  EXPECT_NEAR(f->screenCentreY, 384, 0.05);
  table->angle.setNumber(0);
  table->sx.setNumber(2);
  table->sy.setNumber(2);
  scene->updateFigureTransform(f);
  EXPECT_NEAR(f->screenCentreY, 384 + 128, 0.05);
  EXPECT_FLOAT_EQ(f->drawnWidth, 112);
  EXPECT_FLOAT_EQ(f->screenLeft, f->screenCentreX - 56);
}

TEST_F(Match3Gen1Effects, FramesAdvanceByThePlayClockAndASingleFrameNeverAnimates) {
  // A sheet of 4 x 1 frames at 10 frames a second over a record of 256 x 64 pixels.
  HoScenesMatch3::Layer layer;
  auto* sheet = scene->sceneImagePool.allocate();
  sheet->load(nullptr);
  sheet->columns = 4;
  sheet->rows = 1;
  sheet->frameRate = 10;
  layer.picture = sheet;
  layer.animating = true;
  layer.record[2] = 256;
  layer.record[3] = 64;
  content->playClock = 1000;
  const int expected[5] = {0, 0, 1, 1, 2};  // steps 60 ms apart: 0, 60, 120, 180, 240 ms
  for (int i = 0; i < 5; i++) {
    scene->stepLayer(&layer);
    EXPECT_EQ(layer.frame, expected[i]) << i;
    content->playClock += 60;
  }
  EXPECT_FLOAT_EQ(layer.left, 128);
  EXPECT_FLOAT_EQ(layer.right, 192);
  sheet->columns = 1;
  scene->stepLayer(&layer);
  EXPECT_EQ(layer.frame, 0);
  EXPECT_FLOAT_EQ(layer.left, 0);
  EXPECT_FLOAT_EQ(layer.right, 256);
}

TEST_F(Match3Gen1Effects, AnOverlayWithADurationOfFiftyDisappearsAfterItsFiftyFirstStep) {
  HoScenesMatch3::Layer layer;
  layer.visible = true;
  layer.duration = 50;
  for (int i = 0; i < 50; i++) scene->stepLayer(&layer);
  EXPECT_TRUE(layer.visible);
  scene->stepLayer(&layer);
  EXPECT_FALSE(layer.visible);
}

}  // namespace
