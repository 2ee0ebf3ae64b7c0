// The mahjong board: stacked layers of cells taken from the scene's "table" and "mj_..." elements, tiles
// laid out with four-fold mirror symmetry, and faces dealt pair by pair so that the board can always be
// cleared (each pair is free at the same moment of a simulated removal).
#pragma once

#include <cstdint>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "core/EArray.h"

class HoMahjongLayer;
class HoMahjongTile;
class HoRequiredElements;
class HoScene;
class HoScriptFunction;

// One half-tile cell of a layer.
struct HoMahjongCell {
  HoMahjongTile* tile = nullptr;
  int32_t col = 0, row = 0;
  HoMahjongCell* left = nullptr;   // null in column 0
  HoMahjongCell* right = nullptr;  // null in the last column
  HoMahjongCell* above = nullptr;  // the same place in the layer above, null when there is none
};

// A tile: an element of the scene that takes itself out of the scene's lists when it goes.
class HoMahjongTile : public ESceneElement {
 public:
  ~HoMahjongTile() override;

  HoMahjongCell* top = nullptr;
  HoMahjongCell* bottom = nullptr;  // the cell below top
  bool dealt = false;               // during the deal: counts as removed
  bool special = false;
  int32_t face = -1;  // into the normal or the special templates
  HoMahjongLayer* layer = nullptr;
  int32_t dyingTicks = -1;  // -1 when not dying
};

// One level of the stack.
class HoMahjongLayer {
 public:
  HoMahjongLayer(class HoMahjongBoard* owner, HoMahjongLayer* below);
  ~HoMahjongLayer();
  HoMahjongLayer(const HoMahjongLayer&) = delete;
  HoMahjongLayer& operator=(const HoMahjongLayer&) = delete;

  HoMahjongCell* cell(int index) { return &cells[static_cast<size_t>(index)]; }

  int32_t level = 0;
  HoMahjongLayer* lower = nullptr;
  HoMahjongLayer* upper = nullptr;
  ESceneElement* layerElement = nullptr;  // hidden; the tiles hang from it
  std::vector<HoMahjongCell> cells;       // row-major
  class HoMahjongBoard* board = nullptr;
  EArray<HoMahjongTile*, 0> tiles;
  float faceW = 0, faceH = 0;  // one tile face: the part of a tile that answers clicks
};

class HoMahjongBoard {
 public:
  // The most tiles a board makes, whatever count it is asked for.
  static constexpr int kMaxTiles = 2000;
  // The most new layouts one deal makes, and layers a layout adds past its limit to find room, before the
  // board is refused (logged and emptied).
  static constexpr int kMaxLayouts = 100;
  static constexpr int kMaxExtraLayers = 100;

  // A missing "table" or template family is reported through `required` when given.
  explicit HoMahjongBoard(HoScene* owner, HoRequiredElements* required = nullptr);
  ~HoMahjongBoard();
  HoMahjongBoard(const HoMahjongBoard&) = delete;
  HoMahjongBoard& operator=(const HoMahjongBoard&) = delete;

  // A new layout of `count` tiles (0: as many as are placed) without faces, at most `maxLayers` high; at
  // least `minimum` tiles (a new board: 10; a new layout of the tiles on the board keeps their number).
  void generate(int count, int maxLayers, int minimum = 10);
  // Faces for every tile; `attempts` below 0 starts with a new layout. After 5 failed attempts a new layout
  // is made; past kMaxLayouts of them the board is refused.
  void deal(int attempts, int specialPairs);
  // Every tile's x, y and z at its cells.
  void placeTiles();
  // The free test of the deal: dealt tiles count as removed.
  bool isTileFree(const HoMahjongTile* tile) const { return freeTest(tile, true); }
  // The free test of play.
  bool isTilePlayable(const HoMahjongTile* tile) const { return freeTest(tile, false); }
  // Puts the last pool tile at cell `index` of `layer` (or lower, where it would hang over empty space).
  bool place(HoMahjongLayer* layer, int index);
  // Places at (col, row) and, only when that succeeds, at its three mirror cells; the index is
  // row × cols + col, so a column outside the grid wraps into the neighbouring row.
  bool placeWithMirrors(HoMahjongLayer* layer, int col, int row);
  // A layer above the top one.
  HoMahjongLayer* addLayer();
  HoMahjongLayer* topLayer() const;
  int layerCount() const;
  // Takes a tile off the board (cells, layer, placed list); it stays in the scene, and the caller puts it
  // on a list of the board (dying, pool) that will delete it.
  void removeFromBoard(HoMahjongTile* tile);
  // The depth of a tile at its top cell.
  float cellDepth(const HoMahjongTile* tile) const;
  // The board step, once per tick.
  void update();
  // A click of this tick that no other target took, on the topmost tile under the pointer.
  void handleClick();
  // A click on a tile, free or blocked by the play rule.
  void selectTile(HoMahjongTile* tile, bool free);
  // The free pair that a search from the last free tile finds first; false when there is none.
  bool findFreePair(HoMahjongTile** first, HoMahjongTile** second) const;
  // Every tile moves to the board's centre, then a new layout and deal slide in.
  void startReshuffle();
  // Every tile slides to its cells; reshuffling ends when the last arrives.
  void moveTilesToCells();
  // The main scene's "#e_mahjong_private_saved": count, cols, rows, then level, top cell, face, special.
  void saveState();
  // The tile's explosion; it is hidden when the explosion ends.
  void explode(HoMahjongTile* tile);
  // The explosion settings are taken from the first board of the run; this forgets them.
  static void resetExplosionSettings();
  // Dealt pairs of the last deal, in dealing order.
  const std::vector<std::pair<HoMahjongTile*, HoMahjongTile*>>& dealtPairs() const { return pairs; }

  EArray<ESceneElement*, 0> normalTemplates;
  EArray<ESceneElement*, 0> specialTemplates;
  ESceneElement* table = nullptr;
  float boardW = 0, boardH = 0;
  float scaleX = 1, scaleY = 1;
  float tileW = 0, tileH = 0;
  float cellW = 0, cellH = 0;
  float xOffset = 20, yOffset = 10, xShadow = 0, yShadow = 0;
  int32_t cols = 15, rows = 15;
  bool valid = false;
  HoMahjongLayer* base = nullptr;
  HoMahjongTile* selected = nullptr;
  HoScene* scene = nullptr;
  bool reshuffling = false;
  EArray<ESceneElement*, 0> selection;  // "selection" and every element below it
  HoScriptFunction* onSelect = nullptr;
  HoScriptFunction* onBadSelect = nullptr;
  HoScriptFunction* onMatchNormal = nullptr;
  HoScriptFunction* onMatchSpecial = nullptr;
  HoScriptFunction* onFinish = nullptr;
  bool active = false;
  // Move effects still running (reshuffle or slide), and what follows when they are done.
  int pendingMoves = 0;
  enum class AfterMoves { None, Redeal, EndReshuffle } afterMoves = AfterMoves::None;
  HoScriptFunction* explosionSettings = nullptr;  // owned; its members are the explosion's numbers

  // Shared by all layers: tiles on the board, tiles off it, tiles removed and waiting to go.
  EArray<HoMahjongTile*, 0> placed, pool, dying;

 private:
  bool freeTest(const HoMahjongTile* tile, bool dealing) const;
  // Logs why the board cannot be played (naming the scene), takes its tiles off and makes it invalid.
  void refuse(const char* why);
  void putTile(HoMahjongLayer* layer, HoMahjongCell* top, HoMahjongCell* bottom);
  void returnToPool(HoMahjongTile* tile);
  void shadeFloors();
  int specialPairCount(int specialPairs) const;
  void setFace(HoMahjongTile* tile, bool special, int face);
  void makeSelected(HoMahjongTile* tile);
  void clearSelection();
  void removeMatched(HoMahjongTile* tile);
  void startMove(HoMahjongTile* tile, float x, float y, AfterMoves then);
  static void call(HoScriptFunction* function);
  static bool defined(const HoScriptFunction* function);

  std::vector<std::pair<HoMahjongTile*, HoMahjongTile*>> pairs;
  std::vector<HoMahjongTile*> freeList, blockedList;
};
