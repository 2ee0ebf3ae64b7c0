// The board's geometry (cells, the neighbour rule, corners, directions), the cell conditions, and the
// player's input: pointer, selection, presses and swaps.
#include <cmath>
#include <initializer_list>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/KVector2.h"
#include "core/EContent.h"
#include "core/HoApplication.h"
#include "minigames/match3/EEffect.h"
#include "minigames/match3/EField.h"
#include "minigames/match3/EFigure.h"
#include "minigames/match3/ETable.h"

namespace NSMatch3 {

namespace {

// Per drop side: the signs of a step to the relative right and of a step towards the drop.
constexpr int kSideX[4] = {-1, 1, 1, -1};
// Index by drop side. With side 2 a step right is +1 column and a step down is +1 row. Side 0
// turns both signs round. On odd sides, neighbour swaps the axes that these signs apply to.
constexpr int kSideY[4] = {-1, -1, 1, 1};
// Direction numbers as steps (right, down) relative to the drop side.
constexpr int kDirectionRight[4] = {0, 1, 0, -1};
// Direction 0 is one cell against the drop, 1 is relative right, 2 is towards the drop and 3 is
// relative left. boardDirection maps screen directions onto these numbers.
constexpr int kDirectionDown[4] = {-1, 0, 1, 0};

}  // namespace

// Cells are stored row-major. Without cells, or outside the board, the result is null. That null
// is what ends the walks in fall.
EField* ETable::cellAt(int column, int row) {
  if (!cells || column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
  return &cells[row * columns + column];
}

// Example on side 1 from cell (3,4): neighbour(cell, 0, -1) gives column 3 + (-1)*1 = 2 and row 4,
// so (2,4). Against the drop there means towards lower columns.
EField* ETable::neighbour(EField* cell, int right, int down) {
  if (!cell) return nullptr;
  // The & 3 keeps any stored side inside the tables' range 0..3.
  const int side = currentSide & 3;
  if (side % 2 == 0) return cellAt(cell->column + right * kSideX[side], cell->row + down * kSideY[side]);
  return cellAt(cell->column + down * kSideX[side], cell->row + right * kSideY[side]);
}

EField* ETable::neighbourInDirection(EField* cell, int direction) {
  if (direction < 0 || direction > 3) return nullptr;
  return neighbour(cell, kDirectionRight[direction], kDirectionDown[direction]);
}

// Gives the corner that fall's first pass starts from. That pass walks relative left across lines
// and against the drop within a line, so each cell is filled before the cell above it.
EField* ETable::bottomRightCell() {
  switch (currentSide & 3) {
    case 0: return cellAt(0, 0);
    case 1: return cellAt(columns - 1, 0);
    case 2: return cellAt(columns - 1, rows - 1);
    default: return cellAt(0, rows - 1);
  }
}

// Gives the opposite corner, where the diagonal pass starts. It walks relative right and towards
// the drop.
EField* ETable::topLeftCell() {
  switch (currentSide & 3) {
    case 0: return cellAt(columns - 1, rows - 1);
    case 1: return cellAt(0, rows - 1);
    case 2: return cellAt(0, 0);
    default: return cellAt(columns - 1, 0);
  }
}

// Side 2 keeps screen directions as they are. Side 0 turns them by two, because the board is
// upside down. Example on side 1: screen 3 (left) gives (3+1)&3 = 0, and direction 0 steps to
// column - 1.
int ETable::boardDirection(int screenDirection) const {
  switch (currentSide & 3) {
    case 0: return (screenDirection + 2) & 3;
    case 1: return (screenDirection + 1) & 3;
    case 2: return screenDirection & 3;
    default: return (screenDirection + 3) & 3;
  }
}

// A negative lockCount means unlocked. startSwap sets -1 on the pair and 200 on the cells of a
// line.
bool ETable::isIdleFigureCell(EField* cell) const {
  return cell && cell->active && !cell->busy && cell->figure && cell->state == kStateIdle && !cell->frozen &&
         cell->lockCount < 0;
}

bool ETable::isSourceCell(EField* cell) const { return isIdleFigureCell(cell) && cell->figure->allowsDrop(); }

bool ETable::isSwappableCell(EField* cell) const { return isIdleFigureCell(cell) && cell->figure->allowsSelect(); }

// Unlike isIdleFigureCell, this skips the frozen test and adds the noMatch and allowsMatch tests.
// findMoves uses it to choose cells.
bool ETable::hasMatchableFigure(EField* cell) const {
  return cell && cell->active && !cell->busy && cell->state == kStateIdle && !cell->noMatch && cell->figure &&
         cell->figure->allowsMatch() && cell->lockCount < 0;
}

// Frozen and state are not tested. Only an active, free, empty cell that is allowed to fill
// counts.
bool ETable::isReceivingCell(EField* cell) const {
  return cell && cell->active && !cell->busy && !cell->figure && !cell->noFill;
}

// ---- pointer ------------------------------------------------------------------------------------------

void ETable::pointerStep() {
  // Without a scene or content the pointer is taken as (0,0).
  HoScene* scene = boardElement->scene;
  EContent* content = scene ? scene->content : nullptr;
  HoApplication* application = HoApplication::instance();
  const float px = content ? content->pointer.x : 0, py = content ? content->pointer.y : 0;
  KVector2 local;
  local.x = local.y = -1;  // stays outside when the test ends before placing the point
  const bool over = boardElement->hitTest(px, py, &local);
  // The cell size is in the hit test's local units. Example: width 400, 8 columns, scaleX 1 gives
  // 50. A local x of 120 gives column 2.4, which becomes cell column 2.
  const float cellWidth = columns > 0 ? width / static_cast<float>(columns) * scaleX : 0;
  const float cellHeight = rows > 0 ? height / static_cast<float>(rows) * scaleY : 0;
  EField* pointed = nullptr;
  if (cellWidth > 0 && cellHeight > 0 && local.x >= 0 && local.y >= 0) {
    const float column = local.x / cellWidth, row = local.y / cellHeight;
    if (column < static_cast<float>(columns) && row < static_cast<float>(rows))
      pointed = cellAt(static_cast<int>(column), static_cast<int>(row));
  }

  // The pressed cell can no longer swap, for example because its figure left or got locked. The
  // drag is dropped for this tick. pressed stays set, so a new press needs the button released
  // first.
  if (pressedCell && !isSwappableCell(pressedCell)) {
    pressedCell = nullptr;
    return;
  }

  // The glow of a hovered swappable cell rises as 1 - 0.8^n: 0.2, then 0.36 and so on. Moving to
  // another cell restarts the rise.
  if (pointed && isSwappableCell(pointed)) {
    if (pointed != hoveredCell) hoverFade = 1.0f;
    hoveredCell = pointed;
    hoverFade *= 0.8f;
    pointed->hintGlow = 1.0f - hoverFade;
  } else {
    hoverFade = 1.0f;
    hoveredCell = nullptr;
  }

  const bool held = application && application->buttonsDown[0];
  if (!held) {
    pressed = false;
    pressedCell = nullptr;
    return;
  }
  // A held press turns into a drag once it has moved the required distance (20 by default) from
  // the press point. The larger axis decides the direction, and a tie counts as horizontal.
  // pressedCell is cleared first, so one drag makes at most one swap attempt.
  if (pressed) {
    if (!pressedCell) return;
    const float dx = local.x - pressX, dy = local.y - pressY;
    const float required = numberOr(requiredDistanceValue, 20.0f);
    if (std::sqrt(dx * dx + dy * dy) < required) return;
    int screen;
    if (std::fabs(dx) >= std::fabs(dy))
      screen = dx < 0 ? 3 : 1;
    else
      screen = dy < 0 ? 0 : 2;
    EField* dragged = pressedCell;
    pressedCell = nullptr;
    trySwapDirection(dragged, boardDirection(screen));
    return;
  }
  // On the first tick of a press, a cell on the grid goes to pressCell. A press outside the
  // element's hit area drops the selection. A press on the element but off the grid does nothing.
  pressed = true;
  if (pointed) {
    pressedCell = pointed;
    pressX = local.x;
    pressY = local.y;
    pressCell(pointed);
  } else if (!over) {
    pressCell(nullptr);
  }
}

void ETable::pressCell(EField* cell) {
  auto dropSelection = [this] {
    EFigure* old = selectedFigure;
    selectedCell = nullptr;
    selectedFigure = nullptr;
    if (old) callEvent(kOnDiselect, old);
  };
  auto trySelect = [this](EField* target) {
    EFigure* figure = target ? target->figure : nullptr;
    // The figure is selected only if onSelect agrees and the figure is still in that cell after
    // the script has run.
    if (figure && callEvent(kOnSelect, figure) && target->figure == figure) {
      selectedCell = target;
      selectedFigure = figure;
    } else {
      selectedCell = nullptr;
      selectedFigure = nullptr;
    }
  };
  if (!cell) {
    if (selectedCell) dropSelection();
    return;
  }
  if (!selectedCell) {
    trySelect(cell);
    return;
  }
  // A press on an orthogonal neighbour of the selection swaps towards it. A press on any other
  // cell with a different figure moves the selection there. A press on the selected cell, an empty
  // cell or the selected figure only drops the selection.
  if (cell != selectedCell && cell->figure && cell->figure != selectedFigure) {
    const int dc = cell->column - selectedCell->column, dr = cell->row - selectedCell->row;
    if (std::abs(dc) + std::abs(dr) == 1) {
      const int screen = dr < 0 ? 0 : dc > 0 ? 1 : dr > 0 ? 2 : 3;
      trySwapDirection(selectedCell, boardDirection(screen));
      return;
    }
    dropSelection();
    trySelect(cell);
    return;
  }
  dropSelection();
}

// ---- swaps --------------------------------------------------------------------------------------------

void ETable::trySwapDirection(EField* cell, int direction) {
  // The swap must start from the current selection. The script's onDrag receives the board, the
  // figure and the board direction, and can veto the swap by returning zero.
  if (!cell || cell != selectedCell || !selectedFigure || cell->figure != selectedFigure) return;
  EEventArgument arguments[3] = {{'T', {}}, {'F', {}}, {'d', {}}};
  arguments[0].value.setPointer(EValueKind::Function, static_cast<HoScriptFunction*>(this));
  arguments[1].value.setPointer(EValueKind::Element, static_cast<ESceneElement*>(selectedFigure));
  arguments[2].value.setNumber(static_cast<float>(direction));
  if (!callEvent(kOnDrag, arguments, 3)) return;
  if (cell != selectedCell) return;  // the script changed the selection
  if (EField* other = neighbourInDirection(cell, direction)) startSwap(cell, other);
}

void ETable::startSwap(EField* a, EField* b) {
  // The line search is tried first at b with a's figure, and only at a when that fails. If no line
  // is found the figures are still exchanged; completeSwap then reports false so they go back.
  if (!isSwappableCell(a) || !isSwappableCell(b) || a->matchList.count || b->matchList.count) return;
  a->lockCount = b->lockCount = -1;
  bool found = findLine(b, b->matchList, a, false);
  if (!found) found = findLine(a, a->matchList, b, false);
  if (found) {
    for (EField* owner : {a, b})
      for (int i = 0; i < owner->matchList.count; i++) owner->matchList.data[i]->lockCount = 200;
    EEventArgument arguments[3] = {{'T', {}}, {'F', {}}, {'F', {}}};
    arguments[0].value.setPointer(EValueKind::Function, static_cast<HoScriptFunction*>(this));
    arguments[1].value.setPointer(EValueKind::Element, static_cast<ESceneElement*>(a->figure));
    arguments[2].value.setPointer(EValueKind::Element, static_cast<ESceneElement*>(b->figure));
    // If onMix vetoes the swap, the lines are dropped but their cells stay locked at 200.
    if (!callEvent(kOnMix, arguments, 3)) {
      // The lines' cells keep their lock.
      a->matchList.count = 0;
      b->matchList.count = 0;
      return;
    }
    if (!a->figure || !b->figure) return;  // the script took one of them away
  }
  a->moveFigureFrom(b, false);
  EFigure* old = selectedFigure;
  selectedCell = nullptr;
  selectedFigure = nullptr;
  if (old) callEvent(kOnDiselect, old);
}

// Each cell is searched again with its own figure. The board, both figure arrays and the number 1
// go to onMatch. If onMatch refuses, the lists are cleared and true is returned, so the figures
// stay where they are. Without any line, false is returned.
bool ETable::completeSwap(EField* a, EField* b) {
  a->state = b->state = kStateIdle;
  a->clearMatchList();
  b->clearMatchList();
  const bool lineA = findLine(a, a->matchList, nullptr, false);
  const bool lineB = findLine(b, b->matchList, nullptr, false);
  if (lineA || lineB) {
    checkBorder(a);
    checkBorder(b);
  }
  EEventArgument arguments[4] = {{'T', {}}, {'A', {}}, {'A', {}}, {'d', {}}};
  arguments[0].value.setPointer(EValueKind::Function, static_cast<HoScriptFunction*>(this));
  arguments[1].value.setPointer(EValueKind::Array, figureArray(&a->matchList));
  arguments[2].value.setPointer(EValueKind::Array, figureArray(&b->matchList));
  arguments[3].value.setNumber(1);
  const bool agreed = callEvent(kOnMatch, arguments, 4);
  if (!agreed) {
    a->clearMatchList();
    b->clearMatchList();
    return true;
  }
  if (a->matchList.count == 0 && b->matchList.count == 0) return false;
  for (EField* owner : {a, b}) {
    EArray<EField*, 0>& list = owner->matchList;
    // More than three cells, which includes X, gives one EEffectMatch4 anchored at X. Shorter
    // lines implode each cell that still holds a figure.
    if (list.count > 3) {
      new EEffectMatch4(list.data[0], list, this);
    } else {
      for (int i = 0; i < list.count; i++)
        if (list.data[i]->figure) new EEffectImplode(list.data[i], this);
    }
  }
  a->clearMatchList();
  b->clearMatchList();
  return true;
}

}  // namespace NSMatch3
