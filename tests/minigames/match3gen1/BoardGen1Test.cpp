// The first-generation match-3 board: loading "#mg_match3Properties" (and its refusals), swaps and their
// patterns, removal and special figures, falling into passable cells, the drop lottery and the tutorial,
// hints and the reshuffle, the pointer, and the native functions.
//
// Boards are cells of 64 units on a table centred at (512, 384): cell (c, r) of a 5 x 5 board is centred at
// (384 + 64c, 256 + 64r). A move of one cell at the built-in speed 20 takes trunc(64 / 20 x 3) = 9 ticks at
// most (it jumps once the rest is below 30: 3 steps).
#include "minigames/match3gen1/Match3Gen1TestSupport.h"

#include "support/LogText.h"

#include <cmath>

namespace {

int countInLog(const std::string& needle) {
  const std::string text = logText();
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) n++;
  return n;
}


using m3g1::BoardSpec;

TEST_F(Match3Gen1Test, BuildsItsCellsFiguresAndLotteryFromTheProperties) {
  BoardSpec setup;
  setup.layout = {"01230", "1.301"};
  setup.kinds = {{7, 0, 2}, {8, 0, 0}, {9, 0, 3}, {10, 0, -5}};
  setup.cellTypes = {{0, 1}, {7, 2}};
  newScene(setup);
  EXPECT_FALSE(scene->created);
  ticks(1);
  ASSERT_TRUE(scene->created);
  EXPECT_EQ(scene->columns, 5);
  EXPECT_EQ(scene->rows, 5);
  EXPECT_EQ(scene->poolSize, 29);
  EXPECT_FLOAT_EQ(scene->cellWidth, 64);
  EXPECT_FLOAT_EQ(scene->diagonalFactor, std::sqrt(2.0f));
  Cell* cell = scene->cellAt(3, 1);
  EXPECT_FLOAT_EQ(cell->centreX, 384 + 192);
  EXPECT_FLOAT_EQ(cell->centreY, 256 + 64);
  EXPECT_EQ(kindAt(0, 0), 0);
  EXPECT_EQ(kindAt(3, 0), 3);
  EXPECT_EQ(kindAt(1, 1), -1);
  EXPECT_EQ(at(2, 0)->color, 9u);
  EXPECT_FLOAT_EQ(at(2, 0)->width, 56);
  EXPECT_EQ(scene->cellAt(0, 0)->type, 1u);
  EXPECT_EQ(scene->cellAt(2, 1)->type, 2u);
  // Drop chances 2, 0, 3 and -5 (none): positions 0-1 draw kind 0, 2-4 kind 2.
  EXPECT_EQ(scene->lotterySize, 5);
  const int expected[5] = {0, 0, 2, 2, 2};
  for (int i = 0; i < 5; i++) EXPECT_EQ(scene->lotteryEntry(i), expected[i]) << i;
  EXPECT_EQ(scene->lotteryEntry(5), -1);
}

TEST_F(Match3Gen1Test, ALargeDropChanceIsALargeWeightNotANegativeOne) {
  // An 8-bit weight would turn 200 into -56 and never drop the kind.
  BoardSpec setup;
  setup.kinds = {{0, 0, 200}, {1, 0, 1}};
  newScene(setup);
  ticks(1);
  ASSERT_TRUE(scene->created);
  EXPECT_EQ(scene->kinds[0].dropChance, 200);
  EXPECT_EQ(scene->lotterySize, 201);
  EXPECT_EQ(scene->lotteryEntry(199), 0);
  EXPECT_EQ(scene->lotteryEntry(200), 1);
}

TEST_F(Match3Gen1Test, WaitsUntilTheValueSaysCreatedAndReportsEachBadTableOrFigureOnce) {
  // "created" missing: nothing built, nothing reported, tried again every tick.
  BoardSpec setup;
  newScene(setup, "fun noTable {\n set &props.table 0\n set &props.created 1\n}\n"
                  "fun badFigure {\n set &props.table $table\n set &k1.color 0\n set &k1.foreground 0\n"
                  " set &k1.background 0\n set &k1.type 0\n set &k1.drop_chance 0\n"
                  " set &k1x.color 1\n set &props.figures[1] &k1x\n}\n");
  script->getVariable(HoApplication::intern("#mg_match3Properties"))->value->clear();
  ticks(3);
  EXPECT_FALSE(scene->created);
  script->getVariable(HoApplication::intern("#mg_match3Properties"))
      ->value->setPointer(EValueKind::Function, script->getFunction(HoApplication::intern("props")));
  clearLogBuffer();
  script->getFunction(HoApplication::intern("noTable"))->call(true, nullptr);
  ticks(5);
  EXPECT_FALSE(scene->created);
  EXPECT_EQ(countInLog("#mg_match3Properties.table je nepostojeci element"), 1);
  script->getFunction(HoApplication::intern("badFigure"))->call(true, nullptr);
  ticks(5);
  EXPECT_FALSE(scene->created);
  EXPECT_EQ(countInLog("#mg_match3Properties.figures[1] je neispravno"), 1);
  EXPECT_EQ(countInLog(" (match-3 scene match3_t, /match3_t.script)"), 2);  // scene and file named
}

TEST_F(Match3Gen1Test, RefusesABoardLargerThanItsBound) {
  BoardSpec setup;
  setup.extra = " set &props.cols 1000\n set &props.rows 1000\n";
  newScene(setup);
  clearLogBuffer();
  ticks(3);
  EXPECT_FALSE(scene->created);
  EXPECT_EQ(scene->pool, nullptr);
  EXPECT_EQ(countInLog("a board of 1000 x 1000 cells is refused"), 1);
}

// ---- swaps and patterns -------------------------------------------------------------------------------------

struct SwapCase {
  const char* name;
  std::vector<std::string> layout;
  int column, row, toColumn, toRow;
  int removed;          // figures destroyed
  bool special;         // the moved figure turned special
  std::vector<std::pair<int, int>> survivors;  // cells whose figure (of kind 0) stays
};

class Match3Gen1Swaps : public Match3Gen1Test, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(Match3Gen1Swaps, RemoveWhatThePatternTableFindsFirst) {
  const SwapCase& c = GetParam();
  BoardSpec setup;
  setup.columns = 7;
  setup.rows = 7;
  // Kind 0 is red, kind 1 the special red (type 16); every 'x' is a filler of a colour of its own, so that
  // nothing but the red figures can ever match. No spawners: nothing refills.
  setup.kinds = {{0, 0, 0}, {0, 16, 0}};
  for (std::string row : c.layout) {
    for (char& ch : row)
      if (ch == 'x') {
        ch = static_cast<char>('0' + setup.kinds.size());
        setup.kinds.push_back({100 + static_cast<int>(setup.kinds.size()), 0, 0});
      }
    setup.layout.push_back(row);
  }
  newScene(setup);
  ticks(1);
  ASSERT_TRUE(scene->created);
  Figure* moved = at(c.column, c.row);
  ASSERT_NE(moved, nullptr);
  scene->selectedFigure = moved;
  scene->trySwap(moved, c.toColumn, c.toRow);
  ASSERT_TRUE(settle());
  EXPECT_EQ(scene->destroyedCount, static_cast<uint32_t>(c.removed));
  EXPECT_EQ(number("#onMove"), 1);
  Figure* there = at(c.toColumn, c.toRow);
  if (c.special) {
    ASSERT_EQ(there, moved);
    EXPECT_EQ(moved->type, 16u);
    EXPECT_EQ(moved->kindIndex, 0);  // it keeps the kind index it was created as
    EXPECT_FLOAT_EQ(moved->scaleX, 1);
  } else {
    EXPECT_EQ(there, nullptr);
  }
  // Every removed and every turned figure reported "onDestroyed".
  EXPECT_EQ(number("#onDestroyed"), c.removed);
  for (auto [column, row] : c.survivors) EXPECT_EQ(kindAt(column, row), 0) << column << "," << row;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, Match3Gen1Swaps,
    ::testing::Values(
        // The red figure of (0, 1) moves up into (0, 0): a line of four (0..3, 0) with the moved figure at its
        // end is a line of three (row 26): three go, (3, 0) stays, nothing turns special.
        SwapCase{"FourWithTheMovedFigureAtAnEnd",
                 {"x000xxx", "0xxxxxx", "xxxxxxx", "xxxxxxx", "xxxxxxx", "xxxxxxx", "xxxxxxx"},
                 0, 1, 0, 0, 3, false, {{3, 0}}},
        // The moved figure lands inside the line (1, 0) of 0..3: row 22 removes four and turns it special.
        SwapCase{"FourWithTheMovedFigureInside",
                 {"0x00xxx", "x0xxxxx", "xxxxxxx", "xxxxxxx", "xxxxxxx", "xxxxxxx", "xxxxxxx"},
                 1, 1, 1, 0, 4, true, {}},
        // A T of seven: the moved figure ends at the junction (3, 2) of the line (1..5, 2) and the arm (3, 0),
        // (3, 1) above it; row 1 removes all seven and turns the moved figure special.
        SwapCase{"TOfSeven",
                 {"xxx0xxx", "xxx0xxx", "x00x00x", "xxx0xxx", "xxxxxxx", "xxxxxxx", "xxxxxxx"},
                 3, 3, 3, 2, 7, true, {}}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

TEST_F(Match3Gen1Test, ASwapWithoutAPatternRunsBothBackAndBlocksInputForThreeTimesTheMoveTicks) {
  BoardSpec setup;
  setup.layout = {"01230", "12301", "23012", "30123", "01230"};
  newScene(setup);
  ticks(1);
  Figure* s = at(1, 1);
  Figure* t = at(2, 1);
  scene->selectedFigure = s;
  const uint32_t tick = scene->tickCounter;
  scene->trySwap(s, 2, 1);
  EXPECT_EQ(scene->inputBlockedUntil, tick + 9);  // trunc(64 / 20 x 3)
  EXPECT_EQ(scene->partnerFigure, t);
  EXPECT_EQ(s->drawLayer, 2);
  EXPECT_EQ(t->drawLayer, 1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(at(1, 1), s);
  EXPECT_EQ(at(2, 1), t);
  EXPECT_FLOAT_EQ(s->x, scene->cellAt(1, 1)->centreX);
  EXPECT_FLOAT_EQ(t->x, scene->cellAt(2, 1)->centreX);
  EXPECT_EQ(number("#onMove"), 0);
  EXPECT_EQ(scene->destroyedCount, 0u);
  EXPECT_EQ(scene->selectedFigure, nullptr);  // the return move's callback cleared the selection
  EXPECT_EQ(s->drawLayer, 0);
}

TEST_F(Match3Gen1Test, APlayerDragSwapsAndInputWaitsWhileBlocked) {
  BoardSpec setup;
  setup.layout = {"01230", "12301", "00103", "30123", "01230"};
  setup.hintTime = 0;
  newScene(setup);
  ticks(1);
  // Press (3, 2), drag left past a fifth of the cell diagonal: it swaps with (2, 2), making 0 0 0 in row 2.
  pointAt(3, 2, false);
  ticks(1);
  pointAt(3, 2, true);
  ticks(1);
  EXPECT_EQ(scene->selectedFigure, at(3, 2));
  EXPECT_EQ(number("#onSelected"), 1);
  EXPECT_EQ(number("#column"), 3);
  pointAt(2.6f, 2, true);
  ticks(1);
  EXPECT_NE(scene->partnerFigure, nullptr);
  EXPECT_EQ(scene->inputBlockedUntil, scene->tickCounter + 9);
  pointAt(2.6f, 2, false);
  ticks(1);
  EXPECT_EQ(number("#onClick"), 0);  // released while input is blocked
  ASSERT_TRUE(settle());
  EXPECT_EQ(scene->destroyedCount, 3u);
  EXPECT_EQ(number("#onMove"), 1);
}

TEST_F(Match3Gen1Test, PressesSelectDeselectAndShake) {
  BoardSpec setup;
  setup.layout = {"01230", "12301", "23012", "30123", "01230"};
  setup.kinds = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 256, 0}};  // kind 3 is locked
  newScene(setup);
  ticks(1);
  auto click = [this](int column, int row) {
    pointAt(static_cast<float>(column), static_cast<float>(row), false);
    ticks(1);
    pointAt(static_cast<float>(column), static_cast<float>(row), true);
    ticks(1);
    pointAt(static_cast<float>(column), static_cast<float>(row), false);
    ticks(1);
  };
  click(0, 0);
  EXPECT_EQ(scene->selectedFigure, at(0, 0));
  EXPECT_EQ(number("#onClick"), 1);
  click(0, 0);  // the same figure again: deselected
  EXPECT_EQ(scene->selectedFigure, nullptr);
  click(0, 0);
  click(2, 0);  // two cells away: that one is selected instead
  EXPECT_EQ(scene->selectedFigure, at(2, 0));
  EXPECT_EQ(number("#onSelected"), 3);
  click(3, 0);  // locked: the selection goes and it shakes
  EXPECT_EQ(scene->selectedFigure, nullptr);
  Figure* locked = at(3, 0);
  ASSERT_EQ(locked->effects.count, 1);
  EXPECT_EQ(locked->effects.first->value->kind, 3);
  EXPECT_FLOAT_EQ(static_cast<HoScenesMatch3::EffectShake*>(locked->effects.first->value)->stepSize, 5);
}

TEST_F(Match3Gen1Test, ThePointerOnTheRightOrBottomEdgeIsOffTheBoard) {
  BoardSpec setup;
  setup.layout = {"01230"};
  newScene(setup);
  ticks(1);
  int column = 0, row = 0;
  struct Probe {
    float x, y;
    bool on;
    int column, row;
  } probes[] = {{352, 224, true, 0, 0}, {671.9f, 384, true, 4, 2}, {512, 543.9f, true, 2, 4},
                {672, 384, false, 0, 0}, {512, 544, false, 0, 0}, {351.9f, 384, false, 0, 0}};
  for (const Probe& p : probes) {
    content->pointer.x = p.x;
    content->pointer.y = p.y;
    scene->trackPointer();
    EXPECT_EQ(scene->pointerCell(&column, &row), p.on) << p.x << "," << p.y;
    if (p.on) {
      EXPECT_EQ(column, p.column);
      EXPECT_EQ(row, p.row);
    }
  }
}

TEST_F(Match3Gen1Test, ALandingFigureNextToAPairIsRemovedUnlessItIsSelected) {
  for (bool selected : {false, true}) {
    scenes.clear();
    BoardSpec setup;
    // (0, 0) falls to (0, 3) and lands beside the pair (1, 3), (2, 3) of its colour.
    setup.layout = {"0....", ".....", ".....", ".00..", "23123"};
    newScene(setup);
    ticks(1);
    Figure* falling = at(0, 0);
    if (selected) scene->selectedFigure = falling;
    ASSERT_TRUE(settle());
    EXPECT_EQ(at(0, 3), selected ? falling : nullptr);
    if (selected)
      EXPECT_EQ(scene->destroyedCount, 0u);
    else
      EXPECT_EQ(scene->destroyedCount, 3u);
  }
}

TEST_F(Match3Gen1Test, AFigureFallingIntoAPassableCellTakesItAndThePassableOneStaysWhereItIs) {
  BoardSpec setup;
  setup.columns = 2;
  setup.layout = {"03", "13", "23", "23", "23"};
  setup.kinds = {{0, 0, 0}, {1, 4, 0}, {2, 0, 0}, {3, 0, 0}};  // kind 1 is passable
  newScene(setup);
  ticks(1);
  Figure* falling = at(0, 0);
  Figure* passable = at(0, 1);
  const float passableY = passable->y;
  ticks(1);  // (0, 0) falls into (0, 1)
  EXPECT_EQ(scene->cellAt(0, 1)->figure, falling);
  EXPECT_FALSE(passable->free);
  EXPECT_EQ(passable->cell, scene->cellAt(0, 1));
  ASSERT_TRUE(settle());
  EXPECT_EQ(at(0, 1), falling);
  EXPECT_FLOAT_EQ(passable->y, passableY);
  EXPECT_FALSE(passable->free);
}

TEST_F(Match3Gen1Test, FiguresSlideDiagonallyAroundWallsButNotIntoACellTheColumnFeeds) {
  BoardSpec setup;
  setup.layout = {".0...", "...."};
  setup.cellTypes = {{6, 2}};  // a wall under (1, 0)
  newScene(setup);
  ticks(1);
  ASSERT_TRUE(settle());
  // (1, 0) cannot fall straight; below-left (0, 1) is not fed from above, so it slides there and on down.
  EXPECT_EQ(kindAt(0, 4), 0);
  EXPECT_EQ(usedFigures(), 1);
}

// ---- special figures ----------------------------------------------------------------------------------------

TEST_F(Match3Gen1Test, ABombClearsItsNeighboursForAHundredTicksButPassesShieldedOnes) {
  BoardSpec setup;
  setup.layout = {"12121", "21212", "12521", "21712", "12121"};
  // Kind 5 is a bomb, kind 7 shielded; the rest plain.
  setup.kinds = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 32, 0}, {6, 0, 0}, {7, 2, 0}};
  newScene(setup);
  ticks(1);
  Figure* shielded = at(2, 3);
  scene->destroyFigure(at(2, 2), false, 0);
  ASSERT_EQ(at(2, 2)->effects.first->value->kind, 11);
  ticks(1);
  // The first step: the other seven neighbours begin to go.
  EXPECT_EQ(scene->destroyedCount, 8u);
  EXPECT_EQ(at(2, 2)->drawLayer, 2);
  ticks(99);
  EXPECT_FALSE(shielded->destroying);
  EXPECT_FALSE(shielded->free);
  EXPECT_EQ(at(2, 2)->effects.first->value->kind, 11);  // the bomb runs its 100 steps
  ticks(1);
  EXPECT_EQ(at(2, 2)->effects.first->value->kind, 5);  // then the implode
}

TEST_F(Match3Gen1Test, AThunderboltArmStopsAtAWallAndWalksPastShieldedFigures) {
  BoardSpec setup;
  setup.layout = {"12121", "21712", "12621", "21212", "12121"};
  setup.kinds = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 64, 0}, {7, 2, 0}};
  setup.cellTypes = {{13, 2}};  // a wall at (3, 2)
  setup.extra = " set &props.effectThunderbolt 5\n";
  newScene(setup);
  ticks(1);
  ASSERT_NE(scene->thunderboltPicture, nullptr);
  Figure* bolt = at(2, 2);
  scene->destroyFigure(bolt, false, 0);
  ASSERT_EQ(scene->sceneEffects.count, 1);
  auto* effect = static_cast<HoScenesMatch3::EffectThunderbolt*>(scene->sceneEffects.first->value);
  // Up: (2, 1) shielded, walked past, (2, 0) destroyed; right stops at the wall; down two; left two.
  EXPECT_TRUE(effect->arms[0]);
  EXPECT_FALSE(effect->arms[1]);
  EXPECT_FLOAT_EQ(effect->lengths[0], 128);
  EXPECT_FLOAT_EQ(effect->lengths[3], 128);
  EXPECT_FALSE(at(2, 1)->destroying);
  EXPECT_TRUE(at(2, 0)->destroying);
  EXPECT_FALSE(at(3, 2)->destroying);
  EXPECT_EQ(scene->destroyedCount, 1u + 1 + 2 + 2);
  // It ends 200 ms of play clock after its first step; the implode then runs on the figure.
  scene->stepSceneEffects();
  content->playClock += 190;
  scene->stepSceneEffects();
  EXPECT_EQ(scene->sceneEffects.count, 1);
  content->playClock += 10;
  scene->stepSceneEffects();
  EXPECT_TRUE(effect->finished);
  scene->stepSceneEffects();
  EXPECT_EQ(scene->sceneEffects.count, 0);
  ASSERT_EQ(bolt->effects.count, 1);
  EXPECT_EQ(bolt->effects.first->value->kind, 5);
}

TEST_F(Match3Gen1Test, AThunderboltChainDoesNotImplodeAFigureThatFellIntoItsCell) {
  BoardSpec setup;
  setup.layout = {"00000", "11111", "22622"};
  setup.kinds = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 64, 0}};
  newScene(setup);
  ticks(1);
  Figure* bolt = at(2, 2);
  scene->destroyFigure(bolt, false, 0);
  // No thunderbolt picture: the effect is finished at once. Meanwhile the bolt's figure goes another way and
  // a different figure takes the cell.
  Cell* cell = scene->cellAt(2, 2);
  scene->resetFigure(bolt);
  Figure* newcomer = scene->createFigure(0, 2, 2);
  ASSERT_EQ(cell->figure, newcomer);
  auto* effect = static_cast<HoScenesMatch3::EffectThunderbolt*>(scene->sceneEffects.first->value);
  effect->finished = false;
  content->playClock += 1000;
  scene->thunderboltPicture = scene->createFigure(5, -1, -1);
  scene->stepSceneEffects();  // its first step sets the end 200 ms ahead
  content->playClock += 200;
  scene->stepSceneEffects();  // ends: the figure in the start cell is not the one destroyed there
  EXPECT_TRUE(effect->finished);
  scene->stepSceneEffects();
  EXPECT_EQ(newcomer->effects.count, 0);
  EXPECT_FALSE(newcomer->destroying);
}

// ---- lottery, drops and the tutorial ------------------------------------------------------------------------

TEST_F(Match3Gen1Test, AnEmptyLotteryDropsNothing) {
  BoardSpec setup;
  setup.kinds = {{0, 0, 0}, {1, 0, 0}};
  setup.cellTypes = {{0, 1}};
  newScene(setup);
  ticks(5);
  ASSERT_TRUE(scene->created);
  EXPECT_EQ(scene->lotterySize, 0);
  EXPECT_EQ(usedFigures(), 0);
}

TEST_F(Match3Gen1Test, SpawnersFillTheBoardFromTheLottery) {
  BoardSpec setup;
  setup.kinds = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}};
  for (int c = 0; c < 5; c++) setup.cellTypes[c] = 1;
  newScene(setup);
  ticks(1);
  ASSERT_TRUE(settle(5000));
  for (int r = 0; r < 5; r++)
    for (int c = 0; c < 5; c++) EXPECT_NE(at(c, r), nullptr) << c << "," << r;
}

TEST_F(Match3Gen1Test, TheTutorialDropsFollowItsSequenceModuloTheLottery) {
  // A lottery of 7: kinds 0 (3 positions), 1 (4). The sequence 120, 5, 230, 501, 501, 1, 340, 120, 5 taken
  // modulo 7 is 1, 5, 6, 4, 4, 1, 4, 1, 5: kinds 0, 1, 1, 1, 1, 0, 1, 0, 1, then again from the start.
  BoardSpec setup;
  setup.columns = setup.rows = 8;
  setup.kinds = {{0, 0, 3}, {1, 0, 4}, {2, 0, 0}};
  setup.cellTypes = {{0, 1}};
  setup.extra = " set &props.tutorial1 2\n set &props.tutorial2 2\n set &props.tutorial3 2\n";
  newScene(setup);
  ticks(1);
  ASSERT_NE(scene->tutorial[0], nullptr);
  const int expected[11] = {0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1};
  for (int i = 0; i < 11; i++) {
    ticks(1);
    ASSERT_TRUE(scene->tutorialMode);
    EXPECT_EQ(kindAt(0, 0), expected[i]) << i;
    Figure* dropped = at(0, 0);
    Cell* cell = scene->cellAt(0, 0);
    scene->resetFigure(dropped);
    cell->figure = nullptr;
    cell->occupied = false;
  }
}

TEST_F(Match3Gen1Test, TheTutorialEnablesItsCellsStepByStepAndAdvancesWithTheDestroyedCount) {
  BoardSpec setup;
  setup.columns = setup.rows = 8;
  setup.kinds = {{0, 0, 1}, {1, 0, 1}, {2, 0, 0}};
  setup.cellTypes = {{0, 1}};
  setup.extra = " set &props.tutorial1 2\n set &props.tutorial2 2\n set &props.tutorial3 2\n";
  newScene(setup);
  ticks(1);  // loads
  ticks(1);  // tutorial mode on; the spawner drops
  EXPECT_TRUE(scene->tutorialMode);
  EXPECT_TRUE(scene->cellAt(4, 3)->inputEnabled);
  EXPECT_TRUE(scene->cellAt(4, 4)->inputEnabled);
  EXPECT_FALSE(scene->cellAt(3, 7)->inputEnabled);
  EXPECT_TRUE(scene->tutorial[0]->background.visible || scene->tutorial[0]->background.picture == nullptr);
  auto dropAgain = [this](uint32_t destroyed) {
    scene->destroyedCount = destroyed;
    Cell* cell = scene->cellAt(0, 0);
    if (cell->figure) scene->resetFigure(cell->figure);
    cell->figure = nullptr;
    cell->occupied = false;
    ticks(2);
  };
  dropAgain(3);
  EXPECT_EQ(scene->tutorial[0], nullptr);
  EXPECT_FALSE(scene->cellAt(4, 4)->inputEnabled);
  EXPECT_TRUE(scene->cellAt(3, 7)->inputEnabled);
  dropAgain(7);
  EXPECT_EQ(scene->tutorial[1], nullptr);
  EXPECT_TRUE(scene->cellAt(5, 6)->inputEnabled);
  EXPECT_FALSE(scene->cellAt(3, 7)->inputEnabled);
  dropAgain(12);
  EXPECT_EQ(scene->tutorial[2], nullptr);
  EXPECT_FALSE(scene->tutorialMode);
  EXPECT_TRUE(scene->cellAt(3, 7)->inputEnabled);
}

// ---- hints and the reshuffle --------------------------------------------------------------------------------

TEST_F(Match3Gen1Test, AHintShakesAFigureThatCanMakeTheLargestPattern) {
  BoardSpec setup;
  // The only move: (2, 1) up to (2, 0) makes 0 0 0 in row 0.
  setup.layout = {"00230", "23012", "30123", "12301", "01230"};
  setup.hintTime = 5;
  newScene(setup);
  ticks(1);
  HoScenesMatch3::Figure* hint = scene->findHint();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint, at(2, 1));
  ticks(6);
  ASSERT_GE(at(2, 1)->effects.count, 1);
  EXPECT_EQ(at(2, 1)->effects.first->value->kind, 3);
  EXPECT_FLOAT_EQ(static_cast<HoScenesMatch3::EffectShake*>(at(2, 1)->effects.first->value)->stepSize, 2);
}

TEST_F(Match3Gen1Test, AFullBoardWithoutAMoveIsClearedOneEventPerFigureAndRefilled) {
  BoardSpec setup;
  setup.layout = {"01230", "23012", "30123", "12301", "01230"};
  setup.hintTime = 3;
  for (int c = 0; c < 5; c++) setup.cellTypes[c] = 1;
  newScene(setup);
  ticks(1);
  EXPECT_EQ(scene->findHint(), nullptr);
  EXPECT_EQ(number("#onResetFigures"), 25);
  EXPECT_EQ(at(2, 2)->type, 0u);
  ASSERT_TRUE(settle(5000));
  for (int r = 0; r < 5; r++)
    for (int c = 0; c < 5; c++) EXPECT_NE(at(c, r), nullptr);
}

TEST_F(Match3Gen1Test, NoHintAndNoReshuffleWithAnEmptyCellOrWithHintsOff) {
  BoardSpec setup;
  setup.layout = {"01230", "23012", "30123", "12301", "0123."};
  newScene(setup);
  ticks(1);
  EXPECT_EQ(scene->findHint(), nullptr);
  EXPECT_EQ(number("#onResetFigures"), 0);
  // Hints off: the full board without a move is never reshuffled.
  scenes.clear();
  setup.layout = {"01230", "23012", "30123", "12301", "01230"};
  setup.hintTime = 0;
  newScene(setup);
  ticks(1200);
  EXPECT_EQ(number("#onResetFigures"), 0);
  EXPECT_LE(scene->hintTimer, 502);
}

// ---- native functions ---------------------------------------------------------------------------------------

TEST_F(Match3Gen1Test, HintPositionWritesTheHintOrZeros) {
  BoardSpec setup;
  setup.layout = {"00230", "23012", "30123", "12301", "01230"};
  newScene(setup, "fun ask {\n set #found -1\n call match3_hintPosition #found #hx #hy\n}\n");
  ticks(2);  // loaded, then a cell pass places every figure on the screen
  script->getFunction(HoApplication::intern("ask"))->call(true, nullptr);
  EXPECT_EQ(number("#found"), 1);
  EXPECT_NEAR(number("#hx"), 512, 0.01);  // the centre of (2, 1)
  EXPECT_NEAR(number("#hy"), 320, 0.01);
  // A board with an empty cell and no move: zeros.
  scenes.clear();
  setup.layout = {"01230", "23012", "30123", "12301", "0123."};
  newScene(setup, "fun ask {\n set #found -1\n set #hx -1\n call match3_hintPosition #found #hx #hy\n}\n");
  ticks(1);
  script->getFunction(HoApplication::intern("ask"))->call(true, nullptr);
  EXPECT_EQ(number("#found"), 0);
  EXPECT_EQ(number("#hx"), 0);
}

TEST_F(Match3Gen1Test, HintPositionPointsAtTheTutorialCellOfTheCurrentStep) {
  BoardSpec setup;
  setup.columns = setup.rows = 8;
  setup.layout = {"01010101", "10101010", "01010101", "10101010", "01010101", "10101010", "01010101", "10101010"};
  setup.kinds = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  setup.extra = " set &props.tutorial1 2\n set &props.tutorial2 2\n";
  newScene(setup, "fun ask {\n call match3_hintPosition #found #hx #hy\n}\n");
  ticks(2);
  ASSERT_TRUE(scene->tutorialMode);
  script->getFunction(HoApplication::intern("ask"))->call(true, nullptr);
  EXPECT_EQ(number("#found"), 1);
  EXPECT_NEAR(number("#hx"), 512 - 256 + 32 + 64 * 4, 0.01);
  EXPECT_NEAR(number("#hy"), 384 - 256 + 32 + 64 * 4, 0.01);
  scene->resetFigure(scene->tutorial[0]);
  scene->tutorial[0] = nullptr;
  script->getFunction(HoApplication::intern("ask"))->call(true, nullptr);
  EXPECT_NEAR(number("#hx"), 512 - 256 + 32 + 64 * 3, 0.01);
  EXPECT_NEAR(number("#hy"), 384 - 256 + 32 + 64 * 7, 0.01);
  // The cell of the step empty: no figure.
  Cell* cell = scene->cellAt(3, 7);
  scene->resetFigure(cell->figure);
  cell->figure = nullptr;
  cell->occupied = false;
  script->getFunction(HoApplication::intern("ask"))->call(true, nullptr);
  EXPECT_EQ(number("#found"), 0);
}

TEST_F(Match3Gen1Test, FieldInputEnableChangeFigureSkipTutorialAndReset) {
  BoardSpec setup;
  setup.rows = 2;
  setup.layout = {"01230", "12301"};
  setup.kinds = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 16, 0}};
  setup.extra = " set &props.tutorial1 2\n";
  newScene(setup, "fun off {\n call match3_fieldInputEnable 2 1 0\n call match3_fieldInputEnable -1 0 0\n}\n"
                  "fun change {\n call match3_changeFigure 1 16 1 0\n call match3_changeFigure 9 9 2 0\n}\n"
                  "fun skip {\n call match3_skipTutorial\n}\n"
                  "fun again {\n call match3_reset &props\n}\n");
  ticks(2);
  script->getFunction(HoApplication::intern("off"))->call(true, nullptr);
  EXPECT_FALSE(scene->cellAt(2, 1)->inputEnabled);
  script->getFunction(HoApplication::intern("change"))->call(true, nullptr);
  ASSERT_NE(at(1, 0), nullptr);
  ASSERT_EQ(at(1, 0)->effects.count, 1);
  EXPECT_EQ(at(1, 0)->effects.first->value->kind, 9);
  EXPECT_EQ(at(2, 0)->effects.count, 0);
  ticks(1);
  EXPECT_EQ(at(1, 0)->type, 16u);
  EXPECT_EQ(number("#onDestroyed"), 1);
  EXPECT_NE(scene->boardShake, nullptr);
  script->getFunction(HoApplication::intern("skip"))->call(true, nullptr);
  EXPECT_EQ(scene->tutorial[0], nullptr);
  ticks(1);
  EXPECT_FALSE(scene->tutorialMode);
  script->getFunction(HoApplication::intern("again"))->call(true, nullptr);
  EXPECT_TRUE(scene->created);  // loaded at once from the value given
  EXPECT_EQ(kindAt(1, 0), 1);
  EXPECT_EQ(scene->tickCounter, 0u);
}

TEST_F(Match3Gen1Test, AResetAskedForByAnEventWaitsForTheEndOfThePass) {
  BoardSpec setup;
  setup.rows = 3;
  setup.layout = {"01230", "12001", "23012"};
  newScene(setup, "fun onStartDestroying {\n call match3_reset\n}\n");
  ticks(1);
  Figure* moved = at(1, 0);
  moved->color = 0;
  scene->selectedFigure = moved;
  scene->trySwap(moved, 1, 1);
  ASSERT_TRUE(scene->created);
  ticks(20);  // the swap's match calls the event inside the cell pass; the reset comes after it
  EXPECT_TRUE(scene->created);  // loaded again from "#mg_match3Properties" on the next update
  EXPECT_EQ(kindAt(1, 0), 1);
}

}  // namespace

// The scene's own release (leaving, closing, unloading) lets go of resources; it is not the pointer's
// release, which would tell the script of a click on the figure under the pointer.
TEST_F(Match3Gen1Test, LeavingTheSceneIsNoClickOnTheFigureUnderThePointer) {
  BoardSpec setup;
  setup.layout = {"01230", "12301", "23012", "30123", "01230"};
  newScene(setup);
  ticks(1);
  pointAt(1, 1, false);
  ticks(1);
  static_cast<HoScene*>(scene)->release();
  EXPECT_EQ(number("#onClick"), 0);
}
