// The ten match-3 script commands and their edge cases.
#include <gtest/gtest.h>

#include <cmath>

#include "core/HoBuiltinNames.h"
#include "minigames/match3/EEffect.h"
#include "Match3TestSupport.h"

using namespace NSMatch3;
namespace N = HoBuiltinNames;

namespace {

// Fixture for the command tests: each test writes command lines with startWith and calls them
// through run(), and the same body can be run again after the board has been changed.
class Match3CommandsTest : public Match3Test {
 protected:
  // A 4 x 3 board of kinds (c + r) mod 3, kind 0 figures having the element index 7; `body` runs as the
  // function "run" with %t the board.
  void startWith(const std::string& body) {
    // newMatch3 must come first because it points `script` at the new scene's script context,
    // which the variable bindings below write into.
    newMatch3();
    // Elements are bound to "$" + their names, as the scene reader binds them.
    script->getVariable("$match3")->value->setPointer(EValueKind::Element, addBoard("match3", 4, 3));
    // `$plain` is an ordinary element, so tests can pass a non-board where a board or figure is
    // expected and check that nothing changes.
    script->getVariable("$plain")->value->setPointer(EValueKind::Element, addElement(scene, "plain"));
    // Templates 0..2 give figures of kind k the index k, so get_figures 1 finds the kind-1
    // figures.
    for (int k = 0; k < 3; k++) addTemplate(k);
    // The kind at (c, r) is (c + r) mod 3. For example (3, 0) gives 0 and (2, 1) gives 0, and no
    // row or column holds three alike.
    const auto level = m3::grid({"0120", "1201", "2012"});
    writeLevel({level.get()});
    start("fun run %t {\n" + body + "}\n");
    // board() is only usable after start, because scene->boards is read through it.
    board()->dropSpeedValue.setNumber(8);
    // Kind 0 sits at (0, 0), (3, 0), (2, 1) and (1, 2), so exactly these four figures get index 7
    // instead of their template's index 0.
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 4; c++)
        if (kindAt(c, r) == 0) cell(c, r)->figure->index.setNumber(7);
  }
  void run() {
    // The board goes in as a Function-kind pointer, the same kind of value the scene's "table"
    // entries hold, so %t inside "run" names this board.
    EValue argument = EValue::makePointer(EValueKind::Function, static_cast<HoScriptFunction*>(board()));
    script->getFunction("run")->callWithArgument(&argument);
  }
  EValue* variable(const char* name) { return script->getVariable(name)->value; }
};

TEST_F(Match3CommandsTest, GetFiguresListsIdleFiguresOfAnIndexUntilTheNextUpdate) {
  // In one run: index 7 matches the four relabelled figures, 30 and -1 are outside the accepted
  // range, and 1 finds the kind-1 figures through their template index.
  startWith(" get_figures #sevens %t 7\n get_figures #none %t 30\n get_figures #negative %t -1\n"
            " get_figures #ones %t 1\n");
  // Preset values show that an index out of range leaves the variable alone rather than clearing
  // it.
  variable("#none")->setNumber(5);
  variable("#negative")->setNumber(6);
  run();
  EXPECT_TRUE(variable("#none")->isNumber(5)) << "index 30 leaves the variable";
  EXPECT_TRUE(variable("#negative")->isNumber(6)) << "index -1 leaves the variable";
  EValueArray* sevens = variable("#sevens")->getArray();
  ASSERT_NE(sevens, nullptr);
  // Cell order: (0, 0), (3, 0), (2, 1), (1, 2).
  ASSERT_EQ(sevens->count, 4);
  // Cells are listed row by row, and left to right within a row.
  const int expected[4][2] = {{0, 0}, {3, 0}, {2, 1}, {1, 2}};
  for (int i = 0; i < 4; i++)
    EXPECT_EQ((*sevens)[i]->asElement(), static_cast<ESceneElement*>(cell(expected[i][0], expected[i][1])->figure));
  ASSERT_NE(variable("#ones")->getArray(), nullptr);
  EXPECT_EQ(variable("#ones")->getArray()->count, 4) << "figures take the index of their template";
  // The array is handed out until the board's next update; read after it, it is empty (and still there).
  ticks(1);
  // After one update the variable still holds the same array object, but its contents have been
  // emptied.
  EXPECT_EQ(variable("#sevens")->getArray(), sevens);
  EXPECT_EQ(sevens->count, 0);
  // A function compiled later reads the emptied array: its count is 0 and element 0 reads as none.
  script->compileText("fun later {\n count_array #left #sevens\n set #item #sevens[0]\n}\n", script->topLevelBlock,
                      "later", false);
  script->compileScripts();
  script->getFunction("later")->call(true, nullptr);
  EXPECT_TRUE(variable("#left")->isNumber(0));
  EXPECT_TRUE(variable("#item")->isNone());
  // A busy cell's figure is not listed.
  cell(0, 0)->markBusy();
  // With (0, 0) busy, only three of the four index-7 figures are listed on the next run.
  cell(0, 0)->busy = true;
  run();
  EXPECT_EQ(variable("#sevens")->getArray()->count, 3);
}

TEST_F(Match3CommandsTest, GetFigureNamesTheFigureOfACell) {
  // (3, 1) holds kind 1. The other three calls name column 4 of a 4-column board, a cell emptied
  // below, and no cell at all.
  startWith(" get_figure #a %t 3 1\n get_figure #outside %t 4 0\n get_figure #empty %t 1 1\n"
            " get_figure #defaults %t\n");
  // takeFigure removes the figure from (1, 1) and releaseFigure hands it to the board, leaving the
  // cell with no figure.
  board()->releaseFigure(cell(1, 1)->takeFigure());
  // The preset 9 lets each failing call be seen to leave its variable untouched.
  for (const char* name : {"#outside", "#empty", "#defaults"}) variable(name)->setNumber(9);
  run();
  EXPECT_EQ(variable("#a")->asElement(), static_cast<ESceneElement*>(cell(3, 1)->figure));
  for (const char* name : {"#outside", "#empty", "#defaults"}) EXPECT_TRUE(variable(name)->isNumber(9)) << name;
}

TEST_F(Match3CommandsTest, CountByIndexCountsMatchIdsUpToThirty) {
  startWith(" count_by_index #ones %t 1\n count_by_index #thirty %t 30\n count_by_index #beyond %t 31\n"
            " count_by_index #nothing $plain 1\n");
  // Setting both the kind entry and the figure at (0, 0) to match id 30 makes id 30 occur exactly
  // once, and 31 lies past the accepted range.
  board()->kinds.data[0]->matchId = 30;
  cell(0, 0)->figure->matchId = 30;  // a figure whose kind's entry says match id 30
  // (1, 0) holds kind 1, so #ones still reaching 4 shows that falling figures are counted.
  cell(1, 0)->state = kStateFalling;  // moving figures count too
  variable("#beyond")->setNumber(4);
  variable("#nothing")->setNumber(4);
  run();
  EXPECT_TRUE(variable("#ones")->isNumber(4));
  EXPECT_TRUE(variable("#thirty")->isNumber(1));
  // Unlike get_figures, an index out of range overwrites the preset 4 with 0.
  EXPECT_TRUE(variable("#beyond")->isNumber(0));
  EXPECT_TRUE(variable("#nothing")->isNumber(0)) << "set to 0 even when parameter 2 is no board";
}

TEST_F(Match3CommandsTest, DropSideOfABoardElementEmptiesTheBoardAndKeepsTheSide) {
  startWith(" drop_side $plain 1\n");
  run();
  EXPECT_NE(cell(0, 0)->figure, nullptr) << "an element that is not a board changes nothing";
  // The side stays at 2, the drop side a level record gets from setDefaults.
  EXPECT_EQ(board()->currentSide, 2);
  script->compileText("fun turn {\n drop_side $match3 -1\n}\n", script->topLevelBlock, "turn", false);
  script->compileScripts();
  // Selecting a cell first lets the test see drop_side clear the selection.
  board()->pressCell(cell(1, 1));
  script->getFunction("turn")->call(true, nullptr);
  // Side -1 ends up stored as side 3, and every cell's figure is removed at once.
  EXPECT_EQ(board()->currentSide, 3);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) EXPECT_EQ(cell(c, r)->figure, nullptr);
  ticks(1);
  // After an update the side survives, so the board's own drop_side agrees with it.
  EXPECT_EQ(board()->currentSide, 3) << "stored in the board's drop_side too";
  EXPECT_EQ(board()->selectedCell, nullptr);
}

TEST_F(Match3CommandsTest, DropSideFromAnotherScenesScriptDoesNothing) {
  startWith("");
  HoScene* other = newScene("other");
  ESceneElement* link = addElement(other, "match3");
  (void)link;
  // The other scene's `$board` points at this scene's board element, so only the calling scene
  // differs from the working case.
  other->scriptContext->getVariable("$board")->value->setPointer(EValueKind::Element, board()->boardElement);
  other->scriptContext->compileText("fun turn {\n drop_side $board 0\n}\n", other->scriptContext->topLevelBlock,
                                    "other", false);
  other->scriptContext->compileScripts();
  // Called from a script of another scene, the command changes neither the side nor the figures.
  other->scriptContext->getFunction("turn")->call(true, nullptr);
  EXPECT_EQ(board()->currentSide, 2);
  EXPECT_NE(cell(0, 0)->figure, nullptr);
}

TEST_F(Match3CommandsTest, EmitPulsePushesAwayPullsBackAndZeroMovesNothing) {
  startWith(" emit_pulse %t 0 0 #strength 1000\n");
  // With strength 0, every figure's pulse offset stays at 0.
  setNumber("#strength", 0);
  run();
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) EXPECT_EQ(cell(c, r)->figure->pulseX, 0);
  setNumber("#strength", 10);
  run();
  EXPECT_GT(cell(1, 0)->figure->pulseX, 0) << "pushed away from the source cell";
  EXPECT_EQ(cell(0, 0)->figure->pulseX, 0) << "the source cell's own figure stays";
  // The push is kept so the two pulls below can be compared with it.
  const float pushed = cell(1, 0)->figure->pulseX;
  setNumber("#strength", -10);
  run();
  // Offsets add up: a pull of -10 cancels the earlier +10 exactly, and a second pull takes the
  // figure to the mirror position.
  EXPECT_FLOAT_EQ(cell(1, 0)->figure->pulseX, 0) << "the same pull takes it back";
  run();
  EXPECT_FLOAT_EQ(cell(1, 0)->figure->pulseX, -pushed);
}

TEST_F(Match3CommandsTest, ResetShufflesWithoutMakingLines) {
  // reset takes only the board.
  startWith(" reset %t\n");
  run();
  int moved = 0;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) {
      EField* x = cell(c, r);
      EArray<EField*, 0> list;
      // No cell may be part of a line after the shuffle.
      EXPECT_FALSE(board()->findLine(x, list, nullptr, true)) << c << "," << r;
      // Figures that changed places are left falling, so at least one must be found.
      if (x->state == kStateFalling) moved++;
      list.freeStorage();
    }
  EXPECT_GT(moved, 0);
}

TEST_F(Match3CommandsTest, DetachFigureLetsItLiveOnOutsideItsCell) {
  startWith(" detach_figure %t #figure 0.5\n");
  EFigure* figure = cell(2, 1)->figure;
  // `#figure` names the figure of (2, 1), and the command's row and column arguments come from it.
  script->getVariable("#figure")->value->setPointer(EValueKind::Element, static_cast<ESceneElement*>(figure));
  run();
  EXPECT_EQ(cell(2, 1)->figure, nullptr);
  EXPECT_FLOAT_EQ(numberOf(cell(2, 1)->sleepTime), 0.5f);
  // The detached figure is reparented to the board element and kept in the board's detached list.
  EXPECT_EQ(figure->ESceneElement::parent, board()->boardElement);
  ASSERT_EQ(board()->detached.count, 1);
  // A figure that is not the figure of the cell its row and column name is left alone.
  run();
  // The second run finds (2, 1) empty, so the figure is no longer that cell's figure and is left
  // alone.
  EXPECT_EQ(board()->detached.count, 1);
  ticks(1);
  EXPECT_TRUE(cell(2, 1)->busy) << "the emptied cell sleeps";
  // The 0.5 sleep keeps the cell busy for more than 1 update but at most 61.
  ticks(60);
  EXPECT_FALSE(cell(2, 1)->busy);
  // 1 + 60 + 938 = 999 updates keep the figure listed, and the 1000th releases it and marks it
  // free.
  ticks(938);
  EXPECT_EQ(board()->detached.count, 1);
  ticks(1);
  EXPECT_EQ(board()->detached.count, 0) << "released after 1000 board updates";
  EXPECT_TRUE(figure->isFree);
}

TEST_F(Match3CommandsTest, EffectEndAndWhirlMarkTheElementAndReachOnlyFigures) {
  startWith(" effect_end #figure 4\n effect_end $plain 5\n effect_whirl $plain 5 1\n");
  EFigure* figure = cell(1, 1)->figure;
  script->getVariable("#figure")->value->setPointer(EValueKind::Element, static_cast<ESceneElement*>(figure));
  // A bounce on the cell and a whirl on its figure give effect_end something to find.
  new EEffectBounce(cell(1, 1));
  new EEffectWhirl(figure, 3, 1);
  // Clearing `changed` lets the test see that effect_end marks the element even when it ends
  // nothing.
  figure->changed = 0;
  run();
  EXPECT_TRUE(figure->changed);
  EXPECT_FALSE(figure->findEffect(kKeyWhirl)->finished) << "key 4 names no effect of it";
  EXPECT_TRUE(scene->findElement("plain")->changed);
  // effect_whirl on a non-figure marks the element but adds no effect to it.
  EXPECT_EQ(scene->findElement("plain")->effects.count, 0);
  script->compileText("fun stop {\n effect_end #figure 5\n}\n", script->topLevelBlock, "stop", false);
  script->compileScripts();
  // The effect is taken before it ends, because findEffect stops returning it once it has
  // finished.
  EEffect* whirl = figure->findEffect(kKeyWhirl);
  script->getFunction("stop")->call(true, nullptr);
  EXPECT_TRUE(whirl->finished);
  EXPECT_EQ(figure->findEffect(kKeyWhirl), nullptr);
  ticks(1);
  EXPECT_EQ(figure->EElement::effects.count, 0) << "deleted at the figure's next update";
}

TEST_F(Match3CommandsTest, BoardAndFigureParametersOfAnotherKindDoNothing) {
  // Each command that takes a board or figure is given `$plain`, and all must leave the board,
  // counters and variables unchanged.
  startWith(" reset $plain\n emit_pulse $plain 0 0 10\n fire_light_surf $plain\n get_figures #x $plain 7\n"
            " detach_figure %t $plain\n");
  variable("#x")->setNumber(1);
  run();
  EXPECT_TRUE(variable("#x")->isNumber(1));
  EXPECT_EQ(cell(0, 0)->lightCounter, 0);
  EXPECT_EQ(board()->detached.count, 0);
}

}  // namespace
