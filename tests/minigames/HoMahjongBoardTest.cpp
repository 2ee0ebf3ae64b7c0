// The mahjong board: geometry from the scene's elements, the layout (counts, the centre stack, support under
// every top half, the wrapping upper-layer index), the free test, the deal (pairs free at their turn, the
// centre stack last, the special-pair counts and their bounds) and floor shading; and a solver that clears
// every dealt board of many seeds.
#include "minigames/HoMahjongBoard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/system/HostRandom.h"
#include "support/LogText.h"
#include "support/SceneTestSupport.h"

namespace {

class MahjongBoardTest : public SceneTest {
 protected:
  // A scene with "table" (tableW x tableH, pivot 0.5), `normals` normal faces 60 x 90 (cells 40 x 40 with
  // the default offsets 20 and 10) and `specials` special faces; `script` run before the board is made.
  HoScene* mahjongScene(int normals = 4, int specials = 2, const std::string& script = "", float tableW = 600,
                        float tableH = 600, bool withTable = true) {
    HoScene* scene = newScene("mahjong");
    if (withTable) {
      ESceneElement* table = addElement(scene, "table");
      table->baseWidth = tableW;
      table->baseHeight = tableH;
      table->sx.setNumber(1);
      table->sy.setNumber(1);
    }
    for (int i = 0; i < normals; i++) {
      ESceneElement* face = addElement(scene, ("mj_normal_" + std::to_string(i)).c_str());
      face->baseWidth = 60;
      face->baseHeight = 90;
      face->sx.setNumber(1);
      face->sy.setNumber(1);
      face->index.setNumber(static_cast<float>(normals - i));  // sorted by index: reverse order of names
    }
    for (int i = 0; i < specials; i++) {
      ESceneElement* face = addElement(scene, ("mj_special_" + std::to_string(i)).c_str());
      face->baseWidth = 60;
      face->baseHeight = 90;
      face->sx.setNumber(1);
      face->sy.setNumber(1);
    }
    if (!script.empty()) {
      scene->scriptContext->compileText(script.c_str(), scene->scriptContext->topLevelBlock, "test", false);
      scene->scriptContext->compileScripts();
      scene->scriptContext->runInitBlocks();
    }
    return scene;
  }

  static int specialTiles(const HoMahjongBoard& board) {
    int n = 0;
    for (int i = 0; i < board.placed.count; i++) n += board.placed.data[i]->special ? 1 : 0;
    return n;
  }
};

// The play rule over an abstract copy of the board: for each tile the tiles above it and beside it.
struct SolverBoard {
  struct Tile {
    uint64_t above = 0, left = 0, right = 0;
    bool hasLeft = false, hasRight = false;
    int face = 0;
    bool special = false;
  };
  std::vector<Tile> tiles;
  std::unordered_set<uint64_t> dead;

  explicit SolverBoard(const HoMahjongBoard& board) {
    const int n = board.placed.count;
    auto bit = [&](const HoMahjongCell* cell) -> uint64_t {
      if (!cell || !cell->tile) return 0;
      for (int i = 0; i < n; i++)
        if (board.placed.data[i] == cell->tile) return uint64_t{1} << i;
      return 0;
    };
    for (int i = 0; i < n; i++) {
      const HoMahjongTile* t = board.placed.data[i];
      Tile tile;
      tile.above = bit(t->top->above) | bit(t->bottom->above);
      tile.hasLeft = t->top->left != nullptr;
      tile.hasRight = t->top->right != nullptr;
      if (tile.hasLeft) tile.left = bit(t->top->left) | bit(t->bottom->left);
      if (tile.hasRight) tile.right = bit(t->top->right) | bit(t->bottom->right);
      tile.face = t->face;
      tile.special = t->special;
      tiles.push_back(tile);
    }
  }
  bool isFree(int i, uint64_t left) const {
    const Tile& t = tiles[static_cast<size_t>(i)];
    if (t.above & left) return false;
    return !t.hasLeft || !(t.left & left) || !t.hasRight || !(t.right & left);
  }
  // Depth-first search over the tiles left, remembering positions that cannot be cleared. The last two
  // tiles always come apart (the board step slides a stacked one aside), so they only have to match.
  bool solve(uint64_t left) {
    if (left == 0) return true;
    if (__builtin_popcountll(left) == 2) {
      const int a = __builtin_ctzll(left), b = 63 - __builtin_clzll(left);
      return tiles[static_cast<size_t>(a)].face == tiles[static_cast<size_t>(b)].face &&
             tiles[static_cast<size_t>(a)].special == tiles[static_cast<size_t>(b)].special;
    }
    if (dead.count(left)) return false;
    const int n = static_cast<int>(tiles.size());
    for (int a = 0; a < n; a++) {
      if (!(left >> a & 1) || !isFree(a, left)) continue;
      for (int b = a + 1; b < n; b++) {
        if (!(left >> b & 1) || !isFree(b, left)) continue;
        if (tiles[static_cast<size_t>(a)].face != tiles[static_cast<size_t>(b)].face ||
            tiles[static_cast<size_t>(a)].special != tiles[static_cast<size_t>(b)].special)
          continue;
        if (solve(left & ~(uint64_t{1} << a) & ~(uint64_t{1} << b))) return true;
      }
    }
    dead.insert(left);
    return false;
  }
};

TEST_F(MahjongBoardTest, GeometryFollowsTableAndFirstTemplate) {
  HoScene* scene = mahjongScene(3, 1, "init {\n set #e_cols_count 15\n set #e_rows_count 12\n}\n", 600, 240);
  HoMahjongBoard board(scene);
  ASSERT_TRUE(board.valid);
  // Normal faces sorted by index: mj_normal_2 (index 1) first.
  EXPECT_STREQ(board.normalTemplates.data[0]->name, "mj_normal_2");
  EXPECT_STREQ(board.normalTemplates.data[2]->name, "mj_normal_0");
  EXPECT_FLOAT_EQ(board.tileW, 60);
  EXPECT_FLOAT_EQ(board.cellW, 40);  // 60 - 20 - 0
  EXPECT_FLOAT_EQ(board.cellH, 40);  // (90 - 10 - 0) / 2
  EXPECT_FLOAT_EQ(board.boardW, 600);
  EXPECT_FLOAT_EQ(board.boardH, 480);
  EXPECT_FLOAT_EQ(board.scaleX, 1);  // 600 wide, 15 columns of 40
  EXPECT_FLOAT_EQ(board.scaleY, 0.5f);
  ASSERT_NE(board.base, nullptr);
  // The base layer hangs from the table: x = -(0.5 x 600) - 20 x 1, y = 0.5 x 240 + 10 x 0.5.
  EXPECT_EQ(board.base->layerElement->parent, scene->findElement(HoApplication::intern("table")));
  EXPECT_FLOAT_EQ(numberOf(board.base->layerElement->x), -320);
  EXPECT_FLOAT_EQ(numberOf(board.base->layerElement->y), 125);
  EXPECT_FLOAT_EQ(board.base->faceW, 40);
  EXPECT_FLOAT_EQ(board.base->faceH, 80);
}

TEST_F(MahjongBoardTest, GridSettingsAreClampedAndInvalidBoardsDoNothing) {
  struct Case {
    std::string script;
    int cols, rows;
  } cases[] = {{"", 15, 15}, {"init {\n set #e_cols_count 40\n set #e_rows_count 0\n}\n", 20, 1}, {"init {\n set #e_cols_count 7.9\n}\n", 7, 15},
               {"init {\n set #e_cols_count \"x\"\n}\n", 15, 15}};
  for (const Case& c : cases) {
    HoMahjongBoard board(mahjongScene(2, 1, c.script));
    EXPECT_EQ(board.cols, c.cols) << c.script;
    EXPECT_EQ(board.rows, c.rows) << c.script;
  }
  struct Invalid {
    int normals, specials;
    bool table;
  } invalid[] = {{0, 1, true}, {2, 0, true}, {2, 1, false}};
  for (const Invalid& c : invalid) {
    HoMahjongBoard board(mahjongScene(c.normals, c.specials, "", 600, 600, c.table));
    EXPECT_FALSE(board.valid);
    board.generate(12, 3);
    board.deal(5, 0);
    EXPECT_EQ(board.placed.count, 0);
    EXPECT_EQ(board.base, nullptr);
  }
  // A single row holds no tile (each covers two rows): refused rather than searching for room for ever.
  HoMahjongBoard oneRow(mahjongScene(2, 1, "init {\n set #e_rows_count 1\n}\n"));
  EXPECT_FALSE(oneRow.valid);
  // One column of two or three rows holds one tile per layer: every tile of a new board lies on another and
  // no deal can pair them. Refused at once, each with a log line naming the scene; four rows hold two tiles
  // side by side, and such a board is made.
  struct Column {
    int rows;
    bool valid;
  } columns[] = {{2, false}, {3, false}, {4, true}};
  for (const Column& c : columns) {
    clearLogBuffer();
    HoMahjongBoard board(
        mahjongScene(2, 1, "init {\n set #e_cols_count 1\n set #e_rows_count " + std::to_string(c.rows) + "\n}\n"));
    EXPECT_EQ(board.valid, c.valid) << c.rows;
    const std::string log = logText();
    EXPECT_EQ(log.find("mahjong board of one column and " + std::to_string(c.rows) + " rows") != std::string::npos,
              !c.valid)
        << log;
    if (c.valid) continue;
    EXPECT_NE(log.find("(scene mahjong)"), std::string::npos) << log;
    board.generate(12, 3);
    board.deal(5, 0);
    EXPECT_EQ(board.placed.count, 0) << c.rows;
  }
  // Offsets as wide as the face: cells of no size.
  HoMahjongBoard flat(mahjongScene(2, 1, "init {\n set #e_x_offset 60\n}\n"));
  EXPECT_FALSE(flat.valid);
  EXPECT_EQ(flat.base, nullptr);
}

// A deal that pairs no layout gives up after its bound of new layouts: the board is refused, emptied and
// logged with its scene, and the call returns. The board is made with four rows, then laid out with two: a
// single stack past the check at construction.
TEST_F(MahjongBoardTest, DealGivesUpAfterItsBoundOfLayouts) {
  runtimeSeedRand(3);
  HoScene* scene = mahjongScene(2, 1, "init {\n set #e_cols_count 1\n set #e_rows_count 4\n}\n");
  HoMahjongBoard board(scene);
  ASSERT_TRUE(board.valid);
  board.rows = 2;
  board.generate(12, 3);
  ASSERT_EQ(board.placed.count, 12);
  clearLogBuffer();
  board.deal(5, 0);
  EXPECT_FALSE(board.valid);
  EXPECT_EQ(board.placed.count, 0);
  // Its tiles left the scene.
  for (int i = 0; i < scene->elements.count; i++)
    EXPECT_EQ(dynamic_cast<HoMahjongTile*>(scene->elements.data[i]), nullptr) << i;
  const std::string log = logText();
  EXPECT_NE(log.find("mahjong board of scene mahjong: no deal paired its tiles in " +
                     std::to_string(HoMahjongBoard::kMaxLayouts) + " new layouts"),
            std::string::npos)
      << log;
  // Refused, the board does nothing more.
  board.update();
  EXPECT_EQ(board.placed.count, 0);
  EXPECT_FALSE(board.findFreePair(nullptr, nullptr));
}

// A count is rounded up to even (7 becomes 8, 13 becomes 14), then at least 10 tiles are made.
TEST_F(MahjongBoardTest, CountsAreEvenAndAtLeastTen) {
  struct Case {
    int asked, made;
  } cases[] = {{7, 10}, {3, 10}, {9, 10}, {1, 10}, {12, 12}, {11, 12}, {13, 14}, {24, 24}};
  for (const Case& c : cases) {
    runtimeSeedRand(5);
    HoMahjongBoard board(mahjongScene());
    board.generate(c.asked, 3);
    EXPECT_EQ(board.placed.count, c.made) << c.asked;
    EXPECT_EQ(board.pool.count, 0) << c.asked;
    // Generating again with 0 keeps the count; with fewer tiles the surplus is deleted.
    board.generate(0, 3);
    EXPECT_EQ(board.placed.count, c.made) << c.asked;
  }
  HoMahjongBoard empty(mahjongScene());
  empty.generate(0, 3);
  EXPECT_EQ(empty.placed.count, 0);
}

TEST_F(MahjongBoardTest, CentreStackComesFirst) {
  runtimeSeedRand(77);
  HoMahjongBoard board(mahjongScene());
  board.generate(24, 3);
  ASSERT_GE(board.placed.count, 2);
  for (int i = 0; i < 2; i++) {
    const HoMahjongTile* tile = board.placed.data[i];
    EXPECT_EQ(tile->top->col, 7);
    EXPECT_EQ(tile->top->row, 7);
    EXPECT_EQ(tile->bottom->row, 8);
    EXPECT_EQ(tile->layer->level, i);
  }
}

TEST_F(MahjongBoardTest, LayoutsAreSupportedAndConsistentOverManySeeds) {
  HoScene* scene = mahjongScene();
  for (uint32_t seed = 1; seed <= 300; seed++) {
    runtimeSeedRand(seed);
    HoMahjongBoard board(scene);
    const int count = 10 + static_cast<int>(seed % 60) * 2;
    board.generate(count, 3);
    ASSERT_EQ(board.placed.count, count) << seed;
    int onLayers = 0;
    for (HoMahjongLayer* layer = board.base; layer; layer = layer->upper) {
      onLayers += layer->tiles.count;
    }
    EXPECT_EQ(onLayers, count) << seed;
    EXPECT_GT(board.topLayer()->tiles.count, 0) << seed;  // empty top layers are removed
    for (int i = 0; i < board.placed.count; i++) {
      const HoMahjongTile* tile = board.placed.data[i];
      ASSERT_NE(tile->top, nullptr);
      EXPECT_EQ(tile->top->tile, tile);
      EXPECT_EQ(tile->bottom->tile, tile);
      EXPECT_EQ(tile->bottom->col, tile->top->col);
      EXPECT_EQ(tile->bottom->row, tile->top->row + 1);
      const HoMahjongLayer* lower = tile->layer->lower;
      if (lower) {
        const int index = tile->top->row * board.cols + tile->top->col;
        EXPECT_NE(lower->cells[static_cast<size_t>(index)].tile, nullptr)
            << "seed " << seed << " tile " << i << " hangs over an empty cell";
      }
    }
  }
}

TEST_F(MahjongBoardTest, UpperLayerIndexWrapsIntoTheNeighbouringRow) {
  HoMahjongBoard board(mahjongScene());
  for (int i = 0; i < 4; i++) board.pool.add(new HoMahjongTile());
  // Column -1 of row 5 is index 5 x 15 - 1: the last column of row 4; its mirrors (15, 9), (15, 5) and
  // (-1, 9) are indexes 150, 90 and 134.
  ASSERT_TRUE(board.placeWithMirrors(board.base, -1, 5));
  ASSERT_EQ(board.placed.count, 4);
  const int expected[][2] = {{14, 4}, {0, 10}, {0, 6}, {14, 8}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(board.placed.data[i]->top->col, expected[i][0]) << i;
    EXPECT_EQ(board.placed.data[i]->top->row, expected[i][1]) << i;
  }
  // Outside the grid altogether: nothing.
  board.pool.add(new HoMahjongTile());
  EXPECT_FALSE(board.place(board.base, -1));
  EXPECT_FALSE(board.place(board.base, 15 * 15));
}

TEST_F(MahjongBoardTest, PlacingTakesTheRowAboveOrFallsToTheSupportingLayer) {
  HoMahjongBoard board(mahjongScene());
  board.addLayer();
  for (int i = 0; i < 4; i++) board.pool.add(new HoMahjongTile());
  // The last row has no row below: the tile takes the row above as its top.
  ASSERT_TRUE(board.place(board.base, 14 * 15 + 3));
  EXPECT_EQ(board.placed.data[0]->top->row, 13);
  EXPECT_EQ(board.placed.data[0]->bottom->row, 14);
  // Over an empty cell the tile falls to the base layer.
  ASSERT_TRUE(board.place(board.base->upper, 2 * 15 + 5));
  EXPECT_EQ(board.placed.data[1]->layer, board.base);
  // Over the first tile's top it stays on the upper layer.
  ASSERT_TRUE(board.place(board.base->upper, 13 * 15 + 3));
  EXPECT_EQ(board.placed.data[2]->layer, board.base->upper);
  // An occupied cell fails.
  EXPECT_FALSE(board.place(board.base, 14 * 15 + 3));
}

TEST_F(MahjongBoardTest, FreeTestSeesAboveAndBothSides) {
  HoMahjongBoard board(mahjongScene());
  board.addLayer();
  for (int i = 0; i < 5; i++) board.pool.add(new HoMahjongTile());
  board.place(board.base, 2 * 15 + 5);         // A at (5, 2)
  board.place(board.base, 2 * 15 + 4);         // B left of A
  board.place(board.base, 3 * 15 + 6);         // C right of A, a row lower (beside A's bottom)
  board.place(board.base, 2 * 15 + 0);         // D in column 0
  HoMahjongTile* a = board.placed.data[0];
  HoMahjongTile* b = board.placed.data[1];
  HoMahjongTile* c = board.placed.data[2];
  HoMahjongTile* d = board.placed.data[3];
  EXPECT_FALSE(board.isTileFree(a));  // neighbours on both sides
  EXPECT_TRUE(board.isTileFree(b));
  EXPECT_TRUE(board.isTileFree(d));  // no left neighbour cell
  c->dealt = true;                   // dealt tiles count as removed in the deal's test only
  EXPECT_TRUE(board.isTileFree(a));
  EXPECT_FALSE(board.isTilePlayable(a));
  c->dealt = false;
  board.place(board.base->upper, 2 * 15 + 4);  // E over B's top
  EXPECT_FALSE(board.isTileFree(b));
}

TEST_F(MahjongBoardTest, DealtPairsAreFreeAtTheirTurnAndTheCentreStackIsLast) {
  HoScene* scene = mahjongScene();
  for (uint32_t seed = 1; seed <= 200; seed++) {
    runtimeSeedRand(seed);
    HoMahjongBoard board(scene);
    board.generate(12 + static_cast<int>(seed % 30) * 2, 3);
    board.deal(5, 3);
    const int n = board.placed.count;
    const auto& pairs = board.dealtPairs();
    ASSERT_EQ(static_cast<int>(pairs.size()) * 2 + 2, n) << seed;
    for (const auto& pair : pairs) {
      EXPECT_TRUE(board.isTilePlayable(pair.first)) << seed;
      EXPECT_TRUE(board.isTilePlayable(pair.second)) << seed;
      EXPECT_EQ(pair.first->face, pair.second->face);
      EXPECT_EQ(pair.first->special, pair.second->special);
      board.removeFromBoard(pair.first);
      board.removeFromBoard(pair.second);
      board.dying.add(pair.first);  // the board deletes them with itself
      board.dying.add(pair.second);
    }
    // Only the centre stack is left, upper tile free first.
    ASSERT_EQ(board.placed.count, 2) << seed;
    EXPECT_EQ(board.placed.data[0]->top->col, 7);
    EXPECT_TRUE(board.placed.data[0]->special);
    EXPECT_EQ(board.placed.data[0]->face, 0);
    EXPECT_FALSE(board.isTilePlayable(board.placed.data[0]));
    EXPECT_TRUE(board.isTilePlayable(board.placed.data[1]));
  }
}

TEST_F(MahjongBoardTest, SpecialPairCounts) {
  struct Case {
    int tiles, asked, specialTemplates, expectedPairs;
    const char* why;
  } cases[] = {
      {10, 0, 2, 5, "fallback below 25 tiles: half the tiles"},
      {30, 0, 2, 12, "fallback from 25 tiles: 12"},
      {24, 4, 2, 4, "asked for"},
      {12, 20, 2, 6, "more asked than pairs: every pair, and the deal ends"},
      {12, 3, 1, 3, "one special face: the extra pairs take face 0"},
  };
  for (const Case& c : cases) {
    runtimeSeedRand(11);
    HoMahjongBoard board(mahjongScene(4, c.specialTemplates));
    board.generate(c.tiles, 3);
    board.deal(5, c.asked);
    ASSERT_EQ(board.placed.count, c.tiles) << c.why;
    EXPECT_EQ(specialTiles(board), 2 * c.expectedPairs) << c.why;
    for (int i = 0; i < board.placed.count; i++) {
      const HoMahjongTile* tile = board.placed.data[i];
      EXPECT_TRUE(tile->dealt);
      EXPECT_GE(tile->face, 0);
      EXPECT_LT(tile->face, tile->special ? c.specialTemplates : 4) << c.why;
      const ESceneElement* source =
          (tile->special ? board.specialTemplates : board.normalTemplates).data[tile->face];
      EXPECT_EQ(tile->renderable, source->renderable);
    }
    // The centre stack is special face 0; other special pairs use faces from 1 when there are two.
    EXPECT_TRUE(board.placed.data[0]->special && board.placed.data[1]->special) << c.why;
    EXPECT_EQ(board.placed.data[0]->face, 0);
    if (c.specialTemplates == 2) {
      for (const auto& pair : board.dealtPairs()) {
        if (pair.first->special) {
          EXPECT_EQ(pair.first->face, 1) << c.why;
        }
      }
    }
  }
  // With no count given, the special tiles on the board decide: a reshuffle keeps them.
  runtimeSeedRand(3);
  HoMahjongBoard board(mahjongScene());
  board.generate(24, 3);
  board.deal(5, 3);
  ASSERT_EQ(specialTiles(board), 6);
  board.generate(0, 3);
  board.deal(5, 0);
  EXPECT_EQ(specialTiles(board), 6);
}

TEST_F(MahjongBoardTest, FloorShading) {
  struct Case {
    std::string script;  // the value of "mj_floor_shadow" (none when empty)
    float d;
  } cases[] = {{"", 0.3f}, {"0.5", 0.5f}, {"3", 1.0f}, {"0", 0.0f}, {"-2", 0.0f}};
  for (const Case& c : cases) {
    runtimeSeedRand(21);
    HoScene* scene = mahjongScene(4, 2);
    if (!c.script.empty()) scene->scriptContext->getVariable("mj_floor_shadow")->value->setNumber(std::stof(c.script));
    HoMahjongBoard board(scene);
    board.generate(60, 3);
    const int t = board.topLayer()->level;
    ASSERT_GE(t, 1) << c.script;
    for (HoMahjongLayer* layer = board.base; layer; layer = layer->upper) {
      float previousZ = -1e9f;
      for (int i = 0; i < layer->tiles.count; i++) {
        HoMahjongTile* tile = layer->tiles.data[i];
        const float expected = c.d > 0 ? (layer->level + 1) * c.d / (t + 1) + 1 - c.d : 1;
        if (c.d > 0) {
          EXPECT_FLOAT_EQ(numberOf(tile->r), expected) << c.script << " level " << layer->level;
          EXPECT_FLOAT_EQ(numberOf(tile->b), expected);
        } else {
          ESceneElement fresh;  // d = 0: the colour stays as an attached element's default
          fresh.attach(nullptr, "");
          EXPECT_EQ(tile->r.kind, fresh.r.kind) << c.script;
          EXPECT_FLOAT_EQ(numberOf(tile->r), numberOf(fresh.r)) << c.script;
        }
        EXPECT_GE(numberOf(tile->z), previousZ);  // sorted by z
        previousZ = numberOf(tile->z);
      }
    }
  }
}

TEST_F(MahjongBoardTest, TilesSitOnTheirCells) {
  runtimeSeedRand(8);
  HoMahjongBoard board(mahjongScene());
  board.generate(20, 3);
  board.placeTiles();
  for (int i = 0; i < board.placed.count; i++) {
    HoMahjongTile* tile = board.placed.data[i];
    EXPECT_FLOAT_EQ(numberOf(tile->x), tile->top->col * 40.0f);
    EXPECT_FLOAT_EQ(numberOf(tile->y), -tile->top->row * 40.0f);
    // z = layer z - (col x rows + row) / (cols x rows), the layer's z = table z - level - 1.
    EXPECT_FLOAT_EQ(numberOf(tile->z),
                    -static_cast<float>(tile->layer->level) - 1 - (tile->top->col * 15 + tile->top->row) / 225.0f);
    EXPECT_EQ(tile->parent, tile->layer->layerElement);
    EXPECT_FLOAT_EQ(tile->baseWidth, 60);
  }
}

TEST_F(MahjongBoardTest, EveryDealtBoardIsSolvable) {
  HoScene* scene = mahjongScene(6, 2);
  for (uint32_t seed = 1; seed <= 10000; seed++) {
    runtimeSeedRand(seed);
    HoMahjongBoard board(scene);
    board.generate(10 + static_cast<int>(seed % 12) * 2, 3);  // 10 ... 32 tiles
    board.deal(5, static_cast<int>(seed % 4));
    ASSERT_LE(board.placed.count, 64);
    SolverBoard solver(board);
    const uint64_t all = board.placed.count == 64 ? ~uint64_t{0} : (uint64_t{1} << board.placed.count) - 1;
    ASSERT_TRUE(solver.solve(all)) << "seed " << seed;
  }
}

}  // namespace
