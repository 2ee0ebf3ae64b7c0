/*
 * Builds a mahjong board from the scene's "mj_normal_…" and "mj_special…" template elements, its
 * "table" element and numeric script settings, then lays tiles out and deals their faces. Layers
 * form a linked stack; each holds a row-major grid of cells linked left, right and to the same
 * cell of the layer above, and every tile fills two vertically adjacent cells. generate returns
 * all tiles to the pool and grows a new layout from the centre, adding layers as it goes. deal
 * then gives matching faces by simulating the removal of free pairs, and falls back to new layouts
 * when a simulation leaves tiles. Tiles move between the placed, pool and dying lists, and the
 * destructor deletes whatever each list still holds.
 */
#include "minigames/HoMahjongBoard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SceneObjects/HoScene.h"
#include "core/EContent.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoStringTable.h"
#include "game/HoRequiredElements.h"
#include "game/HoSceneHo.h"
#include "host/system/HostRandom.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

// The scene script's variable of that name when the script has it (none is made).
const EValue* scriptValue(HoScene* scene, const char* name) {
  HoScriptContext* script = scene ? scene->scriptContext : nullptr;
  // Variables are found by the interned copy of the name, so a name that was never interned yields
  // null rather than a variable.
  const char* interned = script ? HoStringTable::active()->lookup(name) : nullptr;
  HoScriptVariable* variable = interned ? script->variables.find(interned) : nullptr;
  return variable ? variable->value : nullptr;
}

// A number setting of the scene script, else the default.
float numberSetting(HoScene* scene, const char* name, float fallback) {
  const EValue* value = scriptValue(scene, name);
  // A value of any other kind, such as a string, falls back just like a missing one.
  return value && value->kind == EValueKind::Number ? value->number : fallback;
}

// A grid size: truncated, 1 ... 20, 15 when not a number.
int32_t gridSetting(HoScene* scene, const char* name) {
  const EValue* value = scriptValue(scene, name);
  if (!value || value->kind != EValueKind::Number) return 15;
  const float n = value->number;
  // The negated test also sends NaN to 1. Examples: 0.5 gives 1, 7.9 is truncated to 7, and 25
  // gives 20.
  if (!(n >= 1)) return 1;
  if (n >= 20) return 20;
  return static_cast<int32_t>(n);
}

// An element without a numeric index sorts as if its index were 0.
float indexOf(ESceneElement* element) {
  return element->index.kind == EValueKind::Number ? element->index.number : 0;
}

void sortByIndex(EArray<ESceneElement*, 0>& list) {
  // The sort is stable, so templates with equal indices keep their scene order, and face numbers
  // follow that order.
  std::stable_sort(list.data, list.data + list.count,
                   [](ESceneElement* a, ESceneElement* b) { return indexOf(a) < indexOf(b); });
}

void setParent(ESceneElement* element, ESceneElement* parent) {
  // The raw pointer and the script-visible value are kept in step; the number 0 stands for "no
  // parent".
  element->parent = parent;
  if (parent)
    element->parentValue.setPointer(EValueKind::Element, parent);
  else
    element->parentValue.setNumber(0);
}

void removeFromScene(ESceneElement* element) {
  HoScene* scene = element->scene;
  // An element that was never attached to a scene is left alone.
  if (!scene) return;
  scene->elements.removeValue(element);
  scene->updateList.removeValue(element);
}

void addToScene(HoScene* scene, ESceneElement* element) {
  scene->elements.add(element);
  scene->updateList.add(element);
  // It may bring a tracks-changed flag set while it was out of every list.
  scene->changedTracksPending = 1;
}

// The main scene of the content as a hidden-object scene, or null.
HoSceneHo* mainHoScene(HoScene* scene) {
  EContent* content = scene ? scene->content : nullptr;
  return content ? HoSceneHo::of(content->mainScene) : nullptr;
}

}  // namespace

// Deleting a tile from placed, pool or dying also takes it out of the scene's lists, so the scene
// keeps no pointer to freed memory.
HoMahjongTile::~HoMahjongTile() { removeFromScene(this); }

// Stacks the new layer on `below`: its level is one higher, and the layer below gets its upper
// link and its cells' above links pointing here.
HoMahjongLayer::HoMahjongLayer(HoMahjongBoard* owner, HoMahjongLayer* below) : lower(below), board(owner) {
  tiles.setGrowBy(16);
  level = below ? below->level + 1 : 0;
  if (below) below->upper = this;
  const int32_t cols = owner->cols, rows = owner->rows;
  // The vector is sized once, here. The left, right and above pointers into it stay valid only
  // because it never reallocates afterwards.
  cells.resize(static_cast<size_t>(cols) * static_cast<size_t>(rows));
  for (int32_t r = 0; r < rows; r++)
    for (int32_t c = 0; c < cols; c++) {
      HoMahjongCell& cell = cells[static_cast<size_t>(r * cols + c)];
      cell.col = c;
      cell.row = r;
      cell.left = c > 0 ? &cells[static_cast<size_t>(r * cols + c - 1)] : nullptr;
      cell.right = c + 1 < cols ? &cells[static_cast<size_t>(r * cols + c + 1)] : nullptr;
      if (below) below->cells[static_cast<size_t>(r * cols + c)].above = &cell;
    }

  HoScene* scene = owner->scene;
  ESceneElement* table = owner->table;
  layerElement = new ESceneElement();
  layerElement->attach(scene, "");
  // The base layer hangs from the table, at the table's pivot corner, scaled so the board fills
  // the table. For example, pivotX 0.5, baseWidth 800, xOffset 20 and scaleX 1.2 give x = -400 -
  // 24 = -424. Upper layers hang from the layer below, shifted by -xOffset and +yOffset, and
  // inherit its scale.
  if (!below) {
    setParent(layerElement, table);
    layerElement->x.setNumber(-(numberOf(table->transform.pivotX) * table->baseWidth) -
                              owner->xOffset * owner->scaleX);
    layerElement->y.setNumber(numberOf(table->transform.pivotY) * table->baseHeight + owner->yOffset * owner->scaleY);
    layerElement->sx.setNumber(owner->scaleX);
    layerElement->sy.setNumber(owner->scaleY);
  } else {
    setParent(layerElement, below->layerElement);
    layerElement->x.setNumber(-owner->xOffset);
    layerElement->y.setNumber(owner->yOffset);
    layerElement->sx.setNumber(1);
    layerElement->sy.setNumber(1);
  }
  layerElement->transform.pivotX.setNumber(0);
  layerElement->transform.pivotY.setNumber(0);
  layerElement->baseWidth = owner->boardW;
  layerElement->baseHeight = owner->boardH;
  // Level 0 gets the table's z minus 1 and level 2 gets z minus 3, so each layer's z is a whole
  // step from its neighbours.
  layerElement->z.setNumber(numberOf(table->z) - static_cast<float>(level) - 1);
  // The layer element is never drawn; it only carries the transform for its tiles.
  layerElement->visible = 0;
  addToScene(scene, layerElement);
  // A face is one column wide and two rows high, because each tile spans two cells. For example,
  // boardW 600 with 15 columns gives faceW 40.
  faceW = owner->boardW / static_cast<float>(cols);
  faceH = 2 * owner->boardH / static_cast<float>(rows);
}

HoMahjongLayer::~HoMahjongLayer() {
  // Tiles are only detached here, not deleted; the board's placed list still owns them.
  for (int i = 0; i < tiles.count; i++) {
    HoMahjongTile* tile = tiles.data[i];
    setParent(tile, nullptr);
    tile->layer = nullptr;
  }
  tiles.freeStorage();
  if (lower) lower->upper = nullptr;
  for (HoMahjongCell& cell : cells) cell.above = nullptr;
  // The lower layer's above pointers point into this layer's cells, so they are cleared before
  // this vector is freed.
  if (lower)
    for (HoMahjongCell& cell : lower->cells) cell.above = nullptr;
  removeFromScene(layerElement);
  delete layerElement;
}

HoMahjongBoard::HoMahjongBoard(HoScene* owner, HoRequiredElements* required) : scene(owner) {
  normalTemplates.setGrowBy(16);
  specialTemplates.setGrowBy(16);
  placed.setGrowBy(64);
  pool.setGrowBy(64);
  dying.setGrowBy(16);
  selection.setGrowBy(8);
  // With no scene the board stays invalid and has no templates.
  if (!owner) return;
  for (int i = 0; i < owner->elements.count; i++) {
    ESceneElement* element = owner->elements.data[i];
    const char* name = element->name;
    if (!name) continue;
    // Only the first 10 characters are compared, so every name starting with either prefix is
    // collected.
    if (std::strncmp(name, "mj_normal_", 10) == 0)
      normalTemplates.add(element);
    else if (std::strncmp(name, "mj_special", 10) == 0)
      specialTemplates.add(element);
  }
  sortByIndex(normalTemplates);
  sortByIndex(specialTemplates);
  // When `required` is given it supplies the table and reports it if it is missing; otherwise the
  // scene is searched by interned name.
  table = required ? required->find("table") : owner->findElement(HoApplication::intern("table"));
  if (required && normalTemplates.count == 0) required->reportMissing("mj_normal_...");
  if (required && specialTemplates.count == 0) required->reportMissing("mj_special...");
  xOffset = numberSetting(owner, "#e_x_offset", 20);
  yOffset = numberSetting(owner, "#e_y_offset", 10);
  xShadow = numberSetting(owner, "#e_x_shadow", 0);
  yShadow = numberSetting(owner, "#e_y_shadow", 0);
  cols = gridSetting(owner, "#e_cols_count");
  rows = gridSetting(owner, "#e_rows_count");
  valid = table && normalTemplates.count > 0 && specialTemplates.count > 0;
  if (valid && rows < 2) {
    // A tile covers two rows: a single row can hold none, and the layout would look for room for ever.
    logError("ERROR: mahjong board of one row can hold no tile (scene %s)", owner->fullName ? owner->fullName : "");
    valid = false;
  }
  if (valid && cols < 2 && rows < 4) {
    // One column of two or three rows holds one tile per layer: every tile lies on the one below, only the
    // top one is ever free, and no deal can pair the tiles of a new board.
    logError("ERROR: mahjong board of one column and %d rows stacks every tile on one place: no deal can pair "
             "them (scene %s)",
             rows, owner->fullName ? owner->fullName : "");
    valid = false;
  }
  // Any of these hooks may stay null; call only runs the ones that are defined.
  if (HoScriptContext* script = owner->scriptContext) {
    onSelect = script->getFunction("e_mj_on_select");
    onBadSelect = script->getFunction("e_mj_on_bad_select");
    onMatchNormal = script->getFunction("e_mj_on_match_normal");
    onMatchSpecial = script->getFunction("e_mj_on_match_special");
    onFinish = script->getFunction("e_mj_on_finish");
  }
  // Everything below needs a table and templates, including the base layer that generate and deal
  // depend on.
  if (!valid) return;
  ESceneElement* first = normalTemplates.data[0];
  // Every tile takes the size of the first normal template, scaled by that template's sx and sy.
  tileW = first->baseWidth * numberOf(first->sx);
  tileH = first->baseHeight * numberOf(first->sy);
  // The offsets and shadow are the part of a tile that overlaps the next cell. For example, tileW
  // 60 with xOffset 20 gives cellW 40, and tileH 80 with yOffset 10 gives cellH 35, half the
  // remaining 70.
  cellW = tileW - xOffset - xShadow;
  cellH = (tileH - yOffset - yShadow) / 2;
  if (!(cellW > 0 && cellH > 0)) {
    // Offsets as large as the face leave cells of no size: nothing could be placed or clicked.
    logError("ERROR: mahjong tile face %s is no larger than its offsets (scene %s)", first->name,
               owner->fullName ? owner->fullName : "");
    valid = false;
    return;
  }
  boardW = static_cast<float>(cols) * cellW;
  boardH = static_cast<float>(rows) * cellH;
  // Stretches the board to the table. For example, a table 900 wide over a board of 15 × 40 = 600
  // gives scaleX 1.5.
  scaleX = boardW != 0 ? table->baseWidth / boardW : 1;
  scaleY = boardH != 0 ? table->baseHeight / boardH : 1;
  base = new HoMahjongLayer(this, nullptr);
  // The optional "selection" mark hangs from the table and is sized to one tile, two cells high.
  // Its position is then offset by its pivot.
  if (ESceneElement* mark = owner->findElement(HoApplication::intern("selection"))) {
    setParent(mark, table);
    mark->baseWidth = cellW;
    mark->baseHeight = 2 * cellH;
    mark->sx.setNumber(1);
    mark->sy.setNumber(1);
    mark->x.setNumber(numberOf(mark->transform.pivotX) * cellW);
    mark->y.setNumber(-(numberOf(mark->transform.pivotY) * 2 * cellH));
    // The mark and every element whose parent chain leads to it (bounded against parent cycles).
    selection.add(mark);
    for (int i = 0; i < owner->elements.count; i++) {
      ESceneElement* element = owner->elements.data[i];
      int steps = 0;
      for (ESceneElement* up = element->parent; up && steps < owner->elements.count; up = up->parent, steps++)
        if (up == mark) {
          if (element != mark) selection.add(element);
          break;
        }
    }
  }
}

HoMahjongBoard::~HoMahjongBoard() {
  // The layers first: they let go of their tiles, which are still there.
  while (base) {
    HoMahjongLayer* top = topLayer();
    // Deleting the top layer clears its lower layer's upper link, so topLayer walks one step
    // shorter on each pass. Clearing base when it is reached ends the loop.
    if (top == base) base = nullptr;
    delete top;
  }
  for (int i = 0; i < placed.count; i++) delete placed.data[i];
  for (int i = 0; i < pool.count; i++) delete pool.data[i];
  for (int i = 0; i < dying.count; i++) delete dying.data[i];
  placed.freeStorage();
  pool.freeStorage();
  dying.freeStorage();
  normalTemplates.freeStorage();
  specialTemplates.freeStorage();
  // The mark may hang from a tile that is about to be deleted, so its parent link is cleared
  // first.
  if (selection.count > 0) setParent(selection.data[0], nullptr);
  selection.freeStorage();
  delete explosionSettings;
}

HoMahjongLayer* HoMahjongBoard::topLayer() const {
  HoMahjongLayer* layer = base;
  while (layer && layer->upper) layer = layer->upper;
  return layer;
}

int HoMahjongBoard::layerCount() const {
  int n = 0;
  for (HoMahjongLayer* layer = base; layer; layer = layer->upper) n++;
  return n;
}

HoMahjongLayer* HoMahjongBoard::addLayer() { return new HoMahjongLayer(this, topLayer()); }

// Subtracts a fraction from the layer's z that grows column by column. For example, with 15 × 15
// cells, col 2 and row 3 give (2·15+3)/225 ≈ 0.147, so a layer at z -5 puts the tile at -5.147.
// Every tile stays within one step of its layer's z, so tiles of different layers never
// interleave.
float HoMahjongBoard::cellDepth(const HoMahjongTile* tile) const {
  const HoMahjongLayer* layer = tile->layer;
  const HoMahjongCell* top = tile->top;
  if (!layer || !top) return 0;
  return numberOf(layer->layerElement->z) -
         static_cast<float>(top->col * rows + top->row) / static_cast<float>(cols * rows);
}

void HoMahjongBoard::putTile(HoMahjongLayer* layer, HoMahjongCell* top, HoMahjongCell* bottom) {
  // Takes the last pool tile; callers check that the pool is not empty.
  HoMahjongTile* tile = pool.data[pool.count - 1];
  pool.count--;
  placed.add(tile);
  layer->tiles.add(tile);
  tile->attach(scene, "");
  tile->visible = 1;
  setParent(tile, layer->layerElement);
  tile->baseWidth = tileW;
  tile->baseHeight = tileH;
  tile->sx.setNumber(1);
  tile->sy.setNumber(1);
  tile->transform.pivotX.setNumber(0);
  tile->transform.pivotY.setNumber(0);
  tile->layer = layer;
  tile->top = top;
  tile->bottom = bottom;
  // Both cells point at the tile, which is how the free tests and place see that they are taken.
  top->tile = bottom->tile = tile;
  tile->z.setNumber(cellDepth(tile));
  addToScene(scene, tile);
}

// Pairs the cell with the empty cell below it, or else the empty cell above it. Then, while the
// lower layer is empty under the pair's top cell, the whole attempt repeats one layer down, so no
// tile rests over empty space. For example, at index 50 of layer 2, an empty index 50 on layer 1
// means the tile is tried at 50 on layer 1.
bool HoMahjongBoard::place(HoMahjongLayer* layer, int index) {
  while (layer) {
    if (pool.count == 0 || index < 0 || index >= cols * rows) return false;
    HoMahjongCell* cell = layer->cell(index);
    if (cell->tile) return false;
    HoMahjongCell* top = nullptr;
    HoMahjongCell* bottom = nullptr;
    // row + 1 < rows keeps index + cols inside the grid.
    if (cell->row + 1 < rows && !layer->cell(index + cols)->tile) {
      top = cell;
      bottom = layer->cell(index + cols);
    } else if (cell->row > 0 && !layer->cell(index - cols)->tile) {
      top = layer->cell(index - cols);
      bottom = cell;
    } else {
      return false;
    }
    const int topIndex = top->row * cols + top->col;
    // Support is judged by the cell under the top cell only.
    if (!layer->lower || layer->lower->cell(topIndex)->tile) {
      putTile(layer, top, bottom);
      return true;
    }
    layer = layer->lower;
    index = topIndex;
  }
  return false;
}

// Example with 15 × 15 cells: (3, 4) also tries (11, 10), (11, 4) and (3, 10). On the centre row
// or column a mirror can be the cell just filled, and that place simply fails; the mirrors'
// results are ignored.
bool HoMahjongBoard::placeWithMirrors(HoMahjongLayer* layer, int col, int row) {
  if (!place(layer, row * cols + col)) return false;
  const int mirrorCol = cols - 1 - col, mirrorRow = rows - 1 - row;
  place(layer, mirrorRow * cols + mirrorCol);
  place(layer, row * cols + mirrorCol);
  place(layer, mirrorRow * cols + col);
  return true;
}

void HoMahjongBoard::removeFromBoard(HoMahjongTile* tile) {
  // A cell is cleared only while it still points at this tile. The layer link is kept;
  // returnToPool clears it.
  if (tile->top && tile->top->tile == tile) tile->top->tile = nullptr;
  if (tile->bottom && tile->bottom->tile == tile) tile->bottom->tile = nullptr;
  tile->top = tile->bottom = nullptr;
  if (tile->layer) tile->layer->tiles.removeValue(tile);
  placed.removeValue(tile);
}

void HoMahjongBoard::returnToPool(HoMahjongTile* tile) {
  removeFromBoard(tile);
  tile->layer = nullptr;
  setParent(tile, nullptr);
  removeFromScene(tile);
  pool.add(tile);
}

void HoMahjongBoard::generate(int count, int maxLayers, int minimum) {
  if (!valid) return;
  // A count of 0 lays out again as many tiles as are now placed.
  int n = count == 0 ? placed.count : count;
  if (n <= 0) return;
  if (n > kMaxTiles) {
    logError("ERROR: mahjong board of %d tiles asked for; %d made (scene %s)", n, kMaxTiles,
               scene->fullName ? scene->fullName : "");
    n = kMaxTiles;
  }
  // Rounds up to an even number, for example 7 becomes 8. minimum then raises it, for example 4
  // with a minimum of 10 gives 10.
  n += n & 1;
  const int total = std::max(n, minimum);

  // Shrinks pool plus placed down to total by deleting pool tiles, taking placed tiles back first
  // when the pool runs dry.
  while (pool.count + placed.count > total) {
    if (pool.count == 0) returnToPool(placed.data[placed.count - 1]);
    delete pool.data[pool.count - 1];
    pool.count--;
  }
  while (placed.count > 0) returnToPool(placed.data[0]);
  while (pool.count < total) pool.add(new HoMahjongTile());

  // A stacking offset for the whole layout: dx is -1 to 1 and dy is -2 to 2.
  const int dx = runtimeRand() % 3 - 1;
  const int dy = runtimeRand() % 5 - 2;
  // One flag for each cell of the 3 × 3 neighbourhood, each set with chance 2/5 (remainders 3 and
  // 4 of 5). The draw repeats until at least two are set.
  bool flags[9];
  for (;;) {
    int set = 0;
    for (bool& flag : flags) {
      flag = runtimeRand() % 5 > 2;
      set += flag ? 1 : 0;
    }
    if (set >= 2) break;
  }

  // Makes sure there are at least three layers before the centre is seeded.
  if (!base->upper) {
    addLayer();
    addLayer();
  }

  // For example, 15 rows and 15 columns give 7·15 + 7 = 112.
  const int centre = (rows / 2) * cols + cols / 2;
  place(base, centre);
  place(base->upper, centre);

  // Up to total / 10 seed groups: a total of 40 gives 0 to 4. With 15 rows their rows fall between
  // 7 - 4 = 3 and 7.
  const int seeds = (runtimeRand() % (total + 1)) / 10;
  for (int s = 0; s < seeds; s++) {
    const int r = rows / 2 - (runtimeRand() % rows) / 3;
    const int c = cols / 2 - (runtimeRand() % cols) / 3;
    placeWithMirrors(base, c, r);
  }

  // Each pass visits the tiles placed before it started. For each one it tries the flagged
  // neighbours with mirrors on the tile's layer, adds a layer while below maxLayers, and stacks on
  // the layer above at (dx, dy).
  while (pool.count > 0) {
    const int atStart = placed.count;
    for (int t = 0; t < atStart && pool.count > 0; t++) {
      HoMahjongTile* tile = placed.data[t];
      HoMahjongLayer* layer = tile->layer;
      const int c = tile->top->col, r = tile->top->row;
      for (int k = 0; k < 9; k++) {
        if (k == 4 || !flags[k]) continue;
        const int nc = c + k % 3 - 1, nr = r + k / 3 - 1;
        if (nc < 0 || nc >= cols || nr < 0 || nr >= rows) continue;
        placeWithMirrors(layer, nc, nr);
      }
      // For example, maxLayers 3 allows levels 0 to 2.
      if (!layer->upper && layer->level < maxLayers - 1) addLayer();
      if (layer->upper) placeWithMirrors(layer->upper, c + dx, r + dy);
    }
    // A pass that placed nothing tries random cells in the upper-left quarter of the top layer,
    // whose mirrors cover the rest. For example, 15 columns give c from 0 to 7. Every 100 failures
    // a layer is added, and after 100 × kMaxExtraLayers failures the board is refused.
    if (placed.count == atStart && pool.count > 0) {
      for (int failed = 0;;) {
        const int r = (runtimeRand() % rows) / 2;
        const int c = (runtimeRand() % cols) / 2;
        if (placeWithMirrors(topLayer(), c, r)) break;
        if (++failed % 100 == 0) addLayer();
        if (failed == 100 * kMaxExtraLayers) {
          refuse("no room found for its tiles");
          return;
        }
      }
    }
  }

  // Empty layers left on top are deleted; the base is always kept.
  while (base->upper) {
    HoMahjongLayer* top = topLayer();
    if (top->tiles.count > 0) break;
    delete top;
  }
  shadeFloors();
  selected = nullptr;
}

// Sorts each layer's tiles by z, which is the order handleClick tests them in. It then shades
// lower layers darker.
void HoMahjongBoard::shadeFloors() {
  const EValue* shadow = scriptValue(scene, "mj_floor_shadow");
  float d = 0.3f;
  if (shadow && shadow->kind == EValueKind::Number) d = std::clamp(shadow->number, 0.0f, 1.0f);
  const float t = static_cast<float>(topLayer()->level);
  for (HoMahjongLayer* layer = base; layer; layer = layer->upper) {
    EArray<HoMahjongTile*, 0>& tiles = layer->tiles;
    std::stable_sort(tiles.data, tiles.data + tiles.count,
                     [](HoMahjongTile* a, HoMahjongTile* b) { return numberOf(a->z) < numberOf(b->z); });
    if (d <= 0) continue;
    // For example, d 0.3 with a top level of 2 gives 1·0.3/3 + 0.7 = 0.8 on level 0 and 1.0 on
    // level 2, so the top layer is drawn at full brightness.
    const float shade = static_cast<float>(layer->level + 1) * d / (t + 1) + 1 - d;
    for (int i = 0; i < tiles.count; i++) {
      tiles.data[i]->r.setNumber(shade);
      tiles.data[i]->g.setNumber(shade);
      tiles.data[i]->b.setNumber(shade);
      tiles.data[i]->highlight = 0;
    }
  }
}

// A tile is free when nothing lies on either of its cells and at least one side is open. A side is
// open when it has no column or both of its side cells are empty. While dealing, tiles already
// dealt count as removed.
bool HoMahjongBoard::freeTest(const HoMahjongTile* tile, bool dealing) const {
  auto holds = [dealing](const HoMahjongCell* cell) {
    return cell && cell->tile && !(dealing && cell->tile->dealt);
  };
  const HoMahjongCell* top = tile->top;
  const HoMahjongCell* bottom = tile->bottom;
  if (!top || !bottom) return false;
  if (holds(top->above) || holds(bottom->above)) return false;
  // Both cells share a column, so a missing left neighbour of top means column 0 for bottom too.
  if (!top->left || (!holds(top->left) && !holds(bottom->left))) return true;
  if (!top->right || (!holds(top->right) && !holds(bottom->right))) return true;
  return false;
}

// Unfinished items of the main hidden-object scene take precedence, then the argument, then half
// the tiles already special. The fallback is half the tiles below 25 and 12 otherwise: 20 tiles
// give 10, 40 give 12.
int HoMahjongBoard::specialPairCount(int specialPairs) const {
  const int fallback = placed.count < 25 ? placed.count / 2 : 12;
  if (HoSceneHo* ho = mainHoScene(scene)) {
    const int unfinished = ho->countUnfinishedItems();
    return unfinished != 0 ? unfinished : fallback;
  }
  if (specialPairs != 0) return specialPairs;
  int specials = 0;
  for (int i = 0; i < placed.count; i++) specials += placed.data[i]->special ? 1 : 0;
  return specials / 2 != 0 ? specials / 2 : fallback;
}

void HoMahjongBoard::setFace(HoMahjongTile* tile, bool special, int face) {
  tile->special = special;
  tile->face = face;
  tile->dealt = true;
  // face must be a valid index into the chosen template family; the tile only borrows the
  // template's renderable.
  ESceneElement* source = (special ? specialTemplates : normalTemplates).data[face];
  tile->renderable = source->renderable;
}

void HoMahjongBoard::refuse(const char* why) {
  logError("ERROR: mahjong board of scene %s: %s; the board is left empty", scene && scene->fullName ? scene->fullName : "",
           why);
  while (placed.count > 0) returnToPool(placed.data[placed.count - 1]);
  clearSelection();
  if (selection.count > 0) {
    setParent(selection.data[0], nullptr);
    selection.data[0]->visible = 0;
  }
  reshuffling = false;
  valid = false;
}

void HoMahjongBoard::deal(int attempts, int specialPairs) {
  if (!valid) return;
  int p = 0;
  bool counted = false;
  for (int layouts = 0;;) {
    // A negative attempts value, or one that has run down, asks for a fresh layout; layouts counts
    // how many this deal has made.
    if (attempts < 0) {
      if (++layouts > kMaxLayouts) {
        char why[64];
        std::snprintf(why, sizeof why, "no deal paired its tiles in %d new layouts", kMaxLayouts);
        refuse(why);
        return;
      }
      // The same tiles anew: their number stays, even below the 10 of a new board.
      generate(placed.count, topLayer()->level + 2, 2);
      if (!valid) return;
      attempts = 5;
    }
    if (placed.count == 0) return;
    // Counted once: a failed attempt has already dealt the special tiles as normal ones.
    if (!counted) {
      p = specialPairCount(specialPairs);
      counted = true;
    }
    // An odd count loses the last tile of the topmost non-empty layer. With dyingTicks 0, the next
    // update deletes it.
    if (placed.count % 2 != 0) {
      HoMahjongLayer* layer = topLayer();
      while (layer->tiles.count == 0 && layer->lower) layer = layer->lower;
      HoMahjongTile* last = layer->tiles.data[layer->tiles.count - 1];
      removeFromBoard(last);
      last->dyingTicks = 0;
      dying.add(last);
    }
    freeList.clear();
    blockedList.clear();
    pairs.clear();
    for (int i = 0; i < placed.count; i++) placed.data[i]->dealt = false;
    // When a special pair is due, placed[0] and placed[1] are kept out of the simulation for it.
    // Their dealt flag stays false, so they still count as present in the free tests.
    for (int i = (p >= 1 ? 2 : 0); i < placed.count; i++) {
      HoMahjongTile* tile = placed.data[i];
      (isTileFree(tile) ? freeList : blockedList).push_back(tile);
    }
    // Swap-removes a random entry in constant time; callers take from freeList only while it holds
    // at least two.
    auto takeRandom = [this]() {
      const size_t at = static_cast<size_t>(runtimeRand()) % freeList.size();
      HoMahjongTile* tile = freeList[at];
      freeList[at] = freeList.back();
      freeList.pop_back();
      return tile;
    };
    // Simulated removal: two free tiles share a random normal face and become dealt, counting as
    // gone. Blocked tiles that this frees join freeList. A deal succeeds when both lists empty
    // together.
    while (freeList.size() >= 2) {
      HoMahjongTile* a = takeRandom();
      HoMahjongTile* b = takeRandom();
      pairs.emplace_back(a, b);
      const int f = runtimeRand() % normalTemplates.count;
      setFace(a, false, f);
      setFace(b, false, f);
      for (size_t i = 0; i < blockedList.size();) {
        if (isTileFree(blockedList[i])) {
          freeList.push_back(blockedList[i]);
          blockedList.erase(blockedList.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          i++;
        }
      }
    }
    // A lone free tile or any blocked tile left over means the attempt failed.
    if (!freeList.empty() || !blockedList.empty()) {
      attempts--;
      continue;
    }
    break;
  }
  if (p >= 1 && placed.count >= 2) {
    // The two tiles set aside get special face 0.
    setFace(placed.data[0], true, 0);
    setFace(placed.data[1], true, 0);
    p--;
  }
  // Only pairs that are still normal can become special: the count stops when none is left.
  int normalPairs = static_cast<int>(pairs.size());
  // Picks pairs at random, skipping those already special; normalPairs makes the loop stop once no
  // normal pair is left.
  while (p > 0 && normalPairs > 0) {
    auto& pair = pairs[static_cast<size_t>(runtimeRand()) % pairs.size()];
    if (pair.first->special) continue;
    // With a single special face there is no second one to deal: face 0.
    const int face = specialTemplates.count > 1 ? 1 + runtimeRand() % (specialTemplates.count - 1) : 0;
    setFace(pair.first, true, face);
    setFace(pair.second, true, face);
    normalPairs--;
    p--;
  }
}

void HoMahjongBoard::placeTiles() {
  for (int i = 0; i < placed.count; i++) {
    HoMahjongTile* tile = placed.data[i];
    if (!tile->top) continue;
    // For example, col 3 with cellW 40 gives x 120; rows go up the screen's negative y, row 2 with
    // cellH 35 gives y -70.
    tile->x.setNumber(static_cast<float>(tile->top->col) * cellW);
    tile->y.setNumber(-static_cast<float>(tile->top->row) * cellH);
    tile->z.setNumber(cellDepth(tile));
  }
}
