/*
 * Fills one cell with new figures. set copies the level cell's side flags, its optional fixed
 * sequence and its weights. spawn works only when the cell is empty, the spawner works for the
 * board's current drop side and the neighbouring cell is present and still. It takes the next
 * sequence kind or a weighted random draw, places the figure and lets the script's spawn event
 * refuse it or ask for another kind. The figure starts at the offset of that neighbour and slides
 * in.
 */
#include "minigames/match3/ESpawner.h"

#include "host/system/HostRandom.h"
#include "minigames/match3/Match3Numbers.h"
#include "minigames/match3/EField.h"
#include "minigames/match3/EFigure.h"
#include "minigames/match3/EInfoTable.h"
#include "minigames/match3/ETable.h"

namespace NSMatch3 {

ESpawner::ESpawner(EField* owner) : cell(owner) { sequence.setGrowBy(10); }

void ESpawner::set(const EInfoCell& info) {
  for (int d = 0; d < 4; d++) sides[d] = info.sides[d];
  sequenceMode = info.sequenceMode;
  loop = info.loopSequence;
  position = 0;
  sequence.count = 0;
  if (sequenceMode)
    for (int k = 0; k < kKindCount; k++) sequence.add(info.sequence[k]);
  float sum = 0;
  for (int k = 0; k < kKindCount; k++) {
    // The kind field is filled from the sequence, but drawKind returns the index k, not this
    // field.
    chances[k].kind = info.sequence[k];
    chances[k].chance = info.chances[k];
    sum += info.chances[k];
  }
  // Weights are scaled to percent: five weights of 100 become 20 each. An all-zero sum leaves them
  // at zero, and drawKind then returns -1.
  if (sum * 0.01f > 0)
    for (CFigureChanse& entry : chances) entry.chance /= sum * 0.01f;
}

bool ESpawner::worksForSide() const {
  const int side = cell->board->currentSide;
  return side < 0 || side > 3 || sides[side] != 0;
}

int ESpawner::drawKind(float x) const {
  bool any = false;
  for (const CFigureChanse& entry : chances) any = any || entry.chance > 0;
  if (!any) return -1;
  float sum = 0;
  for (int k = 0; k < kKindCount; k++) {
    sum += chances[k].chance;
    // A kind without chance is never drawn, even by a draw of 0.
    if (chances[k].chance > 0 && sum >= x) return k;
  }
  // This is reached when rounding leaves the final sum below x, for example a total of 99.98
  // against a draw of 99.99.
  int best = 0;
  for (int k = 1; k < kKindCount; k++)
    if (chances[k].chance > chances[best].chance) best = k;
  return best;
}

void ESpawner::slideIn(EFigure* figure, float offsetX, float offsetY, bool hasNext) {
  if (hasNext) {
    // The start offset and clipping are stored on the cell only when there is a next cell to slide
    // in from.
    cell->clip = true;
    cell->slideX = offsetX;
    cell->slideY = offsetY;
  }
  figure->update();
}

bool ESpawner::spawn() {
  retries = 0;
  if (!worksForSide() || cell->figure) return false;
  ETable* board = cell->board;
  EField* next = board->neighbour(cell, 0, 1);
  // No figure spawns while the next cell is missing or moving; a later spawn call tries again.
  if (!next || next->isMoving()) return false;
  // For example, a next cell with pivotY 0 at y = 50 and this cell at y = 10 give an offsetY of
  // -40.
  const float offsetX = next->pivotX + (cell->posX - next->posX);
  const float offsetY = next->pivotY + (cell->posY - next->posY);
  if (sequenceMode) {
    // A looping sequence starts again at 0 when it runs out. A sequence that does not loop falls
    // through to random draws once it is used up.
    if (loop && position >= sequence.count) position = 0;
    if (position < sequence.count) {
      const int kind = sequence.data[position++];
      EFigure* figure = board->createFigure(kind);
      if (!figure) return false;
      cell->placeFigure(figure);
      return afterSpawnEvent(figure, offsetX, offsetY, true);
    }
  }
  return spawnRandom(offsetX, offsetY, true);
}

bool ESpawner::spawnRandom(float offsetX, float offsetY, bool hasNext) {
  // The draw is 0 to 9999, scaled to 0.00 to 99.99 to match the normalised chances.
  const float x = static_cast<float>(runtimeRand() % 10000) * 0.01f;
  const int kind = drawKind(x);
  if (kind < 0) return false;
  EFigure* figure = cell->board->createFigure(kind);
  if (!figure) return false;
  cell->placeFigure(figure);
  return afterSpawnEvent(figure, offsetX, offsetY, hasNext);
}

bool ESpawner::afterSpawnEvent(EFigure* figure, float offsetX, float offsetY, bool hasNext) {
  ETable* board = cell->board;
  EValue answer;
  // The third argument is a reference: callEvent copies the script's value of that formal back
  // into answer.
  EEventArgument arguments[3] = {{'T', {}}, {'F', {}}, {'&', {}, &answer}};
  arguments[0].value.setPointer(EValueKind::Function, static_cast<HoScriptFunction*>(board));
  arguments[1].value.setPointer(EValueKind::Element, static_cast<ESceneElement*>(figure));
  const bool agreed = board->callEvent(kOnSpawn, arguments, 3);
  // The script may have emptied the cell meanwhile.
  if (cell->figure != figure) return false;
  if (!agreed) {
    board->releaseFigure(cell->takeFigure());
    return false;
  }
  // A number answer asks for a different kind, and a negative number asks for a new random draw.
  if (answer.kind == EValueKind::Number) return replace(truncToInt(answer.number), offsetX, offsetY, hasNext);
  slideIn(figure, offsetX, offsetY, hasNext);
  return true;
}

bool ESpawner::replace(int kind, float offsetX, float offsetY, bool hasNext) {
  // Limits chains of replacements. Once retries passes 10, the figure now in the cell stays and
  // the spawn counts as done. spawn resets the counter.
  if (retries > 10) {
    retries = 0;
    return true;
  }
  retries++;
  cell->board->releaseFigure(cell->takeFigure());
  if (kind < 0) return spawnRandom(offsetX, offsetY, hasNext);
  if (cell->figure) return false;
  EFigure* figure = cell->board->createFigure(kind);
  if (!figure) return false;
  cell->placeFigure(figure);
  slideIn(figure, offsetX, offsetY, hasNext);
  return true;
}

}  // namespace NSMatch3
