// Falling and refilling, hints and reshuffles, and the pulse through the figures.
#include <gtest/gtest.h>

#include <cmath>

#include "Match3TestSupport.h"

using namespace NSMatch3;

namespace {

class Match3RefillTest : public Match3Test {
 protected:
  void startBoard(const std::vector<std::string>& rows, float speed = 8) {
    newMatch3();
    addBoard("match3", static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    const auto level = m3::grid(rows);
    writeLevel({level.get()});
    start();
    if (speed > 0) board()->dropSpeedValue.setNumber(speed);
  }
};

TEST_F(Match3RefillTest, HintMarkerShowsAMoveAtTheHintTimeAndFadesIn) {
  // One move: (2, 1) and (2, 0) change places for the line of row 0 (found from either cell).
  startBoard({"003", "120", "456"});
  ticks(1);
  EFigure* marker = board()->hintMarker;
  ASSERT_NE(marker, nullptr);
  marker->a.setNumber(1);
  board()->idleCounter = 500;
  ticks(1);
  EXPECT_NEAR(numberOf(marker->a), 0.9f, 1e-5) << "before the hint time the marker fades";
  board()->idleCounter = 999;
  ticks(1);
  ASSERT_EQ(board()->idleCounter, 1000);
  EXPECT_GT(board()->knownMoves(), 0);
  EXPECT_FLOAT_EQ(numberOf(marker->a), 0.1f);
  EXPECT_EQ(marker->parentNode, board());
  // Halfway between the two cells of a move, turned by its direction.
  EXPECT_EQ(board()->knownMoves(), 2);
  const float pi = 3.14159265f;
  const bool vertical =
      std::fabs(marker->rotation - pi / 2) < 1e-4 || std::fabs(marker->rotation - 3 * pi / 2) < 1e-4;
  EXPECT_TRUE(vertical) << marker->rotation;
  EXPECT_FLOAT_EQ(marker->posX, cell(2, 0)->posX);
  EXPECT_FLOAT_EQ(marker->posY, (cell(2, 0)->posY + cell(2, 1)->posY) / 2);
  for (int tick = 1; tick <= 8; tick++) {
    ticks(1);
    EXPECT_NEAR(numberOf(marker->a), 0.1f + 0.1f * tick, 1e-5) << tick;
  }
  ticks(1);
  EXPECT_NEAR(numberOf(marker->a), 1.0f, 1e-5) << "1 after 9 more ticks";
  ticks(91);
  EXPECT_NEAR(numberOf(marker->a), 1.0f, 1e-5) << "held for the hint duration";
  ticks(1);
  EXPECT_NEAR(numberOf(marker->a), 0.9f, 1e-5) << "then it fades";
}

TEST_F(Match3RefillTest, BoardWithoutMovesReshufflesOnceIdleForMoreThanAHundredTicks) {
  startBoard({"012", "345", "678"});
  board()->idleCounter = 99;
  ticks(1);
  EXPECT_EQ(board()->idleCounter, 100);
  for (int i = 0; i < 9; i++) EXPECT_EQ(board()->cells[i].state, kStateIdle);
  ticks(1);
  EXPECT_EQ(board()->idleCounter, 0) << "the reshuffle starts the idle count again";
  EXPECT_EQ(board()->knownMoves(), 0);
  int moving = 0;
  for (int i = 0; i < 9; i++) moving += board()->cells[i].state == kStateFalling ? 1 : 0;
  EXPECT_GE(moving, 2) << "figures changed places and slide";
}

TEST_F(Match3RefillTest, FiguresDoNotFallThroughInactiveCellsButSlideDiagonally) {
  // (1, 2) lies under the inactive (1, 1): the figure above the gap stays, and the empty cell takes the
  // figure up-right of it first.
  startBoard({"123", "4#5", "6.7"});
  ticks(1);
  EXPECT_EQ(kindAt(1, 0), 2);
  EXPECT_EQ(kindAt(1, 2), 5);
  EXPECT_EQ(cell(1, 2)->state, kStateFalling);
  EXPECT_FLOAT_EQ(cell(1, 2)->slideX, 64);
  EXPECT_FLOAT_EQ(cell(1, 2)->slideY, -64);
  scenes.clear();
  // With nothing up-right to give (its cell takes the figure above it in the same pass), up-left gives.
  startBoard({"123", "4#.", "6.7"});
  ticks(1);
  EXPECT_EQ(kindAt(1, 2), 4);
  EXPECT_EQ(kindAt(2, 1), 3);
  EXPECT_EQ(cell(2, 1)->state, kStateFalling);
  EXPECT_EQ(kindAt(1, 0), 2);
}

TEST_F(Match3RefillTest, EmptyTallBoardWithoutSpawnersEndsItsFallAtOnce) {
  // Every empty cell asks whether the cells above can deliver: without remembering the answers an empty
  // column of 20 cells costs about 3^19 questions.
  std::vector<std::string> rows(20, std::string(20, '.'));
  rows[19][0] = '1';
  startBoard(rows);
  ticks(3);
  EXPECT_EQ(kindAt(0, 19), 1);
  for (int r = 0; r < 19; r++)
    for (int c = 0; c < 20; c++) EXPECT_EQ(cell(c, r)->figure, nullptr);
  EXPECT_EQ(board()->idleCounter, 3);
}

TEST_F(Match3RefillTest, PulseWithRadiusZeroReachesEveryFigureWithinHalfTheDiagonal) {
  // 8 x 6 cells of 50: 400 x 300, half its diagonal is 250.
  newMatch3();
  ESceneElement* element = addBoard("match3", 8, 6);
  element->baseWidth = 400;
  element->baseHeight = 300;
  std::vector<std::string> rows(6, std::string(8, '0'));
  for (int r = 0; r < 6; r++)
    for (int c = 0; c < 8; c++) rows[r][c] = static_cast<char>('0' + (c + r) % 3);
  const auto level = m3::grid(rows);
  writeLevel({level.get()});
  start();
  board()->emitPulse(0, 0, 5, 0);
  int reached = 0;
  for (int r = 0; r < 6; r++)
    for (int c = 0; c < 8; c++) {
      const float d = 50.0f * std::sqrt(static_cast<float>(c * c + r * r));
      EFigure* figure = cell(c, r)->figure;
      const bool moved = figure->pulseX != 0 || figure->pulseY != 0;
      EXPECT_EQ(moved, d > 0 && d < 250) << c << "," << r;
      reached += moved ? 1 : 0;
      if (moved) {
        // Pushed away from the source along the line between the centres, by (1 - d / 250) x 5.
        EXPECT_NEAR(std::sqrt(figure->pulseX * figure->pulseX + figure->pulseY * figure->pulseY),
                    (1 - d / 250) * 5, 1e-4);
        EXPECT_GE(figure->pulseX, 0);
        EXPECT_GE(figure->pulseY, 0);
      }
    }
  EXPECT_GT(reached, 10);
  board()->emitPulse(8, 0, 5, 0);
  board()->emitPulse(-1, 0, 5, 0);  // no cell: nothing happens
}

TEST_F(Match3RefillTest, PulseOfAFigureValueAndTheSpringBringsItHome) {
  startBoard({"012", "120", "201"});
  cell(1, 1)->figure->emitPulse.setNumber(20);
  ticks(1);
  EXPECT_TRUE(cell(1, 1)->figure->emitPulse.isNumber(0));
  EXPECT_LT(cell(0, 0)->figure->pulseX, 0) << "pushed away up-left";
  ticks(1);
  EXPECT_LT(cell(0, 0)->figure->posX, 0) << "the spring moves it by its pulse";
  ticks(300);
  EXPECT_NEAR(cell(0, 0)->figure->posX, 0, 1e-3);
  EXPECT_NEAR(cell(0, 0)->figure->posY, 0, 1e-3);
}

}  // namespace
