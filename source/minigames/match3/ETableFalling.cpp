// Falling and refilling: figures fall straight and spawners fill the cells they stand in, then empty cells
// under an obstacle take figures diagonally.
#include "minigames/match3/EField.h"
#include "minigames/match3/EFigure.h"
#include "minigames/match3/ESpawner.h"
#include "minigames/match3/ETable.h"

namespace NSMatch3 {

bool ETable::canDeliver(EField* cell) {
  if (!cell || !cells) return false;
  const int index = cell->row * columns + cell->column;
  if (deliverStamp.data[index] == deliverGeneration) return deliverAnswer.data[index] != 0;
  bool answer = false;
  if (cell->active && !cell->frozen) {
    if (cell->figure || cell->isMoving())
      answer = true;
    else if (cell->spawner && cell->spawner->worksForSide())
      answer = true;
    else
      // Each step goes one row against the drop, so the search ends within the board's height.
      answer = canDeliver(neighbour(cell, 0, -1)) || canDeliver(neighbour(cell, 1, -1)) ||
               canDeliver(neighbour(cell, -1, -1));
  }
  deliverStamp.data[index] = deliverGeneration;
  deliverAnswer.data[index] = answer ? 1 : 0;
  return answer;
}

void ETable::fall() {
  if (!cells) return;
  const int side = currentSide;
  // Answers of canDeliver hold while no figure moves.
  deliverGeneration++;

  for (EField* line = bottomRightCell(); line; line = neighbour(line, -1, 0))
    for (EField* cell = line; cell; cell = neighbour(cell, 0, -1)) {
      if (!isReceivingCell(cell)) continue;
      if (cell->spawner) {
        const bool spawned = cell->spawner->spawn();
        // A spawn event may have changed the board under the walk.
        if (!cells || currentSide != side) return;
        if (spawned) continue;
      }
      EField* up = neighbour(cell, 0, -1);
      if (isSourceCell(up)) {
        cell->moveFigureFrom(up, false);
        idleCounter = 0;
      }
    }

  deliverGeneration++;
  for (EField* line = topLeftCell(); line; line = neighbour(line, 1, 0)) {
    bool open = true;
    for (EField* cell = line; cell; cell = neighbour(cell, 0, 1)) {
      if (!open) {
        if (!cell->active || cell->frozen) open = true;
        continue;
      }
      if (!cell->active || cell->noFill) continue;
      if (cell->figure || cell->busy || cell->isMoving()) {
        open = false;
        continue;
      }
      EField* upRight = neighbour(cell, 1, -1);
      EField* upLeft = neighbour(cell, -1, -1);
      EField* source = isSourceCell(upRight) ? upRight : isSourceCell(upLeft) ? upLeft : nullptr;
      if (source) {
        cell->moveFigureFrom(source, false);
        idleCounter = 0;
        open = false;
        deliverGeneration++;
        continue;
      }
      open = !(canDeliver(upRight) || canDeliver(upLeft));
    }
  }
}

}  // namespace NSMatch3
