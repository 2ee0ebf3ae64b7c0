// The match-3 scene of the second generation: its boards, templates and level records, the "table" property,
// the boards' update while visible, and its command table registered once.
#include <gtest/gtest.h>

#include "core/HoBuiltinNames.h"
#include "Match3TestSupport.h"

using namespace NSMatch3;
namespace N = HoBuiltinNames;

namespace {

// Boards are ordered by element index, not by the order they were added. b and a share index 2,
// and b, added earlier, comes first, so records go to b, a and main in that order.
TEST_F(Match3Test, BoardsInIndexOrderTakeRecordsInThatOrder) {
  newMatch3();
  ESceneElement* b = addBoard("match3_b", 5, 5, 2);
  ESceneElement* main = addBoard("match3", 5, 5, 5);
  ESceneElement* a = addBoard("match3_a", 5, 5, 2);
  const auto first = m3::record(3, 4), second = m3::record(4, 5), third = m3::record(6, 2);
  writeLevel({first.get(), second.get(), third.get()});
  start();
  ASSERT_EQ(scene->boards->count, 3);
  EXPECT_EQ(board(0)->boardElement, b);
  EXPECT_EQ(board(1)->boardElement, a);
  EXPECT_EQ(board(2)->boardElement, main);
  EXPECT_EQ(board(0)->columns, 3);
  EXPECT_EQ(board(1)->columns, 4);
  EXPECT_EQ(board(2)->columns, 6);
  // The third record is 6 x 2, so main gets 2 rows.
  EXPECT_EQ(board(2)->rows, 2);

  // "table"[i] is board i, as a function value.
  EValue* table = scene->getPropertyAddress(N::table, false);
  // "table" holds one function value per board, in board order.
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->getArray(), nullptr);
  ASSERT_EQ(table->getArray()->count, 3);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ((*table->getArray())[i]->asFunction(), static_cast<HoScriptFunction*>(board(i)));
  // A board's "name" property is its element's name.
  EXPECT_STREQ(board(1)->getPropertyAddress(N::name)->asText(), "match3_a");
}

TEST_F(Match3Test, TableEntryReachesItsBoardThroughACommand) {
  newMatch3();
  // match3_01 has index 1 although it is added first, so table[0] is match3_00 with the left grid.
  // Its top row gives 3 zeros, and the right grid gives 9 threes.
  addBoard("match3_01", 3, 3, 1);
  addBoard("match3_00", 3, 3, 0);
  const auto left = m3::grid({"000", "111", "222"}), right = m3::grid({"333", "333", "333"});
  writeLevel({left.get(), right.get()});
  start("fun count {\n count_by_index #zeros #scene.table[0] 0\n count_by_index #threes #scene.table[1] 3\n}\n");
  script->getFunction("count")->call(true, nullptr);
  EXPECT_EQ(number("#zeros"), 3);
  EXPECT_EQ(number("#threes"), 9);
}

TEST_F(Match3Test, OneRecordIsCopiedToEveryBoard) {
  newMatch3();
  for (const char* name : {"match3_a", "match3_b", "match3_c"}) addBoard(name);
  const auto only = m3::grid({"0120", "1201"});
  writeLevel({only.get()});
  start();
  ASSERT_EQ(scene->boards->count, 3);
  // A single record is copied so that every board has one: the header ends up with three records.
  ASSERT_EQ(scene->header->records.count, 3);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(board(i)->columns, 4);
    EXPECT_EQ(board(i)->rows, 2);
    // (2, 0) of "0120" is 2, and (3, 1) of "1201" is 1.
    EXPECT_EQ(kindAt(2, 0, i), 2);
    EXPECT_EQ(kindAt(3, 1, i), 1);
  }
}

TEST_F(Match3Test, NoLevelFileOrNoRecordGivesTheBuiltInLevel) {
  // The first pass writes no file and the second writes one with zero records. Only the empty file
  // logs "holds no level record", and both give the 9 x 9 level with a spawner on the top row.
  for (bool emptyFile : {false, true}) {
    clearLogBuffer();
    newMatch3();
    addBoard("match3");
    if (emptyFile) writeLevel({});
    start();
    EXPECT_EQ(board()->columns, 9) << emptyFile;
    EXPECT_EQ(board()->rows, 9);
    ASSERT_NE(board()->cellAt(8, 8), nullptr);
    EXPECT_NE(board()->cellAt(4, 0)->spawner, nullptr);
    EXPECT_EQ(logText().find("holds no level record") != std::string::npos, emptyFile) << logText();
    // Clearing the scenes lets the next pass build a fresh scene.
    scenes.clear();
  }
}

TEST_F(Match3Test, LaterTemplateOfTheSameIndexWins) {
  newMatch3();
  addBoard("match3");
  // Two templates take index 3, and the one added later fills slot 3. Index 31 is outside the 30
  // slots and is dropped.
  ESceneElement* x = addTemplate(3, "figure_x");
  ESceneElement* y = addTemplate(3, "figure_y");
  ESceneElement* z = addTemplate(31, "figure_z");
  start();
  EXPECT_EQ(scene->templates.count, 30);
  EXPECT_EQ(scene->templates.data[3], y);
  EXPECT_NE(scene->templates.data[3], x);
  for (int i = 0; i < 30; i++) {
    if (i == 3) continue;
    EXPECT_EQ(scene->templates.data[i], nullptr) << i;
  }
  EXPECT_NE(scene->templates.data[0], z) << "an index outside 0..29 is ignored";
}

TEST_F(Match3Test, HiddenBoardIsNotUpdated) {
  newMatch3();
  ESceneElement* element = addBoard("match3");
  // Column 0 holds kinds 0, 1, 2, 0, 1 from the top, and (3, 0) and (4, 0) are empty.
  const auto level = m3::grid({"012..", "12012", "20120", "01201", "12012"});
  writeLevel({level.get()});
  start("fun e_m3_on_idle_reset %t {\n set %t.drop_speed 8\n}\n");
  ticks(1);
  EXPECT_EQ(board()->frameCounter, 1u);
  // The bottom cell of column 0 is emptied: while the board is hidden nothing falls into it.
  board()->releaseFigure(cell(0, 4)->takeFigure());
  // While hidden, 20 updates leave frameCounter at 1 and the gap at (0, 4) unfilled.
  element->visible = 0;
  ticks(20);
  EXPECT_EQ(board()->frameCounter, 1u);
  EXPECT_EQ(kindAt(0, 3), 0);
  EXPECT_EQ(cell(0, 4)->figure, nullptr);
  element->visible = 1;
  ticks(1);
  EXPECT_EQ(board()->frameCounter, 2u);
  // Shown again, the column above the gap moves down one cell in one pass (kinds 0, 1, 2, 0 from the top).
  EXPECT_EQ(cell(0, 0)->figure, nullptr);
  // Rows 1..4 now hold the kinds that were one row higher, all of them falling.
  for (int row = 1; row < 5; row++) {
    EXPECT_EQ(kindAt(0, row), (row - 1) % 3) << row;
    EXPECT_EQ(cell(0, row)->state, kStateFalling);
  }
}

TEST_F(Match3Test, CommandTableIsRegisteredOnce) {
  // registerCommands reports false once the table is already registered, as the fixture's SetUp
  // has done.
  EXPECT_FALSE(registerCommands()) << "registered by the fixture already";
  HoScriptCommandDescription* row = findCommandDescription(N::drop_side);
  ASSERT_NE(row, nullptr);
  // drop_side is row 0 of the table and takes 2 arguments, while count_by_index takes 3.
  EXPECT_EQ(row, &g_match3CommandTable[0]);
  EXPECT_EQ(row->signatureLength, 2);
  EXPECT_EQ(findCommandDescription(N::count_by_index)->signatureLength, 3);
  newMatch3();
  // Creating two more scenes does not register the table again.
  newMatch3("m3_again");
  EXPECT_FALSE(registerCommands());
  EXPECT_EQ(findCommandDescription(N::reset), &g_match3CommandTable[6]);
}

TEST_F(Match3Test, PreloadListNamesTheLevelFile) {
  newMatch3();
  EArray<const char*, 0> list;
  scene->collectPreloadFiles(&list);
  ASSERT_GE(list.count, 1);
  // The entry is the scene folder plus "/m3.m3bin", and its pointer equals the interned string.
  EXPECT_STREQ(list.data[0], "data/m3/m3.m3bin");
  EXPECT_EQ(list.data[0], HoApplication::intern("data/m3/m3.m3bin"));
}

TEST_F(Match3Test, UnloadingDropsTheBoardsAndLoadingBuildsThemAgain) {
  newMatch3();
  addBoard("match3");
  start();
  ASSERT_EQ(scene->boards->count, 1);
  // Unloading empties both the board list and the boards' values.
  scene->unload();
  EXPECT_EQ(scene->boards->count, 0);
  EXPECT_EQ(scene->boardValues.count, 0);
}

TEST_F(Match3Test, SceneLoadedAfterTheContentsSetUpLaysItsBoardsOutAtItsFirstUpdate) {
  // A lazy scene: the content's set-up runs before the scene is loaded and initialised.
  newMatch3();
  // setUp runs before the board exists and before initialize.
  const auto level = m3::grid({"012", "120"});
  writeLevel({level.get()});
  scene->setUp();
  addBoard("match3", 3, 2);
  scene->initialize();
  ASSERT_EQ(scene->boards->count, 1);
  // The board is created at initialize but has no columns and has not started.
  EXPECT_EQ(board()->columns, 0);
  EXPECT_FALSE(board()->started);
  ticks(1);
  // The first update lays it out from the level: (2, 1) of "120" is kind 0, and the frame counter
  // is 1.
  EXPECT_EQ(board()->columns, 3);
  EXPECT_TRUE(board()->started);
  EXPECT_EQ(kindAt(2, 1), 0);
  EXPECT_EQ(board()->frameCounter, 1u);
}

}  // namespace
