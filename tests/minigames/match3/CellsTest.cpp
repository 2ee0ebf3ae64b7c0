// Cells, figures, spawners and effects of the second match-3 game.
#include <gtest/gtest.h>

#include <cmath>

#include "core/HoBuiltinNames.h"
#include "minigames/match3/EEffect.h"
#include "minigames/match3/ESpawner.h"
#include "Match3TestSupport.h"

using namespace NSMatch3;
namespace N = HoBuiltinNames;

namespace {

// Counts its steps and its end.
class CountingEffect : public EEffect {
 public:
  // Counts steps and ends through counters the test owns; duration is set after the base
  // constructor, and the new effect shows up in its target's effects list.
  CountingEffect(EElement* target, int key, uint32_t ticks, int* steps, int* ends)
      : EEffect(target, key), m_steps(steps), m_ends(ends) {
    duration = ticks;
  }
  void step() override { ++*m_steps; }
  // Calls the base finish after counting, so the base's own finishing still runs.
  void finish() override {
    ++*m_ends;
    EEffect::finish();
  }

 private:
  int* m_steps;
  int* m_ends;
};

// Fixture that also adds templates for kinds 0 to 3 and lets a test edit the level through
// configure before it is written.
class Match3CellsTest : public Match3Test {
 protected:
  void startBoard(const std::vector<std::string>& rows, const std::string& text = "", float speed = 8) {
    newMatch3();
    addBoard("match3", static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int k = 0; k < 4; k++) addTemplate(k);
    auto level = m3::grid(rows);
    // configure runs before writeLevel, so spawners it adds are part of the loaded level.
    if (configure) configure(*level);
    writeLevel({level.get()});
    start(text);
    if (speed > 0) board()->dropSpeedValue.setNumber(speed);
  }
  std::function<void(EInfoTable&)> configure;
};

TEST_F(Match3CellsTest, EffectOfHundredTicksStepsHundredTimesAndEndsOnTheNextUpdate) {
  EElement node;
  int steps = 0, ends = 0;
  // Key 7 for 100 ticks: 100 steps, the finish on the 101st update, removal on the 102nd.
  new CountingEffect(&node, 7, 100, &steps, &ends);
  for (int update = 1; update <= 100; update++) node.updateEffects();
  EXPECT_EQ(steps, 100);
  EXPECT_EQ(ends, 0);
  node.updateEffects();
  EXPECT_EQ(steps, 100);
  EXPECT_EQ(ends, 1) << "finished on the 101st update";
  EXPECT_EQ(node.effects.count, 1);
  node.updateEffects();
  EXPECT_EQ(node.effects.count, 0) << "deleted on the update after";
}

TEST_F(Match3CellsTest, NewEffectFinishesTheRunningOneOfTheSameKey) {
  EElement node;
  int steps1 = 0, ends1 = 0, steps2 = 0, ends2 = 0, steps3 = 0, ends3 = 0;
  new CountingEffect(&node, 1, 50, &steps1, &ends1);
  new CountingEffect(&node, 2, 50, &steps3, &ends3);
  node.updateEffects();
  // A second key-1 effect finishes the first at once, before any update; the key-2 effect runs on.
  new CountingEffect(&node, 1, 50, &steps2, &ends2);
  EXPECT_EQ(ends1, 1);
  EXPECT_EQ(ends3, 0) << "another key goes on";
  node.updateEffects();
  // The finished first effect no longer steps and is removed by this update, leaving the new key-1
  // and the key-2 effects.
  EXPECT_EQ(steps1, 1);
  EXPECT_EQ(steps2, 1);
  EXPECT_EQ(steps3, 2);
  EXPECT_EQ(node.effects.count, 2);
}

TEST_F(Match3CellsTest, ImplodeReplacesImplodeAndClearsTheCellWhenItEnds) {
  startBoard({"012", "120", "201"});
  EField* c = cell(1, 1);
  // After 50 updates the implode on the centre cell still runs, keeps the cell busy and holds the
  // figure's scale below 1.5.
  EEffectImplode* first = new EEffectImplode(c, board());
  ticks(50);
  EXPECT_FALSE(first->finished);
  EXPECT_TRUE(c->busy);
  EXPECT_LT(c->figure->scaleX, 1.5f);
  // Starting a second implode finishes the first, which puts the cell on the board's clear list;
  // the next update empties it although the second implode still runs.
  EEffectImplode* second = new EEffectImplode(c, board());
  EXPECT_TRUE(first->finished);
  EXPECT_FALSE(second->finished);
  EXPECT_EQ(board()->cellsToClear.count, 1) << "the ended implode hands the cell over";
  ticks(1);
  EXPECT_EQ(c->figure, nullptr);
}

TEST_F(Match3CellsTest, SpawnAnsweredByANumberIsReplacedAtMostElevenTimes) {
  // The spawner sits on the empty cell (0, 0) with equal chances for kinds 0 and 1.
  configure = [](EInfoTable& level) { m3::addSpawner(level, 0, 0, 2, {50, 50}); };
  // -1 draws again (and asks again); a kind replaces without asking.
  startBoard({".1", "20"},
             "fun e_m3_on_spawn %t %f %r {\n add #spawns 1\n set %r #reply\n}\n");
  setNumber("#spawns", 0);
  // Reply −1 to every spawn: the first figure plus 11 redraws give 12 events, and the last figure
  // stays.
  setNumber("#reply", -1);
  ticks(1);
  EXPECT_EQ(number("#spawns"), 12);
  ASSERT_NE(cell(0, 0)->figure, nullptr) << "the last figure stays";
  // Three grid figures plus the spawned one; the replaced figures are not among the live ones.
  EXPECT_EQ(board()->liveFigures.count - 2 /* markers */, 4);

  // Emptying the cell lets the spawner fire again on the next update.
  board()->releaseFigure(cell(0, 0)->takeFigure());
  setNumber("#spawns", 0);
  setNumber("#reply", 3);
  ticks(1);
  EXPECT_EQ(number("#spawns"), 1);
  EXPECT_EQ(kindAt(0, 0), 3);
  // A kind reply is used without a second event, and the new figure is clipped as it slides in.
  EXPECT_TRUE(cell(0, 0)->clip);
}

TEST_F(Match3CellsTest, SpawnRefusedByTheScriptLeavesTheCellEmpty) {
  // Only kind 1 has a chance, but the handler answers 0 each time, so nothing appears in three
  // updates.
  configure = [](EInfoTable& level) { m3::addSpawner(level, 0, 0, 2, {0, 100}); };
  startBoard({".1", "20"}, "fun e_m3_on_spawn %t %f %r {\n set #e_m3_return 0\n}\n");
  ticks(3);
  EXPECT_EQ(cell(0, 0)->figure, nullptr);
}

TEST_F(Match3CellsTest, ChancesAreNormalisedAndDrawnInOrder) {
  EField host;
  ESpawner spawner(&host);
  auto level = m3::record(1, 1);
  EInfoCell& info = level->cell(0, 0);
  info.chances[0] = 30;
  info.chances[1] = 10;
  spawner.set(info);
  // 30 and 10 of a total of 40 scale to 75 and 25.
  EXPECT_FLOAT_EQ(spawner.chances[0].chance, 75);
  EXPECT_FLOAT_EQ(spawner.chances[1].chance, 25);
  // Draws walk the list in order: 80 passes the first 75 and gives kind 1; 35 and 0 fall in kind
  // 0.
  EXPECT_EQ(spawner.drawKind(80), 1);
  EXPECT_EQ(spawner.drawKind(35), 0);
  EXPECT_EQ(spawner.drawKind(0), 0);
  // {50, 50} and {1, 1} spawn alike.
  info.chances[0] = info.chances[1] = 50;
  spawner.set(info);
  const float fifty[2] = {spawner.chances[0].chance, spawner.chances[1].chance};
  info.chances[0] = info.chances[1] = 1;
  spawner.set(info);
  EXPECT_FLOAT_EQ(spawner.chances[0].chance, fifty[0]);
  EXPECT_FLOAT_EQ(spawner.chances[1].chance, fifty[1]);
  EXPECT_FLOAT_EQ(fifty[0], 50);
  // A kind without chance is never drawn; nothing at all when no chance is above 0.
  info.chances[0] = 0;
  info.chances[1] = 0;
  info.chances[2] = 5;
  spawner.set(info);
  // Only kind 2 has a chance, so even 0 draws it; with every chance at 0 any draw gives −1.
  EXPECT_EQ(spawner.drawKind(0), 2);
  info.chances[2] = 0;
  spawner.set(info);
  EXPECT_EQ(spawner.drawKind(0), -1);
  EXPECT_EQ(spawner.drawKind(50), -1);
}

TEST_F(Match3CellsTest, SequenceSpawnerHandsOutItsKindsThenDrawsOrLoops) {
  for (bool loop : {false, true}) {
    // A one-column board of four empty cells; the chances give kind 2 only, and the sequence is 3,
    // 2, then 28 entries of kind 40.
    configure = [loop](EInfoTable& level) {
      EInfoCell& cell = level.cell(0, 0);
      m3::addSpawner(level, 0, 0, 2, {0, 0, 100});
      cell.sequenceMode = 1;
      cell.loopSequence = loop ? 1 : 0;
      for (int k = 0; k < 30; k++) cell.sequence[k] = k < 2 ? 3 - k : 40;  // 3, 2, then kinds that spawn nothing
    };
    startBoard({".", ".", ".", "."});
    std::vector<int> kinds;
    ticks(1);
    kinds.push_back(kindAt(0, 0));
    // Records each new figure in (0, 0) until three are seen, giving up after 300 updates.
    for (int i = 0; i < 300 && kinds.size() < 3; i++) {
      const EFigure* before = cell(0, 0)->figure;
      ticks(1);
      if (cell(0, 0)->figure && cell(0, 0)->figure != before) kinds.push_back(kindAt(0, 0));
    }
    ASSERT_EQ(kinds.size(), 3u) << loop;
    EXPECT_EQ(kinds[0], 3) << loop;
    EXPECT_EQ(kinds[1], 2) << loop;
    // The 28 entries that spawn nothing each cost one pass; then a loop starts again, else the chances
    // draw (kind 2 only).
    EXPECT_EQ(kinds[2], loop ? 3 : 2);
    scenes.clear();
  }
}

TEST_F(Match3CellsTest, SpawnedFigureSlidesInFromOneCellAboveClipped) {
  newMatch3();
  addBoard("match3", 9, 9);
  start();  // the built-in level: spawners on the borders, an empty board
  board()->dropSpeedValue.setNumber(8);
  // After the first update the top-middle cell holds a new figure one cell (64) above its place,
  // falling and clipped.
  ticks(1);
  EField* top = cell(4, 0);
  ASSERT_NE(top->figure, nullptr);
  EXPECT_GE(kindAt(4, 0), 0);
  EXPECT_LE(kindAt(4, 0), 4);
  EXPECT_EQ(top->state, kStateFalling);
  EXPECT_TRUE(top->clip);
  EXPECT_FLOAT_EQ(top->slideX, 0);
  EXPECT_FLOAT_EQ(top->slideY, -64);
  EXPECT_EQ(cell(4, 1)->figure, nullptr) << "one figure at a time";
  // One cell at 8 a tick: arrives after 8 updates; the next cell below can take it, so it goes on.
  for (int i = 0; i < 7; i++) {
    ticks(1);
    EXPECT_EQ(cell(4, 1)->figure, nullptr) << i;
    EXPECT_EQ(top->figure != nullptr, true);
  }
  // The eighth update ends the slide: the cell goes idle and unclipped and hands its figure to (4,
  // 1) in the same update.
  ticks(1);
  EXPECT_EQ(top->state, kStateIdle);
  EXPECT_FALSE(top->clip);
  EXPECT_EQ(top->figure, nullptr) << "taken by the cell below in the same update's fall";
  EXPECT_NE(cell(4, 1)->figure, nullptr);
  ticks(1);
  EXPECT_EQ(top->figure, nullptr) << "no new figure while the one below still moves";
}

TEST_F(Match3CellsTest, FigureSitsInItsCellWhileScriptsSeeItRelative) {
  startBoard({"012", "120", "201"});
  ticks(1);
  EFigure* figure = cell(2, 1)->figure;
  ASSERT_NE(figure, nullptr);
  // Board of 3 x 3 cells of 64 centred at (512, 384): cell (2, 1) is centred at (576, 384).
  EXPECT_FLOAT_EQ(figure->transform.absX.number, 576);
  EXPECT_FLOAT_EQ(figure->transform.absY.number, 384);
  // Scripts see x and y relative to the cell, so both read 0.
  EXPECT_FLOAT_EQ(numberOf(figure->x), 0);
  EXPECT_FLOAT_EQ(numberOf(figure->y), 0);
  EXPECT_FLOAT_EQ(figure->transform.absScaleX.number, 1);
  EXPECT_EQ(figure->getPropertyAddress(N::row)->number, 1);
  EXPECT_EQ(figure->getPropertyAddress(N::column)->number, 2);
  // The board element moves: its figures follow on the next update.
  board()->boardElement->x.setNumber(100);
  ticks(1);
  EXPECT_FLOAT_EQ(figure->transform.absX.number, 164);
}

TEST_F(Match3CellsTest, AllowFlagsComeFromTheTemplateAndScriptsChangeThem) {
  newMatch3();
  addBoard("match3", 3, 3);
  ESceneElement* t0 = addTemplate(0);
  ESceneElement* t1 = addTemplate(1);
  // Template 0 gets allow_select 0, a text allow_match and no allow_drop; template 1 gets
  // allow_drop 2.
  t0->getProperty("allow_select", true)->value.setNumber(0);
  t0->getProperty("allow_match", true)->value.setText(HoApplication::intern("yes"));
  t1->getProperty("allow_drop", true)->value.setNumber(2);
  const auto level = m3::grid({"010", "101", "010"});
  writeLevel({level.get()});
  start();
  EFigure* zero = cell(0, 0)->figure;
  EFigure* one = cell(1, 0)->figure;
  // A number 0 stays 0, text reads 0, a missing flag reads 1 and the nonzero number 2 reads 1.
  EXPECT_TRUE(zero->allowSelect.isNumber(0));
  EXPECT_TRUE(zero->allowMatch.isNumber(0)) << "present but not a number";
  EXPECT_TRUE(zero->allowDrop.isNumber(1)) << "missing";
  EXPECT_TRUE(one->allowDrop.isNumber(1)) << "a nonzero number";
  // The kind-0 figure cannot be selected, so its cell is not swappable.
  EXPECT_FALSE(board()->isSwappableCell(cell(0, 0)));
  EXPECT_TRUE(board()->isSwappableCell(cell(1, 0)));
  // "isAllowedMatch" reads and writes the allow-match flag.
  EValue* match = one->getPropertyAddress(N::isAllowedMatch);
  ASSERT_EQ(match, &one->allowMatch);
  EXPECT_TRUE(board()->hasMatchableFigure(cell(1, 0)));
  // Writing 0 through the property address turns matching off for that figure at once.
  match->setNumber(0);
  EXPECT_FALSE(board()->hasMatchableFigure(cell(1, 0)));
  EXPECT_EQ(one->getPropertyAddress(N::isAllowedDrop), &one->allowDrop);
  EXPECT_EQ(one->getPropertyAddress(N::isAllowedSelect), &one->allowSelect);
  EXPECT_EQ(one->getPropertyAddress(N::x), &one->x) << "other names are the element's";
}

TEST_F(Match3CellsTest, LandingBouncesTheCellAndReportsTheDrop) {
  // From (0, 0) the figure moves into (0, 1) on the first update, slides for 8 updates, goes on to
  // (0, 2) and lands there on the last row.
  startBoard({"1", ".", "."}, "fun e_m3_on_drop %t %f {\n add #drops 1\n set #dropped %f\n}\n");
  setNumber("#drops", 0);
  EFigure* figure = cell(0, 0)->figure;
  ticks(1);
  EXPECT_EQ(cell(0, 1)->figure, figure);
  ticks(8);  // arrived in (0, 1): the cell below is free, so it falls on
  ticks(8);
  EXPECT_EQ(cell(0, 2)->figure, figure);
  EXPECT_EQ(cell(0, 2)->state, kStateLanding);
  // One update after landing the cell is idle with a bounce effect, and e_m3_on_drop has been
  // raised once with the figure.
  ticks(1);
  EXPECT_EQ(cell(0, 2)->state, kStateIdle);
  EXPECT_NE(cell(0, 2)->findEffect(kKeyBounce), nullptr);
  EXPECT_EQ(number("#drops"), 1);
  EXPECT_EQ(script->getVariable("#dropped")->value->asElement(), static_cast<ESceneElement*>(figure));
}

TEST_F(Match3CellsTest, LightWaveRunsOverTheBoard) {
  startBoard({"0120", "1201", "2012"}, "fun fire %t {\n fire_light_surf %t 10\n}\n");
  EValue argument = EValue::makePointer(EValueKind::Function, static_cast<HoScriptFunction*>(board()));
  script->getFunction("fire")->callWithArgument(&argument);
  // fire_light_surf with 10 starts the wave at the top-left cell with counter and period 10.
  EXPECT_FLOAT_EQ(cell(0, 0)->lightCounter, 10) << "the top-left corner with the drop going down";
  // Counter 10, 9, 8: at 7 (0.7 x the period) the neighbours right and below start at 10.
  ticks(3);
  EXPECT_FLOAT_EQ(cell(0, 0)->lightCounter, 7);
  // Cells the wave has not reached count down from 0 as well: −3 after three updates.
  EXPECT_FLOAT_EQ(cell(1, 0)->lightCounter, 0 - 3);
  ticks(1);
  EXPECT_FLOAT_EQ(cell(1, 0)->lightCounter, 9) << "set to 10 in (0, 0)'s update, then its own step";
  EXPECT_FLOAT_EQ(cell(0, 1)->lightCounter, 9);
  EXPECT_FLOAT_EQ(cell(1, 0)->lightPeriod, 10);
  ticks(3);
  // Three updates later the wave has reached (2, 0) and (1, 1).
  EXPECT_GT(cell(2, 0)->lightCounter, 0);
  EXPECT_GT(cell(1, 1)->lightCounter, 0);
}

TEST_F(Match3CellsTest, WhirlSwingsTheFigureAndEndsWhereItBegan) {
  startBoard({"012", "120", "201"}, "fun whirl %f {\n effect_whirl %f 10 0.5\n}\n");
  EFigure* figure = cell(1, 1)->figure;
  // The figure's own value is passed as %f.
  script->getFunction("whirl")->callWithArgument(&figure->selfValue);
  EEffect* whirl = figure->findEffect(kKeyWhirl);
  ASSERT_NE(whirl, nullptr);
  // effect_whirl with 10 and 0.5 gives a 50-tick effect and marks the figure changed.
  EXPECT_EQ(whirl->duration, 50u);
  EXPECT_TRUE(figure->changed);
  // With spring off, posX follows only the whirl.
  figure->spring = false;
  float largest = 0;
  for (int i = 0; i < 50; i++) {
    ticks(1);
    largest = std::fmax(largest, std::fabs(figure->posX));
  }
  // The widest swing is about the first argument, 10, and the figure ends back at (0, 0).
  EXPECT_NEAR(largest, 10, 0.5f);
  EXPECT_NEAR(figure->posX, 0, 1e-3);
  EXPECT_NEAR(figure->posY, 0, 1e-3);
}

}  // namespace
