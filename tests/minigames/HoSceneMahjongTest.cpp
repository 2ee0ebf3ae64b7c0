// The mahjong scene in play: resets and their counts (explicit, from the main hidden-object scene's
// unfinished objects, refilled after a cleared board), selection and its highlights, matches with their
// events and the saved board state, dying tiles, the end event, a stuck board's reshuffle and the final
// two-tile slide, the hint pair, and a click through the content's pointer state.
#include "minigames/HoSceneMahjong.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/HoContent.h"
#include "game/HoSceneHo.h"
#include "host/system/HostRandom.h"
#include "minigames/HoMahjongBoard.h"
#include "platform/KInput.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoSceneHOItem.h"
#include "support/SceneTestSupport.h"
#include "support/TestContent.h"

namespace {

// Counts each event in a variable of its own.
const char kEvents[] =
    "fun e_mj_on_select {\n add #selects 1\n}\n"
    "fun e_mj_on_bad_select {\n add #bad 1\n}\n"
    "fun e_mj_on_match_normal {\n add #normal 1\n}\n"
    "fun e_mj_on_match_special {\n add #special 1\n}\n"
    "fun e_mj_on_finish {\n add #finished 1\n}\n"
    "fun start {\n}\n";

class MahjongSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    HoMahjongBoard::resetExplosionSettings();
    content = makeTestContent();
  }
  void TearDown() override {
    for (auto& scene : scenes)
      if (auto* mahjong = dynamic_cast<HoSceneMahjong*>(scene.get())) {
        delete mahjong->board;
        mahjong->board = nullptr;
      }
    scenes.clear();
    destroyTestContent(content);
    SceneTest::TearDown();
  }

  // A mahjong scene of the content, with table and faces as in the board's tests, and the event counters.
  HoSceneMahjong* mahjong(const std::string& script = kEvents) {
    auto* scene = adopt(new HoSceneMahjong(content), "mahjong");
    ESceneElement* table = addElement(scene, "table");
    table->baseWidth = 600;
    table->baseHeight = 600;
    table->sx.setNumber(1);
    table->sy.setNumber(1);
    for (const char* name : {"mj_normal_0", "mj_normal_1", "mj_normal_2", "mj_special_0", "mj_special_1"}) {
      ESceneElement* face = addElement(scene, name);
      face->baseWidth = 60;
      face->baseHeight = 90;
      face->sx.setNumber(1);
      face->sy.setNumber(1);
    }
    scene->initialize();
    HoScriptContext* context = scene->scriptContext;
    context->compileText(script.c_str(), context->topLevelBlock, "mahjong", false);
    context->compileScripts();
    context->runInitBlocks();
    return scene;
  }
  // A hidden-object main scene with `unfinished` objects still to find.
  HoSceneHo* hiddenObjectMain(int unfinished) {
    auto* ho = adopt(new HoSceneHo(content), "ho_room");
    for (int i = 0; i < unfinished; i++) {
      auto* item = new HoSceneHOItem(ho);
      item->elements.add(addElement(ho, ("ho_thing_" + std::to_string(i)).c_str()));
      ho->items.add(item);
    }
    content->mainScene = ho;
    return ho;
  }
  static float counter(HoScene* scene, const char* name) {
    return numberOf(*scene->scriptContext->getVariable(name)->value);
  }
  static int specialTiles(const HoMahjongBoard* board) {
    int n = 0;
    for (int i = 0; i < board->placed.count; i++) n += board->placed.data[i]->special ? 1 : 0;
    return n;
  }
  // Two free tiles of one face and kind, and a blocked tile when there is one.
  static HoMahjongTile* blockedTile(HoMahjongBoard* board) {
    for (int i = 0; i < board->placed.count; i++)
      if (!board->isTilePlayable(board->placed.data[i])) return board->placed.data[i];
    return nullptr;
  }

  HoContent* content = nullptr;
};

TEST_F(MahjongSceneTest, ResetCounts) {
  runtimeSeedRand(4);
  HoSceneMahjong* scene = mahjong();
  // The native with 2: 12 tiles, 2 special pairs, active at once.
  scene->scriptContext->compileText("fun go {\n call e_mahjong_reset 2\n}\n", scene->scriptContext->topLevelBlock,
                                    "go", false);
  scene->scriptContext->compileScripts();
  scene->scriptContext->getFunction("go")->call(true, nullptr);
  ASSERT_NE(scene->board, nullptr);
  EXPECT_EQ(scene->board->placed.count, 12);
  EXPECT_EQ(specialTiles(scene->board), 4);
  EXPECT_TRUE(scene->board->active);
  // Entering without a hidden-object main scene: 12 objects, 72 tiles, active only once entered.
  scene->enter();
  EXPECT_EQ(scene->board->placed.count, 72);
  EXPECT_FALSE(scene->board->active);
  scene->entered();
  EXPECT_TRUE(scene->board->active);
  // The scene counts as gameplay.
  ENamedValue* gameplay = scene->properties.get(HoApplication::intern("is_gameplay"), false);
  ASSERT_NE(gameplay, nullptr);
  EXPECT_TRUE(gameplay->value.isNumber(1));
}

TEST_F(MahjongSceneTest, HiddenObjectMainSceneDecidesTheCounts) {
  runtimeSeedRand(9);
  HoSceneMahjong* scene = mahjong();
  hiddenObjectMain(4);
  scene->enter();
  EXPECT_EQ(scene->board->placed.count, 24);
  EXPECT_EQ(specialTiles(scene->board), 8);
  EXPECT_TRUE(scene->board->placed.data[0]->special);  // one of them the centre stack
  EXPECT_TRUE(scene->board->placed.data[1]->special);
}

TEST_F(MahjongSceneTest, ClearedBoardRefillsFromUnfinishedObjects) {
  runtimeSeedRand(12);
  HoSceneMahjong* scene = mahjong();
  hiddenObjectMain(3);
  scene->reset(1);
  HoMahjongBoard* board = scene->board;
  ASSERT_EQ(board->placed.count, 10);
  const auto pairs = board->dealtPairs();
  for (const auto& pair : pairs) {
    board->selectTile(pair.first, true);
    board->selectTile(pair.second, true);
  }
  // The centre stack: the dying tiles go after 100 ticks, then the upper tile slides off the lower one.
  ASSERT_EQ(board->placed.count, 2);
  for (int tick = 0; tick < 300 && (board->reshuffling || board->dying.count > 0 ||
                                     !board->isTilePlayable(board->placed.data[0]));
       tick++)
    scene->update();
  HoMahjongTile* lower = board->placed.data[0];
  HoMahjongTile* upper = board->placed.data[1];
  board->selectTile(lower, board->isTilePlayable(lower));
  board->selectTile(upper, board->isTilePlayable(upper));
  ASSERT_EQ(board->placed.count, 0);
  EXPECT_EQ(counter(scene, "#finished"), 1);
  for (int tick = 0; tick < 100; tick++) board->update();
  EXPECT_EQ(board->placed.count, 0);  // still dying: 100 ticks, gone below 0
  board->update();
  EXPECT_EQ(board->dying.count, 0);
  EXPECT_EQ(board->placed.count, 18);  // 6 x 3 unfinished objects
}

TEST_F(MahjongSceneTest, SelectionHighlightsAndEvents) {
  runtimeSeedRand(31);
  HoSceneMahjong* scene = mahjong();
  scene->reset(4);
  HoMahjongBoard* board = scene->board;
  HoMahjongTile *a = nullptr, *b = nullptr;
  ASSERT_TRUE(board->findFreePair(&a, &b));
  HoMahjongTile* blocked = blockedTile(board);
  ASSERT_NE(blocked, nullptr);

  board->selectTile(a, true);
  EXPECT_EQ(board->selected, a);
  EXPECT_FLOAT_EQ(a->highlight, 0.4f);
  EXPECT_EQ(counter(scene, "#selects"), 1);
  // Clicking it again deselects without the event.
  board->selectTile(a, true);
  EXPECT_EQ(board->selected, nullptr);
  EXPECT_FLOAT_EQ(a->highlight, 0);
  EXPECT_EQ(counter(scene, "#selects"), 1);
  // A blocked tile darkens every blocked tile and drops the selection.
  board->selectTile(a, true);
  board->selectTile(blocked, false);
  EXPECT_EQ(counter(scene, "#bad"), 1);
  EXPECT_EQ(board->selected, nullptr);
  for (int i = 0; i < board->placed.count; i++) {
    HoMahjongTile* tile = board->placed.data[i];
    EXPECT_FLOAT_EQ(tile->highlight, board->isTilePlayable(tile) ? 0.0f : -0.7f);
  }
  // The next click on a free tile lights them again.
  board->selectTile(a, true);
  EXPECT_FLOAT_EQ(blocked->highlight, 0);
  // The pulse of the selected tile: |sin(phase)| x 0.4.
  board->update();
  EXPECT_LE(a->highlight, 0.4f);
  EXPECT_GE(a->highlight, 0);
}

TEST_F(MahjongSceneTest, MatchRemovesThePairAndSavesTheBoard) {
  runtimeSeedRand(44);
  HoSceneMahjong* scene = mahjong();
  content->mainScene = scene;
  scene->reset(3);
  HoMahjongBoard* board = scene->board;
  const auto pair = board->dealtPairs().front();
  const bool special = pair.first->special;
  board->selectTile(pair.first, true);
  board->selectTile(pair.second, true);
  EXPECT_EQ(board->placed.count, 16);
  ASSERT_EQ(board->dying.count, 2);
  for (HoMahjongTile* tile : {pair.first, pair.second}) {
    EXPECT_EQ(tile->dyingTicks, 100);
    EXPECT_EQ(tile->layer, board->base);
    EXPECT_EQ(tile->top, nullptr);
  }
  EXPECT_EQ(counter(scene, special ? "#special" : "#normal"), 1);
  EXPECT_EQ(board->selected, nullptr);
  // [0] tiles, [1] cols, [2] rows, then level, top cell, face and special of each tile in placed order.
  const EValueArray* saved = scene->scriptContext->getVariable("#e_mahjong_private_saved")->value->getArray();
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->count, 3 + 4 * 16);
  EXPECT_FLOAT_EQ(saved->data[0]->number, 16);
  EXPECT_FLOAT_EQ(saved->data[1]->number, 15);
  EXPECT_FLOAT_EQ(saved->data[2]->number, 15);
  for (int i = 0; i < 16; i++) {
    const HoMahjongTile* tile = board->placed.data[i];
    EXPECT_FLOAT_EQ(saved->data[3 + 4 * i]->number, static_cast<float>(tile->layer->level));
    EXPECT_FLOAT_EQ(saved->data[4 + 4 * i]->number, static_cast<float>(tile->top->row * 15 + tile->top->col));
    EXPECT_FLOAT_EQ(saved->data[5 + 4 * i]->number, static_cast<float>(tile->face));
    EXPECT_FLOAT_EQ(saved->data[6 + 4 * i]->number, tile->special ? 1.0f : 0.0f);
  }
  // Two free tiles that differ: the second becomes the selected one.
  HoMahjongTile *c = nullptr, *d = nullptr;
  for (int i = 0; i < board->placed.count && !d; i++)
    for (int j = 0; j < board->placed.count && !d; j++) {
      HoMahjongTile* x = board->placed.data[i];
      HoMahjongTile* y = board->placed.data[j];
      if (board->isTilePlayable(x) && board->isTilePlayable(y) && (x->face != y->face || x->special != y->special)) {
        c = x;
        d = y;
      }
    }
  ASSERT_NE(d, nullptr);
  board->selectTile(c, true);
  board->selectTile(d, true);
  EXPECT_EQ(board->selected, d);
  EXPECT_EQ(board->placed.count, 16);
}

TEST_F(MahjongSceneTest, SpecialMatchWithoutItsEventCallsTheNormalOne) {
  runtimeSeedRand(2);
  HoSceneMahjong* scene = mahjong("fun e_mj_on_match_normal {\n add #normal 1\n}\n");
  scene->reset(6);  // 36 tiles, 6 special pairs
  HoMahjongBoard* board = scene->board;
  int specialsRemoved = 0, removed = 0;
  for (const auto& pair : board->dealtPairs()) {
    specialsRemoved += pair.first->special ? 1 : 0;
    board->selectTile(pair.first, true);
    board->selectTile(pair.second, true);
    removed++;
  }
  EXPECT_EQ(specialsRemoved, 5);
  EXPECT_EQ(counter(scene, "#normal"), static_cast<float>(removed));
}

TEST_F(MahjongSceneTest, StuckBoardReshufflesKeepingItsCount) {
  runtimeSeedRand(17);
  HoSceneMahjong* scene = mahjong();
  scene->reset(4);
  HoMahjongBoard* board = scene->board;
  const int specials = specialTiles(board);
  // Make every tile a different face: no free pair.
  for (int i = 0; i < board->placed.count; i++) board->placed.data[i]->face = 100 + i;
  board->update();
  EXPECT_TRUE(board->reshuffling);
  EXPECT_EQ(board->pendingMoves, board->placed.count);
  // The moves take 0.3 s; the tiles' effects run with the scene's update.
  for (int tick = 0; tick < 200 && board->reshuffling; tick++) scene->update();
  EXPECT_FALSE(board->reshuffling);
  EXPECT_EQ(board->placed.count, 24);
  EXPECT_EQ(specialTiles(board), specials);
  EXPECT_TRUE(board->findFreePair(nullptr, nullptr));
  for (int i = 0; i < board->placed.count; i++) {
    const HoMahjongTile* tile = board->placed.data[i];
    EXPECT_NEAR(numberOf(tile->x), tile->top->col * board->cellW, 0.01f);
    EXPECT_NEAR(numberOf(tile->y), -tile->top->row * board->cellH, 0.01f);
  }
}

TEST_F(MahjongSceneTest, StuckSmallBoardKeepsItsCountBelowTen) {
  runtimeSeedRand(19);
  HoSceneMahjong* scene = mahjong();
  scene->reset(2);
  HoMahjongBoard* board = scene->board;
  const auto pairs = board->dealtPairs();
  for (size_t i = 0; i < 3; i++) {
    board->selectTile(pairs[i].first, true);
    board->selectTile(pairs[i].second, true);
  }
  ASSERT_EQ(board->placed.count, 6);
  for (int tick = 0; tick < 101; tick++) board->update();  // the dying tiles go
  for (int i = 0; i < board->placed.count; i++) board->placed.data[i]->face = 100 + i;
  board->update();
  ASSERT_TRUE(board->reshuffling);
  for (int tick = 0; tick < 200 && board->reshuffling; tick++) scene->update();
  EXPECT_FALSE(board->reshuffling);
  EXPECT_EQ(board->placed.count, 6);  // not the 10 of a new board
}

TEST_F(MahjongSceneTest, LastTwoStackedTilesSlideApart) {
  struct Case {
    std::string grid;
    int expectedCol;  // of the upper tile after the slide; -1: no other column, a reshuffle
  } cases[] = {{"", 9},
                 {"init {\n set #e_cols_count 4\n set #e_rows_count 6\n}\n", 0},
                 {"init {\n set #e_cols_count 3\n set #e_rows_count 6\n}\n", 2},
                 {"init {\n set #e_cols_count 1\n set #e_rows_count 6\n}\n", -1}};
  for (const Case& c : cases) {
    runtimeSeedRand(6);
    HoSceneMahjong* scene = mahjong(c.grid + kEvents);
    scene->reset(1);
    HoMahjongBoard* board = scene->board;
    ASSERT_TRUE(board->valid);
    for (const auto& pair : board->dealtPairs()) {
      board->selectTile(pair.first, true);
      board->selectTile(pair.second, true);
    }
    ASSERT_EQ(board->placed.count, 2) << c.grid;
    HoMahjongTile* upper = board->placed.data[1];
    const int centreCol = board->cols / 2;
    EXPECT_EQ(upper->top->col, centreCol);
    for (int tick = 0; tick < 101; tick++) board->update();  // the dying tiles go first
    if (c.expectedCol < 0) {
      // A single column: nowhere to slide; the board reshuffles and keeps its two tiles.
      EXPECT_TRUE(board->reshuffling) << c.grid;
      EXPECT_EQ(upper->top->col, centreCol);
      for (int tick = 0; tick < 200 && board->reshuffling; tick++) scene->update();
      EXPECT_EQ(board->placed.count, 2) << c.grid;
      continue;
    }
    EXPECT_TRUE(board->reshuffling) << c.grid;
    EXPECT_EQ(upper->top->col, c.expectedCol) << c.grid;
    EXPECT_EQ(upper->top->tile, nullptr);  // the cells do not record it
    EXPECT_TRUE(board->isTilePlayable(board->placed.data[0]));
    EXPECT_TRUE(board->isTilePlayable(upper));
    for (int tick = 0; tick < 100 && board->reshuffling; tick++) scene->update();
    EXPECT_FALSE(board->reshuffling);
    EXPECT_NEAR(numberOf(upper->x), c.expectedCol * board->cellW, 0.01f);
    board->selectTile(board->placed.data[0], true);
    board->selectTile(upper, true);
    EXPECT_EQ(board->placed.count, 0) << c.grid;
    EXPECT_EQ(counter(scene, "#finished"), 1) << c.grid;
    scenes.pop_back();
  }
}

TEST_F(MahjongSceneTest, HintMarksAFreePair) {
  runtimeSeedRand(8);
  HoSceneMahjong* scene = mahjong();
  EArray<ESceneElement*, 0> list;
  EXPECT_FALSE(scene->findHintElements(&list));  // no board yet
  scene->reset(2);
  HoMahjongTile *a = nullptr, *b = nullptr;
  ASSERT_TRUE(scene->board->findFreePair(&a, &b));
  ASSERT_TRUE(scene->findHintElements(&list));
  ASSERT_EQ(list.count, 1);
  ESceneElement* first = scene->board->normalTemplates.data[0];
  ESceneElement* second = scene->board->normalTemplates.data[1];
  EXPECT_EQ(list.data[0], first);
  EXPECT_TRUE(first->behaviour.takeable);
  ASSERT_NE(first->hoInfo, nullptr);
  EXPECT_EQ(first->hoInfo->picked, second);
  EXPECT_FALSE(first->visible);
  EXPECT_FLOAT_EQ(numberOf(first->x), numberOf(a->transform.absX) - 20 + numberOf(a->transform.w) / 2);
  EXPECT_FLOAT_EQ(numberOf(second->y), numberOf(b->transform.absY) - 10 + numberOf(b->transform.h) / 2);
}

TEST_F(MahjongSceneTest, ClicksReachTheTopmostTileUnderThePointer) {
  runtimeSeedRand(23);
  HoSceneMahjong* scene = mahjong();
  scene->reset(3);
  HoMahjongBoard* board = scene->board;
  scene->update();  // absolute positions of the tiles
  // A tile of the top layer has nothing over it: a click on its face selects it (or is a bad select).
  HoMahjongTile* tile = board->topLayer()->tiles.data[0];
  const bool free = board->isTilePlayable(tile);
  auto clickAt = [&](float x, float y, ESceneElement* takenBy) {
    content->pointer.clicked = 1;
    content->pointer.x = x;
    content->pointer.y = y;
    content->pointer.clickedElement = takenBy;
    board->handleClick();
    content->pointer.clicked = 0;
    content->pointer.clickedElement = nullptr;
  };
  const float x = numberOf(tile->transform.absX) + 10, y = numberOf(tile->transform.absY) + 10;
  ASSERT_TRUE(tile->hitTest(x, y));
  clickAt(x, y, board->table);  // another target took the click
  EXPECT_EQ(board->selected, nullptr);
  EXPECT_EQ(counter(scene, "#selects") + counter(scene, "#bad"), 0);
  clickAt(x, y, nullptr);
  if (free) {
    EXPECT_EQ(board->selected, tile);
    EXPECT_EQ(counter(scene, "#selects"), 1);
    // A click on no tile drops the selection.
    clickAt(-5000, -5000, nullptr);
    EXPECT_EQ(board->selected, nullptr);
    EXPECT_FLOAT_EQ(tile->highlight, 0);
  } else {
    EXPECT_EQ(counter(scene, "#bad"), 1);
  }
  // The part of a tile below its face (its edge) does not answer.
  const float edgeY = numberOf(tile->transform.absY) + board->topLayer()->faceH + 5;
  if (tile->hitTest(x, edgeY)) {
    board->selected = nullptr;
    const float before = counter(scene, "#selects") + counter(scene, "#bad");
    clickAt(x, edgeY, nullptr);
    EXPECT_EQ(counter(scene, "#selects") + counter(scene, "#bad"), before);
  }
}

TEST_F(MahjongSceneTest, EndKeyReshufflesOnlyWithFocus) {
  HoApplication application(nullptr);
  content->application = &application;
  const uint32_t end = keyIndexOfVirtualKey(0x23);
  ASSERT_LT(end, static_cast<uint32_t>(HoApplication::KEY_COUNT));
  struct Case {
    bool focus, down, reshuffles;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const Case& c : cases) {
    runtimeSeedRand(5);
    HoSceneMahjong* scene = mahjong();
    scene->reset(2);
    application.active = c.focus ? 1 : 0;
    application.keysDown[end] = c.down ? 1 : 0;
    scene->board->update();
    EXPECT_EQ(scene->board->reshuffling, c.reshuffles) << c.focus << c.down;
    delete scene->board;
    scene->board = nullptr;
    scenes.pop_back();
  }
  content->application = nullptr;
}

}  // namespace
