// The rules of the first-generation match-3 board: selection and swaps, the pattern search and removal,
// destruction with special figures, falling and dropping, the figure pool, hints and the reshuffle, and the
// cell pass that steps every figure's effects.
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "host/system/HostRandom.h"
#include "minigames/match3/Match3Numbers.h"
#include "minigames/match3gen1/HoScenesMatch3.h"
#include "minigames/match3gen1/HoScenesMatch3Effects.h"

using NSMatch3::truncToInt;

namespace {

// The tutorial's fixed drops: positions in the drop lottery.
constexpr int kTutorialSequence[9] = {120, 5, 230, 501, 501, 1, 340, 120, 5};

// Adapters that give scene methods the Callback signature so trySwap can attach them to its move
// effects; the first and third ignore the figure they are handed.
void callClearSelection(HoScenesMatch3* scene, HoScenesMatch3::Figure*) { scene->clearSelection(); }
void callRemoveMatch(HoScenesMatch3* scene, HoScenesMatch3::Figure* figure) { scene->removeMatch(figure); }
void callOnMove(HoScenesMatch3* scene, HoScenesMatch3::Figure*) { scene->fireEvent(scene->names.onMove); }

// Euclidean distance in board coordinates; trySwap uses it to size the input block after a swap.
float distance(float x1, float y1, float x2, float y2) {
  const float dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Cells are stored row by row, so with 8 columns the cell (3, 2) is cells[3 + 2 * 8] = cells[19];
// null when the board has no cells or the coordinates are off it.
HoScenesMatch3::Cell* HoScenesMatch3::cellAt(int column, int row) {
  return cells && onBoard(column, row) ? &cells[column + row * columns] : nullptr;
}

// ---- effects ------------------------------------------------------------------------------------------------

void HoScenesMatch3::startEffect(Effect* effect) {
  // An effect without a figure is deleted at once, so callers must not touch the pointer after
  // handing it over.
  if (!effect->figure) {
    delete effect;
    return;
  }
  // From here the figure's list owns the effect: cellPass steps it, finishes it and deletes it.
  effect->figure->effects.append(effect);
  effect->supersede();
}

// The scene's list owns the effect; stepSceneEffects steps, finishes and deletes it.
void HoScenesMatch3::startSceneEffect(Effect* effect) { sceneEffects.append(effect); }

void HoScenesMatch3::stepSceneEffects() {
  // Wrapping the pass in walking holds back a "match3_reset" asked for by an effect's events until
  // the loop ends, so the list is not freed while it is being walked.
  walking([this] {
    LinkedList<Effect*>::Node* node = sceneEffects.first;
    while (node) {
      Effect* effect = node->value;
      // An effect that finishes during this step is finished and removed only on the next call,
      // unlike cellPass, which finishes it in the same pass.
      if (!effect->finished) {
        effect->step();
        node = node->next;
        continue;
      }
      effect->finish();
      // The next node is taken first because unlink deletes the current node.
      LinkedList<Effect*>::Node* following = node->next;
      sceneEffects.unlink(node);
      delete effect;
      node = following;
    }
  });
}

void HoScenesMatch3::shakeFigure(Figure* figure, float amplitude) {
  startEffect(new EffectShake(this, figure, amplitude));
}

// ---- selection and swaps ------------------------------------------------------------------------------------

void HoScenesMatch3::showSelection() {
  // Both swap figures get the selection overlay from selectionKind and an animating background.
  for (Figure* figure : {selectedFigure, partnerFigure}) {
    if (!figure) continue;
    figure->background.animating = true;
    setLayer(figure, &figure->overlay, selectionKind, 1);
    figure->overlay.visible = true;
    figure->overlay.animating = true;
  }
  if (selectedFigure) {
    // drawLayer 2 doubles as the "already announced" mark, so repeated calls fire onSelected only
    // once per selection.
    if (selectedFigure->drawLayer != 2) fireFigureEvent(names.onSelected, selectedFigure, false);
    selectedFigure->drawLayer = 2;
  }
  if (partnerFigure) partnerFigure->drawLayer = 1;
}

// Undoes showSelection for both figures and rewinds the background frame to 0 before forgetting
// them.
void HoScenesMatch3::clearSelection() {
  for (Figure* figure : {selectedFigure, partnerFigure}) {
    if (!figure) continue;
    figure->background.animating = false;
    figure->background.frame = 0;
    figure->overlay.visible = false;
    figure->overlay.animating = false;
    figure->drawLayer = 0;
  }
  selectedFigure = partnerFigure = nullptr;
}

// The target must be an occupied, input-enabled cell that is neither a wall nor marked
// kNoSwapTarget, and its figure must be neither locked nor fixed; otherwise nothing happens and
// the selection stays.
void HoScenesMatch3::trySwap(Figure* s, int column, int row) {
  Cell* target = cellAt(column, row);
  Cell* home = s->cell;
  if (!target || !home || !target->occupied || !target->figure || !target->inputEnabled ||
      (target->type & (kWall | kNoSwapTarget)))
    return;
  Figure* t = target->figure;
  if (t->type & (kLocked | kFixed)) return;

  // Both moves are built before the test; findPattern judges each figure at the other's cell, as
  // if the swap had been done.
  auto* moveS = new EffectMove(this, s, target->centreX, target->centreY, movingSpeed);
  auto* moveT = new EffectMove(this, t, home->centreX, home->centreY, movingSpeed);
  const bool rt = findPattern(t, home->column, home->row) >= 0;
  const bool rs = findPattern(s, target->column, target->row) >= 0;
  // On a match the cells swap at once, before the figures have moved; only the figure that matched
  // gets a removeMatch callback, and the selected figure's move also clears the selection and
  // fires onMove.
  if (rt || rs) {
    moveS->callbacks.append(&callClearSelection);
    home->figure = t;
    target->figure = s;
    s->cell = target;
    t->cell = home;
    if (rt) moveT->callbacks.append(&callRemoveMatch);
    if (rs) moveS->callbacks.append(&callRemoveMatch);
    moveS->callbacks.append(&callOnMove);
  } else {
    moveS->then(new EffectMove(this, s, home->centreX, home->centreY, movingSpeed));
    auto* back = new EffectMove(this, t, target->centreX, target->centreY, movingSpeed);
    back->callbacks.append(&callClearSelection);
    moveT->then(back);
  }
  startEffect(moveS);
  startEffect(moveT);
  partnerFigure = t;
  showSelection();
  // Input is blocked for three times the ticks of travel: 60 units at speed 20 gives 60 / 20 * 3 =
  // 9 ticks after tickCounter; a speed of 0 blocks nothing.
  const float dist = distance(home->centreX, home->centreY, target->centreX, target->centreY);
  const int32_t wait = movingSpeed > 0 ? truncToInt(dist / movingSpeed * 3) : 0;
  inputBlockedUntil = tickCounter + static_cast<uint32_t>(wait > 0 ? wait : 0);
  pressedFigure = nullptr;
}

// ---- patterns and removal -----------------------------------------------------------------------------------

int HoScenesMatch3::findPattern(Figure* f, int column, int row) {
  // Offsets are taken from (column, row), not from the figure's own cell, which lets trySwap and
  // findHint test positions the figure does not hold. The 32 rows are tried in order and the first
  // hit wins. A cell counts only when it holds a different, non-moving figure of the same colour.
  if (!f || !onBoard(column, row)) return -1;
  for (int p = 0; p < 32; p++) {
    const Pattern& pattern = kPatterns[p];
    bool found = true;
    for (int i = 0; i < pattern.cells && found; i++) {
      Cell* cell = cellAt(column + pattern.offsets[i][0], row + pattern.offsets[i][1]);
      Figure* g = cell && cell->occupied ? cell->figure : nullptr;
      found = g && g != f && g->color == f->color && !g->moving;
    }
    if (found) return p;
  }
  return -1;
}

// Unlike findPattern, this uses the figure's real cell and also accepts moving figures, so the
// pattern chosen can differ from the one findPattern found.
void HoScenesMatch3::removeMatch(Figure* f) {
  if (!f || !f->cell) return;
  const int column = f->cell->column, row = f->cell->row;
  for (int p = 0; p < 32; p++) {
    const Pattern& pattern = kPatterns[p];
    bool found = true;
    for (int i = 0; i < pattern.cells && found; i++) {
      Cell* cell = cellAt(column + pattern.offsets[i][0], row + pattern.offsets[i][1]);
      found = cell && cell->occupied && cell->figure && cell->figure->color == f->color;
    }
    if (!found) continue;
    // The moved figure goes first, with the pattern's mark (any mark above 0 asks for a special
    // figure); the other cells of the pattern are destroyed plainly.
    destroyFigure(f, pattern.mark > 0, pattern.mark);
    for (int i = 0; i < pattern.cells; i++) {
      Cell* cell = cellAt(column + pattern.offsets[i][0], row + pattern.offsets[i][1]);
      if (cell && cell->figure) destroyFigure(cell->figure, false, 0);
    }
    return;
  }
}

void HoScenesMatch3::destroyFigure(Figure* f, bool makeSpecial, uint32_t mark) {
  // The destroying flag makes a second call for the same figure a no-op, so destroyedCount, which
  // drives the tutorial, counts each figure once.
  if (!f || f->destroying) return;
  destroyedCount++;
  fireFigureEvent(names.onStartDestroying, f, false);
  f->destroying = true;
  const FigureKind* special = nullptr;
  // The special kind is the first kind whose type equals the mark and whose colour is the
  // figure's; with none, the figure is simply removed.
  if (makeSpecial)
    for (int k = 0; k < kindCount && !special; k++)
      if (kinds[k].type == mark && kinds[k].color == f->color) special = &kinds[k];

  auto markSpecial = [this, f] {
    if (!specialMarkerKind) return;
    setLayer(f, &f->overlay, specialMarkerKind, 1);
    f->overlay.duration = 20;
  };
  // Chained after the head effect: the figure changes to the special kind and then expands,
  // instead of being removed.
  auto changeChain = [this, f, special](Effect* head) {
    head->then(new EffectChangeFigure(this, f, special));
    head->then(new EffectExpand(this, f, 1.0f, 0.05f));
  };
  // The type bits are tested in this order, so a figure carrying several of them takes the first
  // branch only. Bombs also wait on a timer before removal, and a thunderbolt goes to the scene's
  // list rather than the figure's.
  if (f->type & kSpecial) {
    auto* implode = new EffectImplode(this, f, 0.05f);
    if (special) {
      markSpecial();
      changeChain(implode);
    } else {
      implode->then(new EffectRemoveFigure(this, f));
    }
    startEffect(implode);
  } else if (f->type & kBomb) {
    auto* bomb = new EffectBomb(this, f);
    bomb->then(new EffectImplode(this, f, 0.05f));
    if (special) {
      changeChain(bomb);
    } else {
      bomb->then(new EffectTimer(this, f));
      bomb->then(new EffectRemoveFigure(this, f));
    }
    startEffect(bomb);
  } else if (f->type & kThunderbolt) {
    auto* bolt = new EffectThunderbolt(this, f);
    bolt->then(new EffectImplode(this, f, 0.05f));
    if (special)
      changeChain(bolt);
    else
      bolt->then(new EffectRemoveFigure(this, f));
    startSceneEffect(bolt);
  } else {
    auto* implode = new EffectImplode(this, f, 0.05f);
    if (special) {
      markSpecial();
      changeChain(implode);
    } else {
      implode->then(new EffectRemoveFigure(this, f));
    }
    startEffect(implode);
  }
}

// ---- falling and dropping -----------------------------------------------------------------------------------

bool HoScenesMatch3::feedsCell(Cell* x) {
  // Walks up the column: a wall or a fixed figure cuts the cell off (false), while a spawner or
  // any other figure above means something will fall in (true); reaching row 0 with neither gives
  // false.
  if (x->type & kSpawner) return true;
  for (int row = x->row - 1; row >= 0; row--) {
    Cell* cell = cellAt(x->column, row);
    if ((cell->type & kWall) || (cell->occupied && cell->figure && (cell->figure->type & kFixed))) return false;
    if ((cell->type & kSpawner) || (cell->occupied && cell->figure)) return true;
  }
  return false;
}

// A figure falls straight down when it can. Otherwise it slides diagonally, left before right, and
// only into cells nothing above would feed, so a slide never takes a column's own supply. Figures
// in the bottom row and fixed figures never fall.
bool HoScenesMatch3::tryFall(Figure* f) {
  Cell* from = f->cell;
  if (!from || (f->type & kFixed) || from->row + 1 == rows) return false;
  auto takes = [](Cell* cell) {
    return !(cell->type & kWall) && (!cell->occupied || !cell->figure || (cell->figure->type & kPassable));
  };
  Cell* target = nullptr;
  float speed = movingSpeed;
  Cell* below = cellAt(from->column, from->row + 1);
  if (below && takes(below)) {
    target = below;
  } else {
    Cell* left = from->column > 0 ? cellAt(from->column - 1, from->row + 1) : nullptr;
    Cell* right = from->column + 1 < columns ? cellAt(from->column + 1, from->row + 1) : nullptr;
    if (left && takes(left) && !feedsCell(left))
      target = left;
    else if (right && takes(right) && !feedsCell(right))
      target = right;
    // Diagonal moves use the scaled speed; this is harmless when no target is found, because the
    // function returns before the speed is used.
    speed = movingSpeed * diagonalFactor;
  }
  if (!target) return false;
  startEffect(new EffectMove(this, f, target->centreX, target->centreY, speed));
  // Cell bookkeeping moves at once and the drawing follows through the move effect, so later rules
  // already see the figure in its new cell.
  from->occupied = false;
  from->figure = nullptr;
  // The passable figure that held the target cell keeps its slot and stays where it is drawn.
  target->figure = f;
  target->occupied = true;
  f->cell = target;
  return true;
}

void HoScenesMatch3::dropNewFigure(Cell* x) {
  // As destroyedCount passes 3 to 5, then 7, then 12, the tutorial figures go back to the pool one
  // at a time, each revealing the next one's background. The else-if chain releases at most one
  // per drop.
  if (tutorialMode) {
    if (destroyedCount >= 3 && destroyedCount <= 5 && tutorial[0]) {
      resetFigure(tutorial[0]);
      tutorial[0] = nullptr;
      if (tutorial[1]) tutorial[1]->background.visible = true;
    } else if (destroyedCount >= 7 && tutorial[1]) {
      resetFigure(tutorial[1]);
      tutorial[1] = nullptr;
      if (tutorial[2]) tutorial[2]->background.visible = true;
    } else if (destroyedCount >= 12 && tutorial[2]) {
      resetFigure(tutorial[2]);
      tutorial[2] = nullptr;
    }
  }
  // The tutorial takes fixed lottery positions modulo the lottery size, so with a size of 300 the
  // position 501 reads entry 201. Outside the tutorial the position is random and the tutorial
  // index restarts at 0.
  int kind = -1;
  if (lotterySize > 0) {
    if (tutorialMode) {
      // Past the nine fixed drops the sequence starts again; a position beyond a small lottery wraps.
      const int position = kTutorialSequence[tutorialDropIndex % 9];
      tutorialDropIndex++;
      kind = lotteryEntry(position % lotterySize);
    } else {
      kind = lotteryEntry(runtimeRand() % lotterySize);
      tutorialDropIndex = 0;
    }
  } else if (!tutorialMode) {
    tutorialDropIndex = 0;
  }
  if (kind < 0) return;  // an empty lottery drops nothing
  Figure* figure = createFigure(kind, x->column, x->row);
  if (!figure) return;
  // The new figure starts one cell height above the spawner and moves down into it.
  figure->y -= cellHeight;
  startEffect(new EffectMove(this, figure, x->centreX, x->centreY, movingSpeed));
}

// ---- the figure pool ----------------------------------------------------------------------------------------

HoScenesMatch3::Figure* HoScenesMatch3::createFigure(int k, int column, int row) {
  // A kind out of range or without a background gives null, as does a full pool; the first free
  // slot is taken by a linear search.
  if (k < 0 || k >= kindCount || !kinds[k].background) return nullptr;
  Figure* figure = nullptr;
  for (int i = 0; i < poolSize && !figure; i++)
    if (pool[i].free) figure = &pool[i];
  if (!figure) return nullptr;
  const FigureKind& kind = kinds[k];
  figure->free = false;
  figure->serial = ++figureSerial;
  figure->kindIndex = static_cast<float>(k);
  figure->color = kind.color;
  figure->type = kind.type;
  // The size is the template's base size times its scale, which defaults to 1 when the scale is
  // not a number.
  figure->width = kind.background->baseWidth * numberOr(kind.background->sx, 1.0f);
  figure->height = kind.background->baseHeight * numberOr(kind.background->sy, 1.0f);
  setLayer(figure, &figure->background, &kind, 1);
  if (kind.foreground) setLayer(figure, &figure->foreground, &kind, 2);
  figure->moving = false;
  const int index = column + row * columns;
  // Any other figure already in the cell goes back to the pool first; off-board coordinates leave
  // the figure with no cell at its default position.
  if (index >= 0 && index < cellCount && onBoard(column, row)) {
    Cell& cell = cells[index];
    if (cell.occupied && cell.figure && cell.figure != figure) resetFigure(cell.figure);
    cell.figure = figure;
    cell.occupied = true;
    figure->cell = &cell;
    figure->x = cell.centreX;
    figure->y = cell.centreY;
  }
  return figure;
}

void HoScenesMatch3::resetFigure(Figure* figure) {
  figure->free = true;
  figure->cell = nullptr;
  figure->moving = figure->justArrived = figure->destroying = false;
  figure->x = figure->y = figure->width = figure->height = figure->angle = 0;
  figure->drawLayer = 0;
  figure->color = figure->type = 0;
  figure->scaleX = figure->scaleY = 1;
  clearLayer(&figure->overlay, false);
  clearLayer(&figure->background, false);
  clearLayer(&figure->foreground, true);
  // Every effect of the figure is unlinked and deleted, except the one whose finish is running
  // now: that one is only flagged, and cellPass deletes it when the finish returns.
  while (LinkedList<Effect*>::Node* node = figure->effects.first) {
    Effect* effect = node->value;
    figure->effects.unlink(node);
    if (effect == m_finishing)
      m_finishingOrphaned = true;  // its pass deletes it once its finish is over
    else
      delete effect;
  }
}

// ---- hints and the reshuffle --------------------------------------------------------------------------------

HoScenesMatch3::Figure* HoScenesMatch3::findHint() {
  // Each movable figure's cell is marked empty for a moment, so that findPattern does not count
  // the figure at its own spot, and each neighbour's position is then tested. Hits are listed by
  // pattern size (cells minus 2, so 2 to 6 cells become lists 0 to 4), and the scan stops once any
  // list passes 97.
  constexpr int kListSize = 100;
  int lists[5][kListSize];
  int counts[5] = {};
  int emptyCells = 0;
  bool done = false;
  for (int column = 0; column < columns && !done; column++)
    for (int row = 0; row < rows && !done; row++) {
      Cell* cell = cellAt(column, row);
      Figure* f = cell->occupied ? cell->figure : nullptr;
      if (f && !(f->type & (kFixed | kLocked))) {
        cell->occupied = false;
        static const int kSides[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (const auto& side : kSides) {
          Cell* other = cellAt(column + side[0], row + side[1]);
          if (!other || !other->occupied || !other->figure || (other->figure->type & kLocked) ||
              (other->type & (kWall | kNoSwapTarget)))
            continue;
          const int p = findPattern(f, other->column, other->row);
          if (p < 0) continue;
          const int size = kPatterns[p].cells - 2;
          if (counts[size] < kListSize) lists[size][counts[size]++] = column + row * columns;
        }
        cell->occupied = true;
      } else if (!cell->occupied && !(cell->type & kWall)) {
        emptyCells++;
      }
      for (int size = 0; size < 5; size++)
        if (counts[size] > 97) done = true;
    }
  // The largest pattern size with a hit wins, and a random figure among its hits is returned.
  for (int size = 4; size >= 0; size--)
    if (counts[size] > 0) return cells[lists[size][runtimeRand() % counts[size]]].figure;
  // Empty cells mean the board is still filling, so there is no hint and no reshuffle yet.
  if (emptyCells > 0) return nullptr;
  // With no move and no empty cell, every figure implodes and is removed so the spawners refill
  // the board; onResetFigures fires once per figure.
  for (int column = 0; column < columns; column++)
    for (int row = 0; row < rows; row++) {
      Cell* cell = cellAt(column, row);
      if (!cell->occupied || !cell->figure) continue;
      Figure* f = cell->figure;
      f->type = 0;
      auto* implode = new EffectImplode(this, f, 0.01f);
      implode->then(new EffectRemoveFigure(this, f));
      startEffect(implode);
      fireEvent(names.onResetFigures);
    }
  return nullptr;
}

// ---- the cell pass ------------------------------------------------------------------------------------------

void HoScenesMatch3::cellPass() {
  // Walking from the bottom up lets a figure fall into a cell vacated by the one below it in the
  // same pass.
  for (int column = columns - 1; column >= 0; column--)
    for (int row = rows - 1; row >= 0; row--) {
      Cell* cell = &cells[column + row * columns];
      // A cell marked empty that still names a figure gives that figure back to the pool; an empty
      // spawner then drops a new one.
      if (!cell->occupied) {
        if (cell->figure) {
          resetFigure(cell->figure);
          cell->figure = nullptr;
        }
        if (cell->type & kSpawner) dropNewFigure(cell);
        continue;
      }
      Figure* f = cell->figure;
      if (!f) continue;
      updateFigureTransform(f);
      for (Layer* layer : {&f->background, &f->foreground, &f->overlay})
        if (layer->particles) updateLayerParticles(layer, f->screenCentreX, f->screenCentreY);

      // An effect that finishes while being stepped is finished in the same pass. m_finishing lets
      // resetFigure, if called during the finish, leave this effect alone; the figure's list is
      // then already gone, so the effect is only deleted and the cell is abandoned.
      bool cellDone = false;
      LinkedList<Effect*>::Node* node = f->effects.first;
      while (node) {
        Effect* effect = node->value;
        if (!effect->finished) {
          effect->step();
          if (!effect->finished) {
            node = node->next;
            continue;
          }
        }
        m_finishing = effect;
        m_finishingOrphaned = false;
        effect->finish();
        m_finishing = nullptr;
        if (m_finishingOrphaned) {  // its figure went back to the pool, and its list with it
          delete effect;
          cellDone = true;
          break;
        }
        LinkedList<Effect*>::Node* following = node->next;
        f->effects.unlink(node);
        delete effect;
        // When a finish moved or removed the figure, its remaining effects wait for its new cell
        // or for the pool.
        if (!cell->occupied || cell->figure != f) {
          cellDone = true;
          break;
        }
        node = following;
      }
      if (cellDone || !cell->occupied || cell->figure != f) continue;

      // An idle figure that is not at its cell's centre is moved back to it.
      if (f->effects.count == 0 && (f->x != cell->centreX || f->y != cell->centreY))
        startEffect(new EffectMove(this, f, cell->centreX, cell->centreY, movingSpeed));
      // justArrived gets one check: a figure that cannot fall further tests for a match, unless it
      // is the selected figure, and, when no effect is left, fires onDroped and bounces with
      // ping-pong values that default to 15.
      if (!f->destroying && !f->moving && !(f->type & kFixed)) {
        const bool fell = tryFall(f);
        if (!fell && f->justArrived) {
          if (f != selectedFigure && findPattern(f, column, row) >= 0) removeMatch(f);
          if (f->effects.count == 0) {
            fireFigureEvent(names.onDroped, f, false);
            startEffect(new EffectPingPong(this, f, numberOr(pingPongOffset, 15.0f), numberOr(pingPongSpeed, 15.0f)));
          }
        }
        f->justArrived = false;
      }
    }
}
