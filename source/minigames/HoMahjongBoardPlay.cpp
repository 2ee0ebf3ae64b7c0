// The board in play: the tick's step, clicks and selection, matches and their explosions, reshuffles of a
// stuck board, the final slide, and the board state written for the main scene.
#include <cmath>

#include "SceneObjects/HoEffectKinds.h"
#include "SceneObjects/HoScene.h"
#include "core/EContent.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "game/HoSceneHo.h"
#include "minigames/HoMahjongBoard.h"
#include "platform/KInput.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

// Update looks this key up in the application's key table; holding it down starts a reshuffle.
constexpr uint32_t kVirtualKeyEnd = 0x23;
// Ticks a matched tile waits in the dying list before it is deleted, leaving time for its
// explosion.
constexpr int kDyingTicks = 100;
constexpr float kMoveSeconds = 0.3f;
constexpr float kExplodeSeconds = 0.98f;

// The pulse of a selected tile without a selection element: one phase for every board of the run.
float g_selectionPhase = 0;

// The explosion settings of the first board of the run, reused by later boards.
struct ExplosionSettings {
  bool initialized = false;
  float offsetX = 0, offsetY = 0;
} g_explosion;

HoSceneHo* mainHoScene(HoScene* scene) {
  EContent* content = scene ? scene->content : nullptr;
  return content ? HoSceneHo::of(content->mainScene) : nullptr;
}

// A click of this tick that no element, drop target or other pointer target took.
bool unclaimedClick(const EContent* content) {
  if (!content || !content->pointer.clicked) return false;
  if (content->pointer.clickedElement || content->pointer.dropTargets.count > 0 || content->pointer.useAttempt)
    return false;
  const ESceneElement* const clicked[] = {content->pointer.lookClicked,       content->pointer.pickClicked,
                                          content->pointer.itemClicked,       content->pointer.useClicked,
                                          content->pointer.gotoClicked,       content->pointer.slideClicked,
                                          content->pointer.furtherClicked[0], content->pointer.furtherClicked[1]};
  for (const ESceneElement* element : clicked)
    if (element) return false;
  return true;
}

// The explosion's end only hides the tile; the dying countdown deletes it.
void finishExplosion(HoEffect* effect) {
  if (effect->element) effect->element->visible = 0;
}

void finishMove(HoEffect* effect) {
  auto* tile = static_cast<HoMahjongTile*>(effect->element);
  // The tile reaches its board through its layer, which is why removeMatched keeps a layer on
  // dying tiles. The count never goes below 0.
  if (tile && tile->layer && tile->layer->board && tile->layer->board->pendingMoves > 0)
    tile->layer->board->pendingMoves--;
}

// The effect joins the element's list, superseding one of its kind.
void attachEffect(ESceneElement* element, HoEffect* effect) {
  // Every effect already on the element is offered to the new effect's supersede before it joins
  // the list.
  for (int i = 0; i < element->effects.count; i++) effect->supersede(element->effects.data[i]);
  element->effects.add(effect);
}

}  // namespace

void HoMahjongBoard::resetExplosionSettings() { g_explosion = ExplosionSettings(); }

bool HoMahjongBoard::defined(const HoScriptFunction* function) {
  // Only a function with a body, either a defining command or a native one, counts; call runs no
  // other.
  return function && (function->definingCommand || function->nativeBody);
}

void HoMahjongBoard::call(HoScriptFunction* function) {
  if (defined(function)) function->call(true, nullptr);
}

// Collects the playable tiles. Then, starting from the last one, it looks for an earlier tile with
// the same face and special flag. For example, free tiles with faces 3, 5 and 3 yield the third
// and the first.
bool HoMahjongBoard::findFreePair(HoMahjongTile** first, HoMahjongTile** second) const {
  // A board has few tiles: a fixed buffer keeps the tick free of allocation.
  HoMahjongTile* freeTiles[kMaxTiles];
  int count = 0;
  for (int i = 0; i < placed.count; i++)
    if (isTilePlayable(placed.data[i])) freeTiles[count++] = placed.data[i];
  while (count >= 2) {
    HoMahjongTile* taken = freeTiles[--count];
    for (int i = 0; i < count; i++) {
      HoMahjongTile* other = freeTiles[i];
      if (other->face == taken->face && other->special == taken->special) {
        if (first) *first = taken;
        if (second) *second = other;
        return true;
      }
    }
  }
  return false;
}

void HoMahjongBoard::update() {
  if (!valid) return;
  ESceneElement* selectionElement = selection.count > 0 ? selection.data[0] : nullptr;
  // With nothing selected, the mark is detached from the last tile and hidden.
  if (selectionElement && !selected) {
    selectionElement->parent = nullptr;
    selectionElement->parentValue.setNumber(0);
    selectionElement->visible = 0;
  }
  for (int i = 0; i < dying.count;) {
    HoMahjongTile* tile = dying.data[i];
    // Counts down each dying tile and deletes it once the count passes below 0.
    if (--tile->dyingTicks < 0) {
      dying.removeAt(i);
      delete tile;
    } else {
      i++;
    }
  }
  // What the move effects' completions left to do.
  if (pendingMoves == 0 && afterMoves != AfterMoves::None) {
    const AfterMoves then = afterMoves;
    afterMoves = AfterMoves::None;
    if (then == AfterMoves::Redeal) {
      // A reshuffle keeps the number of tiles, even below the 10 of a new board.
      generate(placed.count, 3, 2);
      deal(5, 0);
      moveTilesToCells();
    } else {
      reshuffling = false;
    }
  }
  // A board with tiles, no pending removals, no free pair and no reshuffle under way is stuck.
  if (placed.count > 0 && dying.count == 0 && !findFreePair(nullptr, nullptr) && !reshuffling) {
    // Two tiles that cannot be taken together, for instance one lying on the other, get the second
    // moved sideways. For example, col 14 of 15 cannot step 2, so step -2 gives col 12.
    if (placed.count == 2) {
      HoMahjongTile* tile = placed.data[1];
      HoMahjongLayer* layer = tile->layer;
      const int col = tile->top->col, topRow = tile->top->row;
      // Two cells to the right; where the grid has no such column, two to the left, else one to the right
      // or the left; a single column leaves only the reshuffle.
      int target = -1;
      for (const int step : {2, -2, 1, -1})
        if (col + step >= 0 && col + step < cols) {
          target = col + step;
          break;
        }
      if (target >= 0) {
        tile->top->tile = nullptr;
        tile->bottom->tile = nullptr;
        tile->top = layer->cell(topRow * cols + target);
        tile->bottom = layer->cell((topRow + 1) * cols + target);
        // reshuffling stays set until the slide's EndReshuffle runs, so this check does not fire
        // again meanwhile.
        reshuffling = true;
        moveTilesToCells();
      } else {
        startReshuffle();
      }
    } else {
      startReshuffle();
    }
  }
  if (!reshuffling && scene && scene->content && scene->content->application) {
    HoApplication* application = scene->content->application;
    const uint32_t key = keyIndexOfVirtualKey(kVirtualKeyEnd);
    // Key slots outside the application's table are ignored.
    if (application->active && key < HoApplication::KEY_COUNT && application->keysDown[key]) startReshuffle();
  }
  if (active) handleClick();
  // An empty board refills while the main scene has unfinished items, 6 tiles each: 3 items give
  // 18 tiles.
  if (placed.count == 0 && dying.count == 0) {
    if (HoSceneHo* ho = mainHoScene(scene)) {
      const int unfinished = ho->countUnfinishedItems();
      if (unfinished > 0) {
        generate(6 * unfinished, 3);
        deal(5, 0);
        placeTiles();
      }
    }
  }
  if (selected && !selectionElement) {
    g_selectionPhase += 0.03f;
    // Without a mark, the selected tile pulses between 0 and 0.4.
    selected->highlight = std::fabs(std::sin(g_selectionPhase)) * 0.4f;
  }
}

void HoMahjongBoard::handleClick() {
  EContent* content = scene ? scene->content : nullptr;
  if (!unclaimedClick(content)) return;
  // Searches from the top layer down and takes the first tile whose hit point falls on its face.
  // Clicks on the offset or shadow strip pass through to the layers below, and a click on no tile
  // clears the selection.
  for (HoMahjongLayer* layer = topLayer(); layer; layer = layer->lower) {
    for (int i = 0; i < layer->tiles.count; i++) {
      HoMahjongTile* tile = layer->tiles.data[i];
      KVector2 local;
      if (!tile->hitTest(content->pointer.x, content->pointer.y, &local)) continue;
      if (local.x < 0 || local.y < 0 || local.x > layer->faceW || local.y > layer->faceH) continue;
      selectTile(tile, isTilePlayable(tile));
      return;
    }
  }
  if (selected) {
    selected->highlight = 0;
    clearSelection();
  }
}

void HoMahjongBoard::clearSelection() { selected = nullptr; }

void HoMahjongBoard::makeSelected(HoMahjongTile* tile) {
  selected = tile;
  if (selection.count > 0) {
    for (int i = 0; i < selection.count; i++) {
      ESceneElement* element = selection.data[i];
      element->visible = 1;
      element->currentTime = 0;
      element->active.setNumber(1);
    }
    ESceneElement* selectionElement = selection.data[0];
    // The mark goes just in front of the tile's depth and hangs from the tile so it follows the
    // tile.
    selectionElement->z.setNumber(tile->getDepth() - 0.01f);
    selectionElement->parent = tile;
    selectionElement->parentValue.setPointer(EValueKind::Element, tile);
  } else {
    tile->highlight = 0.4f;
  }
  call(onSelect);
}

void HoMahjongBoard::removeMatched(HoMahjongTile* tile) {
  removeFromBoard(tile);
  // Keeps a layer on the dying tile so that code reaching the board through tile->layer, such as
  // finishMove, still finds it.
  tile->layer = base;
  tile->dyingTicks = kDyingTicks;
  dying.add(tile);
  explode(tile);
}

void HoMahjongBoard::selectTile(HoMahjongTile* tile, bool free) {
  // A blocked click darkens every blocked tile and drops the selection. The next free click clears
  // the darkening.
  if (!free) {
    for (int i = 0; i < placed.count; i++)
      if (!isTilePlayable(placed.data[i])) placed.data[i]->highlight = -0.7f;
    if (selected) {
      selected->highlight = 0;
      clearSelection();
    }
    call(onBadSelect);
    return;
  }
  for (int i = 0; i < placed.count; i++)
    if (!isTilePlayable(placed.data[i])) placed.data[i]->highlight = 0;
  if (!selected) {
    makeSelected(tile);
    return;
  }
  HoMahjongTile* previous = selected;
  previous->highlight = 0;
  // Clicking the selected tile again deselects it; a tile of another face becomes the new
  // selection instead.
  if (previous == tile) {
    clearSelection();
    return;
  }
  if (previous->face != tile->face || previous->special != tile->special) {
    makeSelected(tile);
    return;
  }
  const bool special = tile->special;
  removeMatched(previous);
  removeMatched(tile);
  // The state is saved only while tiles remain.
  if (placed.count > 0) saveState();
  if (special) {
    if (HoSceneHo* ho = mainHoScene(scene)) ho->pickNextItem();
    // A special match advances the main scene's item and prefers onMatchSpecial, falling back to
    // onMatchNormal.
    call(defined(onMatchSpecial) ? onMatchSpecial : onMatchNormal);
  } else {
    call(onMatchNormal);
  }
  if (placed.count == 0) call(onFinish);
  clearSelection();
}

void HoMahjongBoard::explode(HoMahjongTile* tile) {
  // Each board builds its settings once; the offsets come from the first board of the run. For
  // example, a table 900 wide with 15 columns gives offsetX 30.
  if (!explosionSettings && scene && scene->scriptContext) {
    if (!g_explosion.initialized) {
      g_explosion.initialized = true;
      g_explosion.offsetX = table->baseWidth / static_cast<float>(cols) * 0.5f;
      g_explosion.offsetY = table->baseHeight / static_cast<float>(rows) * 0.5f;
    }
    explosionSettings = new HoScriptFunction();
    explosionSettings->init(scene->scriptContext, HoApplication::intern("mahjong_explosion"));
    const struct {
      const char* name;
      float value;
    } numbers[] = {{"offset_explode_x", g_explosion.offsetX},
                   {"offset_explode_y", g_explosion.offsetY},
                   {"parts", 10},
                   {"min_speed", 0.1f},
                   {"max_speed", 0.5f},
                   {"air_friction_min", 0.98f},
                   {"air_friction_max", 0.95f}};
    // Each number is written into the property of that name on the settings function.
    for (const auto& number : numbers)
      if (EValue* cell = explosionSettings->getPropertyAddress(HoApplication::intern(number.name), true))
        cell->setNumber(number.value);
  }
  EValue settings, seconds;
  if (explosionSettings) settings.setPointer(EValueKind::Function, explosionSettings);
  seconds.setNumber(kExplodeSeconds);
  HoEffectExplode* effect = HoEffectExplode::create(tile, &settings, &seconds);
  if (!effect) {
    tile->visible = 0;  // nothing to break apart: gone at once
    return;
  }
  effect->script = scene ? scene->scriptContext : nullptr;
  effect->completion.kind = HoEffectCallback::Plain;
  effect->completion.plain = finishExplosion;
  attachEffect(tile, effect);
}

void HoMahjongBoard::startMove(HoMahjongTile* tile, float x, float y, AfterMoves then) {
  KVector2 target;
  target.x = x;
  target.y = y;
  // kMoveSeconds sets the length of the move to the target.
  auto* effect = new HoEffectMove(tile, target, 0, kMoveSeconds);
  effect->script = scene ? scene->scriptContext : nullptr;
  effect->completion.kind = HoEffectCallback::Plain;
  effect->completion.plain = finishMove;
  attachEffect(tile, effect);
  // pendingMoves counts the moves still running, and afterMoves is what update does once they have
  // all finished.
  pendingMoves++;
  afterMoves = then;
}

void HoMahjongBoard::startReshuffle() {
  reshuffling = true;
  if (selected) {
    selected->highlight = 0;
    clearSelection();
  }
  // Restarts the count; every tile then slides to the board's centre, and update redeals when the
  // count drops to 0.
  pendingMoves = 0;
  afterMoves = AfterMoves::Redeal;
  for (int i = 0; i < placed.count; i++)
    startMove(placed.data[i], boardW * 0.5f, -boardH * 0.5f, AfterMoves::Redeal);
}

void HoMahjongBoard::moveTilesToCells() {
  pendingMoves = 0;
  // Every tile slides from where it is to its cells; its depth is set at the start.
  afterMoves = AfterMoves::EndReshuffle;
  for (int i = 0; i < placed.count; i++) {
    HoMahjongTile* tile = placed.data[i];
    if (!tile->top) continue;
    tile->z.setNumber(cellDepth(tile));
    startMove(tile, static_cast<float>(tile->top->col) * cellW, -static_cast<float>(tile->top->row) * cellH,
              AfterMoves::EndReshuffle);
  }
}

void HoMahjongBoard::saveState() {
  EContent* content = scene ? scene->content : nullptr;
  HoScene* main = content ? content->mainScene : nullptr;
  HoScriptContext* script = main ? main->scriptContext : nullptr;
  if (!script) return;
  HoScriptVariable* variable = script->getVariable("#e_mahjong_private_saved");
  if (!variable || !variable->value) return;
  EValue* value = variable->value;
  EValueArray* array = value->getArray();
  if (!array) {
    array = script->newArray();
    value->setPointer(EValueKind::Array, array);
  }
  // The array is count, cols, rows, then four numbers per tile: level, top-cell index, face and
  // special. For example, 2 tiles need 11 slots.
  const int length = 3 + 4 * placed.count;
  // Grows the array to the required length, sets count to it, and fills any empty slot, so every
  // index written below exists.
  while (array->count < length) {
    EValue* cell = script->allocateCells(1);
    cell->setNumber(0);
    array->add(cell);
  }
  array->count = length;
  for (int i = 0; i < length; i++)
    if (!array->data[i]) array->data[i] = script->allocateCells(1);
  auto set = [array](int i, float number) { array->data[i]->setNumber(number); };
  set(0, static_cast<float>(placed.count));
  set(1, static_cast<float>(cols));
  set(2, static_cast<float>(rows));
  for (int i = 0; i < placed.count; i++) {
    const HoMahjongTile* tile = placed.data[i];
    set(3 + 4 * i, static_cast<float>(tile->layer ? tile->layer->level : 0));
    set(4 + 4 * i, tile->top ? static_cast<float>(tile->top->row * cols + tile->top->col) : 0);
    set(5 + 4 * i, static_cast<float>(tile->face));
    set(6 + 4 * i, tile->special ? 1 : 0);
  }
}
