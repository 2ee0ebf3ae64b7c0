// The board logic of the second match-3 game: the neighbour rule, selection, swaps, line lists, the events
// and their answers.
#include <gtest/gtest.h>

#include <string>

#include "core/HoBuiltinNames.h"
#include "minigames/match3/EEffect.h"
#include "Match3TestSupport.h"

using namespace NSMatch3;
namespace N = HoBuiltinNames;

namespace {

// Records every event the tests look at; the answer of "e_m3_on_match" and "e_m3_on_select" is #answer
// and #select.
const char* const kEvents =
    "fun e_m3_on_select %t %f {\n add #selects 1\n set #e_m3_return #select\n}\n"
    "fun e_m3_on_diselect %t %f {\n add #diselects 1\n}\n"
    "fun e_m3_on_drag %t %f %d {\n add #drags 1\n set #direction %d\n}\n"
    "fun e_m3_on_mix %t %a %b {\n add #mixes 1\n}\n"
    "fun e_m3_on_match %t %a %b %n {\n add #matches 1\n count_array #lenA %a\n count_array #lenB %b\n"
    " set #swapped %n\n set #firstA %a[0]\n set #firstB %b[0]\n set #e_m3_return #answer\n}\n"
    "fun e_m3_on_drop_to_border %t %f {\n add #borders 1\n}\n"
    "fun e_m3_on_arrow_needed %t {\n add #arrows 1\n}\n";

// Kinds (c + r) mod 3 make no line anywhere.
std::vector<std::string> plainRows(int columns, int rows) {
  // Each row starts as a string of zeros of the given width and is then overwritten: for 6 columns
  // row 0 becomes "012012" and row 1 "120120", so any three cells in a row or a column hold three
  // different kinds.
  std::vector<std::string> lines(rows, std::string(columns, '0'));
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++) lines[r][c] = static_cast<char>('0' + (c + r) % 3);
  return lines;
}

// Fixture that builds a one-board level from text rows, starts it with the recording handlers of
// kEvents and gives tests a short way to press two cells.
class Match3BoardTest : public Match3Test {
 protected:
  // The size comes from the first row's length and the number of rows, so rows must hold at least
  // one string; a speed of 0 or below leaves the drop speed unset.
  void startBoard(const std::vector<std::string>& rows, float speed = 8, const std::string& more = "") {
    newMatch3();
    addBoard("match3", static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    const auto level = m3::grid(rows);
    writeLevel({level.get()});
    // Extra handler text is appended to kEvents, so a test can add functions and still keep the
    // recorders.
    start(kEvents + more);
    // The counters are zeroed only after the script has started, so each test reads counts of its
    // own actions.
    for (const char* name : {"#selects", "#diselects", "#drags", "#mixes", "#matches", "#borders", "#arrows"})
      setNumber(name, 0);
    // With both at 1 the match and select handlers accept; tests set them to 0 to refuse.
    setNumber("#answer", 1);
    setNumber("#select", 1);
    if (speed > 0) board()->dropSpeedValue.setNumber(speed);
  }
  // Presses the first cell, then its neighbour: the press logic asks to swap them.
  void pressPair(int c1, int r1, int c2, int r2) {
    // The first press goes through e_m3_on_select and leaves the cell selected.
    board()->pressCell(cell(c1, r1));
    board()->pressCell(cell(c2, r2));
  }
};

TEST_F(Match3BoardTest, NeighboursFollowTheDropSide) {
  startBoard(plainRows(6, 6));
  struct Case {
    int side, column, row;
  };
  // The neighbour (0, 1) of column 3, row 4 for each drop side.
  const Case downs[4] = {{0, 3, 3}, {1, 4, 4}, {2, 3, 5}, {3, 2, 4}};
  for (const Case& c : downs) {
    board()->currentSide = c.side;
    EField* next = board()->neighbour(cell(3, 4), 0, 1);
    ASSERT_NE(next, nullptr) << c.side;
    EXPECT_EQ(next->column, c.column) << c.side;
    EXPECT_EQ(next->row, c.row) << c.side;
    // A screen direction turned into a board direction leads to the same cell on the screen.
    const int screenSteps[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (int screen = 0; screen < 4; screen++) {
      EField* to = board()->neighbourInDirection(cell(2, 2), board()->boardDirection(screen));
      ASSERT_NE(to, nullptr);
      EXPECT_EQ(to->column, 2 + screenSteps[screen][0]) << "side " << c.side << " screen " << screen;
      EXPECT_EQ(to->row, 2 + screenSteps[screen][1]) << "side " << c.side << " screen " << screen;
    }
  }
  // Side 2 adds a step as it is, so (5, 5) + (0, 1) reaches row 6 and (0, 2) + (−1, 0) column −1,
  // both off the 6 × 6 board.
  board()->currentSide = 2;
  EXPECT_EQ(board()->neighbour(cell(5, 5), 0, 1), nullptr) << "outside the board is no cell";
  EXPECT_EQ(board()->neighbour(cell(0, 2), -1, 0), nullptr);
  // Corners: bottom-right furthest along the drop and to the relative right, top-left the opposite one.
  const int corners[4][4] = {{0, 0, 5, 5}, {5, 0, 0, 5}, {5, 5, 0, 0}, {0, 5, 5, 0}};
  for (int side = 0; side < 4; side++) {
    board()->currentSide = side;
    EXPECT_EQ(board()->bottomRightCell(), cell(corners[side][0], corners[side][1])) << side;
    EXPECT_EQ(board()->topLeftCell(), cell(corners[side][2], corners[side][3])) << side;
  }
}

TEST_F(Match3BoardTest, LineOfThreeFromASwap) {
  // Kind 3 at (0, 0), (1, 0) and (2, 1): moving (2, 1) up makes the line of row 0.
  startBoard({"33012", "12312", "20120", "01201", "12012"});
  // The figure from (2, 1) is kept to check that it lands in (2, 0) and heads list A.
  EFigure* moving = cell(2, 1)->figure;
  pressPair(2, 0, 2, 1);
  EXPECT_EQ(number("#selects"), 1);
  EXPECT_EQ(number("#drags"), 1);
  EXPECT_EQ(number("#direction"), 2) << "down, seen with the drop going down";
  EXPECT_EQ(number("#mixes"), 1);
  EXPECT_EQ(number("#diselects"), 1) << "the selection goes when the swap starts";
  EXPECT_EQ(board()->selectedCell, nullptr);
  EXPECT_EQ(cell(2, 0)->state, kStateSwapOut);
  EXPECT_EQ(cell(2, 0)->figure, moving);
  // The cells of the line the swap will make are locked with 200 as soon as the swap starts; the
  // match later sets them to −1.
  for (int c = 0; c < 3; c++) EXPECT_EQ(cell(c, 0)->lockCount, 200) << "the line's cells are locked";
  // 64 units at 8 a tick: arrived on the 8th update, completed on the 9th.
  ticks(8);
  EXPECT_EQ(cell(2, 0)->state, kStateSwapped);
  EXPECT_EQ(number("#matches"), 0);
  ticks(1);
  EXPECT_EQ(number("#matches"), 1);
  // List A belongs to the first pressed cell, (2, 0), which gets the line of row 0; the kind 0 now
  // in (2, 1) sits between a 2 and a 1 and over a 1, so list B is empty.
  EXPECT_EQ(number("#swapped"), 1);
  EXPECT_EQ(number("#lenA"), 3);
  EXPECT_EQ(number("#lenB"), 0);
  EXPECT_EQ(script->getVariable("#firstA")->value->asElement(), static_cast<ESceneElement*>(moving));
  EXPECT_EQ(number("#borders"), 0) << "row 0 is not at the border the figures drop to";
  for (int c = 0; c < 3; c++) {
    ASSERT_NE(cell(c, 0)->findEffect(kKeyImplode), nullptr) << c;
    EXPECT_EQ(cell(c, 0)->lockCount, -1);
  }
  EXPECT_EQ(cell(2, 1)->findEffect(kKeyImplode), nullptr);
  // The implode ends on the 101st update after it began; the next update clears the cells.
  ticks(100);
  EXPECT_NE(cell(0, 0)->figure, nullptr);
  ticks(1);
  for (int c = 0; c < 3; c++) EXPECT_EQ(cell(c, 0)->figure, nullptr) << c;
  // Cells outside the line keep their figures: (3, 0) still holds kind 1.
  EXPECT_EQ(kindAt(3, 0), 1);
}

TEST_F(Match3BoardTest, SameIdsAreRefusedBeforeTheMixEvent) {
  // Two kind-0 figures are swapped: no e_m3_on_mix is raised, yet the swap runs, the match event
  // sees two empty lists, and the figures swap back within another 8 updates.
  startBoard({"00120", "12012", "20120", "01201", "12012"});
  EFigure* left = cell(0, 0)->figure;
  EFigure* right = cell(1, 0)->figure;
  pressPair(0, 0, 1, 0);
  EXPECT_EQ(number("#mixes"), 0);
  EXPECT_EQ(cell(0, 0)->state, kStateSwapOut) << "the figures still change places";
  ticks(9);
  EXPECT_EQ(number("#matches"), 1);
  EXPECT_EQ(number("#lenA"), 0);
  EXPECT_EQ(number("#lenB"), 0);
  EXPECT_EQ(cell(0, 0)->state, kStateSwapBack);
  ticks(8);
  EXPECT_EQ(cell(0, 0)->state, kStateIdle);
  EXPECT_EQ(cell(0, 0)->figure, left);
  EXPECT_EQ(cell(1, 0)->figure, right);
}

TEST_F(Match3BoardTest, SwapWithoutLineGoesBackUnlessTheMatchEventRefuses) {
  // Answer 1 sends the figures back; answer 0 leaves them swapped, so (1, 1) ends up holding b.
  for (float answer : {1.0f, 0.0f}) {
    startBoard(plainRows(5, 5));
    setNumber("#answer", answer);
    EFigure* a = cell(1, 1)->figure;
    EFigure* b = cell(2, 1)->figure;
    pressPair(1, 1, 2, 1);
    // Nine updates bring the swap to its end and its single match event.
    ticks(9);
    EXPECT_EQ(number("#matches"), 1) << answer;
    EXPECT_EQ(number("#lenA"), 0);
    EXPECT_EQ(number("#lenB"), 0);
    ticks(9);
    EXPECT_EQ(cell(1, 1)->state, kStateIdle) << answer;
    EXPECT_EQ(cell(1, 1)->figure, answer != 0 ? a : b) << answer;
    EXPECT_EQ(cell(2, 1)->figure, answer != 0 ? b : a) << answer;
    EXPECT_EQ(number("#matches"), 1) << "one match event per swap";
    // Dropping the scenes lets the second pass build a fresh board.
    scenes.clear();
  }
}

TEST_F(Match3BoardTest, FourInALineGivesOneListOfFourAndTheMatchOfFour) {
  // Moving the 0 of (2, 1) up makes row 0 read 0 0 0 0 2; the 1 that goes down has only one other
  // 1 beside it in row 1 and in column 2, so one list holds four and the other none.
  startBoard({"00102", "12012", "20120", "01201", "12012"});
  pressPair(2, 1, 2, 0);
  ticks(9);
  EXPECT_EQ(number("#matches"), 1);
  EXPECT_EQ(number("#lenA") + number("#lenB"), 4);
  EXPECT_EQ(number("#lenA") * number("#lenB"), 0);
  ASSERT_NE(cell(2, 0)->findEffect(kKeyMatch4), nullptr) << "on the swapped cell, first of its list";
  EXPECT_EQ(cell(0, 0)->findEffect(kKeyImplode), nullptr);
  // 30 steps slide the others onto the first cell; then they are cleared and the first one implodes.
  ticks(15);
  // Half of the 30 steps: the pivot of (0, 0) has moved half of the way to (2, 0).
  EXPECT_FLOAT_EQ(cell(0, 0)->pivotX, (cell(2, 0)->posX - cell(0, 0)->posX) * 15.0f / 30.0f);
  // 15 + 17 = 32 updates after the match the slid cells are empty while (2, 0) keeps its figure
  // and implodes.
  ticks(17);
  EXPECT_EQ(cell(0, 0)->figure, nullptr);
  EXPECT_EQ(cell(3, 0)->figure, nullptr);
  ASSERT_NE(cell(2, 0)->figure, nullptr);
  EXPECT_NE(cell(2, 0)->findEffect(kKeyImplode), nullptr);
}

TEST_F(Match3BoardTest, TOfThreeAndThreeGivesOneListOfFive) {
  // The 0 moving into (2, 1) completes row 1 over columns 1 to 3 and column 2 over rows 1 to 3;
  // the shared cell counts once, 3 + 3 − 1 = 5, all in the list of the second pressed cell.
  startBoard({"12012", "10301", "21020", "12011", "20102"});
  pressPair(2, 0, 2, 1);
  EXPECT_EQ(number("#mixes"), 1);
  ticks(9);
  EXPECT_EQ(number("#lenA"), 0);
  EXPECT_EQ(number("#lenB"), 5);
  EXPECT_NE(cell(2, 1)->findEffect(kKeyMatch4), nullptr);
}

TEST_F(Match3BoardTest, SelectionRefusedByTheScriptStaysEmpty) {
  startBoard(plainRows(5, 5));
  // With #select at 0 the handler answers 0, so the press is reported but nothing is selected and
  // the marker stays hidden.
  setNumber("#select", 0);
  board()->pressCell(cell(1, 1));
  EXPECT_EQ(number("#selects"), 1);
  EXPECT_EQ(board()->selectedCell, nullptr);
  ticks(1);
  EXPECT_EQ(board()->selectionMarker->visible, 0);
  setNumber("#select", 1);
  board()->pressCell(cell(1, 1));
  EXPECT_EQ(board()->selectedCell, cell(1, 1));
  ticks(1);
  EXPECT_EQ(board()->selectionMarker->visible, 1);
  EXPECT_EQ(board()->selectionMarker->parentNode, cell(1, 1));
  // A press on a cell that is not next to it selects that cell instead; one on itself drops it.
  board()->pressCell(cell(3, 3));
  EXPECT_EQ(board()->selectedCell, cell(3, 3));
  // Moving the selection to (3, 3) deselects (1, 1) first.
  EXPECT_EQ(number("#diselects"), 1);
  board()->pressCell(cell(3, 3));
  EXPECT_EQ(board()->selectedCell, nullptr);
  EXPECT_EQ(number("#diselects"), 2);
}

TEST_F(Match3BoardTest, SwapAtSpeedTenOverSixtyFourUnitsArrivesOnTheSeventhUpdate) {
  // slideY starts at one cell, 64, and loses 10 a tick: 54, 44 … 4 after six updates; the seventh
  // would pass zero, so it stops at 0 and both cells become swapped, ceil(64 / 10) = 7.
  startBoard(plainRows(5, 5), 10);
  pressPair(1, 1, 1, 2);
  ASSERT_EQ(cell(1, 1)->state, kStateSwapOut);
  EXPECT_FLOAT_EQ(cell(1, 1)->slideY, 64);
  EXPECT_FLOAT_EQ(cell(1, 2)->slideY, -64);
  for (int update = 1; update <= 6; update++) {
    ticks(1);
    EXPECT_EQ(cell(1, 1)->state, kStateSwapOut) << update;
    EXPECT_NEAR(cell(1, 1)->slideY, 64.0f - 10.0f * update, 1e-4) << update;
  }
  ticks(1);
  EXPECT_EQ(cell(1, 1)->state, kStateSwapped);
  EXPECT_EQ(cell(1, 2)->state, kStateSwapped);
  EXPECT_FLOAT_EQ(cell(1, 1)->slideY, 0);
}

TEST_F(Match3BoardTest, DraggingAPressedFigureSwapsItTowardsTheDrag) {
  startBoard({"33012", "12312", "20120", "01201", "12012"});
  pointAt(2, 1, true);
  ticks(1);
  EXPECT_EQ(board()->selectedCell, cell(2, 1));
  EXPECT_TRUE(board()->pressed);
  // Less than the required distance (20) does nothing; beyond it the dominant axis decides: up.
  content->pointer.y -= 12;
  content->pointer.x += 4;
  ticks(1);
  EXPECT_EQ(number("#drags"), 0);
  // Now (4, −24): past 20 and mostly along y, upwards, so direction 0 and a swap with (2, 0).
  content->pointer.y -= 12;
  ticks(1);
  EXPECT_EQ(number("#drags"), 1);
  EXPECT_EQ(number("#direction"), 0);
  EXPECT_EQ(cell(2, 1)->state, kStateSwapOut);
  // The drag clears the pressed cell while the button is still held; releasing the button then
  // clears the pressed flag.
  EXPECT_EQ(board()->pressedCell, nullptr);
  application->buttonsDown[0] = 0;
  ticks(1);
  EXPECT_FALSE(board()->pressed);
  // A press outside the board drops a selection.
  board()->pressCell(cell(4, 4));
  content->pointer.x = 10;
  content->pointer.y = 10;
  application->buttonsDown[0] = 1;
  ticks(1);
  EXPECT_EQ(board()->selectedCell, nullptr);
}

TEST_F(Match3BoardTest, DisabledInputIgnoresThePointer) {
  startBoard(plainRows(5, 5));
  // A value of 1.2 disables input; the press held down is taken on the first update after the
  // value goes back to 0.
  board()->disableInputValue.setNumber(1.2f);
  pointAt(2, 2, true);
  ticks(1);
  EXPECT_EQ(number("#selects"), 0);
  board()->disableInputValue.setNumber(0);
  ticks(1);
  EXPECT_EQ(number("#selects"), 1);
}

TEST_F(Match3BoardTest, LandedLineCallsTheMatchEventAndRemovesNothing) {
  // Column 0 falls one cell: the 2 that lands at (0, 4) makes a line with (1, 4) and (2, 4).
  startBoard({"1....", "0....", "1....", "2....", ".22.."});
  // After one update the 2 from (0, 3) is already in (0, 4) and falling; 20 more cover the
  // 8-update fall and the line check.
  ticks(1);
  EXPECT_EQ(cell(0, 4)->state, kStateFalling);
  ticks(20);
  EXPECT_EQ(number("#matches"), 1);
  // The line comes from a landing, so #swapped is 0 and only list A is filled.
  EXPECT_EQ(number("#swapped"), 0);
  EXPECT_EQ(number("#lenA"), 3);
  EXPECT_EQ(number("#lenB"), 0);
  EXPECT_EQ(number("#borders"), 1) << "the figure landed on the last row";
  EXPECT_EQ(kindAt(0, 4), 2);
  EXPECT_EQ(kindAt(1, 4), 2);
  EXPECT_EQ(kindAt(2, 4), 2);
  // The three figures stay and the landed cell's match list is empty: the landing line is
  // reported, not removed.
  EXPECT_EQ(cell(0, 4)->matchList.count, 0);
}

TEST_F(Match3BoardTest, MissingDropSpeedFreezesTheBoardWithOneWarning) {
  clearLogBuffer();
  // A speed of 0 makes startBoard skip setting drop_speed.
  startBoard({"1....", "2....", ".....", ".....", "....."}, 0);
  ticks(30);
  // Both figures left for the cell below in the first pass, but never move towards it.
  EXPECT_EQ(cell(0, 0)->figure, nullptr);
  EXPECT_EQ(kindAt(0, 1), 1);
  EXPECT_EQ(kindAt(0, 2), 2);
  for (int row : {1, 2}) {
    // Both stay falling one cell short, slideY −64, through all 30 updates.
    EXPECT_EQ(cell(0, row)->state, kStateFalling);
    EXPECT_FLOAT_EQ(cell(0, row)->slideY, -64);
  }
  const std::string log = logText();
  // The second search starts past the first hit, so finding nothing shows the warning was logged
  // once.
  const size_t first = log.find("has no \"drop_speed\"");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("has no \"drop_speed\"", first + 1), std::string::npos) << "once per board";
}

TEST_F(Match3BoardTest, DropSideValueIsTakenModuloFourEvenWhenNegative) {
  startBoard(plainRows(4, 4));
  const struct {
    float value;
    int side;
  } cases[] = {{-1, 3}, {-6, 2}, {7, 3}, {1.9f, 1}, {4, 0}};
  for (const auto& c : cases) {
    board()->dropSideValue.setNumber(c.value);
    ticks(1);
    EXPECT_EQ(board()->currentSide, c.side) << c.value;
  }
  // The previous value left side 0, so side 2 here is what a text value gives, not the old side.
  board()->dropSideValue.setText("up");
  ticks(1);
  EXPECT_EQ(board()->currentSide, 2) << "not a number";
}

TEST_F(Match3BoardTest, ArrowAndHintTimesBelowOneAreOff) {
  startBoard(plainRows(4, 4));
  // With an arrow time of 5, twelve updates raise e_m3_on_arrow_needed twice.
  board()->hintArrowTimeValue.setNumber(5);
  ticks(12);
  EXPECT_EQ(number("#arrows"), 2);
  // 0, −3 and 0.5 for both times give 60 more updates without another arrow event.
  for (float off : {0.0f, -3.0f, 0.5f}) {
    board()->hintArrowTimeValue.setNumber(off);
    board()->hintTimeValue.setNumber(off);
    ticks(20);
  }
  EXPECT_EQ(number("#arrows"), 2);
}

TEST_F(Match3BoardTest, PropertiesOfTheBoardForScripts) {
  startBoard(plainRows(6, 4));
  start();
  // The script reads the board's size and writes hint_time and required_distance through the board
  // passed as %t.
  const std::string text =
      "fun read %t {\n set #columns %t.columns_count\n set #rows %t.rows_count\n set %t.hint_time 250\n"
      " set %t.required_distance 33\n}\n";
  script->compileText(text.c_str(), script->topLevelBlock, "more", false);
  script->compileScripts();
  HoScriptFunction* read = script->getFunction("read");
  // The board is handed to the script as a function-kind pointer value.
  EValue argument = EValue::makePointer(EValueKind::Function, static_cast<HoScriptFunction*>(board()));
  read->callWithArgument(&argument);
  EXPECT_EQ(number("#columns"), 6);
  EXPECT_EQ(number("#rows"), 4);
  EXPECT_EQ(board()->hintTime(), 250);
  EXPECT_EQ(numberOf(board()->requiredDistanceValue), 33);
  // index and name resolve to the board element's own fields.
  EXPECT_EQ(board()->getPropertyAddress(N::index), &board()->boardElement->index);
  EXPECT_EQ(board()->getPropertyAddress(N::name)->asText(), board()->boardElement->name);
}

}  // namespace
