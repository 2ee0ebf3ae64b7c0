// Board services of the match-3 commands and figures: detaching a figure, a pulse through the figures, the
// figures of one index, and a drop side set from a script.
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "minigames/match3/EField.h"
#include "minigames/match3/EFigure.h"
#include "minigames/match3/ETable.h"
#include "minigames/match3/Match3Numbers.h"

namespace NSMatch3 {

// Finds the figure's cell from the figure's own column and row values, truncated, and does nothing
// unless that cell still holds this figure. The figure is then parented to the board element so it
// stays in the scene. It is recorded with the current frame counter, in a record taken from the
// free list before any new one is allocated.
void ETable::detachFigure(EFigure* figure, float sleepTime) {
  if (!figure || !cells) return;
  EField* cell = cellAt(truncToInt(numberOf(figure->columnValue)), truncToInt(numberOf(figure->rowValue)));
  if (!cell || cell->figure != figure) return;
  cell->resetForDetach();
  if (sleepTime > 0) {
    cell->sleepTime.setNumber(sleepTime);
    cell->markBusy();
  }
  cell->takeFigure();
  figure->parentNode = nullptr;
  figure->spring = false;
  figure->ESceneElement::parent = boardElement;
  figure->parentValue.setPointer(EValueKind::Element, boardElement);
  EDetachedFigure* record = detachedFree.count > 0 ? detachedFree.data[--detachedFree.count] : detachedPool.allocate();
  record->figure = figure;
  record->frame = frameCounter;
  detached.add(record);
}

// Each figured cell other than the source is pushed along the line away from the source, by a
// strength that falls linearly to zero at the radius. With radius 100, distance 25 and strength 8,
// the push is (1 - 0.25) * 8 = 6. Subtracting dx / distance moves the figure away because dx runs
// from the cell to the source, so a negative strength pulls. A radius that is not positive, or is
// NaN, becomes half the board's diagonal.
void ETable::emitPulse(int column, int row, float strength, float radius) {
  EField* source = cellAt(column, row);
  if (!source) return;
  if (!(radius > 0)) radius = std::sqrt(width * width + height * height) / 2;
  for (int i = 0; i < columns * rows; i++) {
    EField* cell = &cells[i];
    if (cell == source || !cell->figure) continue;
    const float dx = source->posX - cell->posX, dy = source->posY - cell->posY;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Cells at or beyond the radius are skipped, and so is a cell at the source's exact position,
    // whose zero distance would be a divisor below.
    if (!(distance < radius) || distance <= 0) continue;
    const float length = (1.0f - distance / radius) * strength;
    cell->figure->pulseX -= dx / distance * length;
    cell->figure->pulseY -= dy / distance * length;
  }
}

// Collects the figures in active, non-busy cells whose figure is not busy and whose index value
// truncates to the given index. The array is new on every call.
EValueArray* ETable::figuresOfIndex(int index) {
  EValueArray* array = newScriptArray();
  for (int i = 0; cells && i < columns * rows; i++) {
    EField* cell = &cells[i];
    EFigure* figure = cell->figure;
    if (!cell->active || cell->busy || !figure || figure->busy) continue;
    if (truncToInt(numberOf(figure->index)) != index) continue;
    appendToScriptArray(array, EValue::makePointer(EValueKind::Element, static_cast<ESceneElement*>(figure)));
  }
  return array;
}

// Sides wrap into 0..3, so 5.7 truncates to 5 and gives 1, and -1 gives 3. Every cell then loses
// its effects and its figure, and the selection and press are cleared because they would point
// into emptied cells.
void ETable::setDropSideAndEmpty(float side) {
  currentSide = wrapSide(truncToInt(side));
  // Kept in the board's "drop_side", which every update reads again.
  dropSideValue.setNumber(static_cast<float>(currentSide));
  for (int i = 0; cells && i < columns * rows; i++) {
    cells[i].deleteEffects();
    releaseFigure(cells[i].takeFigure());
  }
  selectedCell = nullptr;
  pressedCell = nullptr;
}

}  // namespace NSMatch3
