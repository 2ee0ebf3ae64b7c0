// Hints while the player is idle, the search for possible moves, and the reshuffle of a board without one.
#include "host/system/HostRandom.h"
#include "minigames/match3/EField.h"
#include "minigames/match3/EFigure.h"
#include "minigames/match3/ETable.h"
#include "minigames/match3/Match3Numbers.h"

namespace NSMatch3 {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kMaxMoves = 20;

// One possible move: the cell, its neighbour, the lengths of both lines together, the direction number.
struct EMove {
  EField* cell;
  EField* other;
  int32_t length;
  int32_t direction;
};

// Shared by all boards, which are updated one after the other on the game thread.
EMove g_moves[kMaxMoves];
int g_moveCount = 0;
EArray<EField*, 0>& scratchA() {
  static EArray<EField*, 0> list;
  return list;
}
EArray<EField*, 0>& scratchB() {
  static EArray<EField*, 0> list;
  return list;
}

// A cell whose figure the reshuffle may move.
bool shuffles(ETable* board, EField* cell) {
  return board->isSwappableCell(cell) && cell->figure->allowsMatch() && !cell->noMatch;
}

// What a reshuffle changes in a cell, to put back when a move would make a line.
struct ECellMotion {
  int32_t state;
  float slideX, slideY, slideAngle, speedFactor;
  EField* partner;

  explicit ECellMotion(const EField* cell)
      : state(cell->state),
        slideX(cell->slideX),
        slideY(cell->slideY),
        slideAngle(cell->slideAngle),
        speedFactor(cell->speedFactor),
        partner(cell->partner) {}
  void restore(EField* cell) const {
    cell->state = state;
    cell->slideX = slideX;
    cell->slideY = slideY;
    cell->slideAngle = slideAngle;
    cell->speedFactor = speedFactor;
    cell->partner = partner;
  }
};

}  // namespace

void ETable::findMoves() {
  g_moveCount = 0;
  if (!cells) return;
  for (int i = columns * rows - 1; i >= 0; i--) {
    EField* cell = &cells[i];
    if (cell->isMoving() || !hasMatchableFigure(cell)) continue;
    for (int direction = 0; direction < 4; direction++) {
      EField* other = neighbourInDirection(cell, direction);
      if (!other) continue;
      const bool there = findLine(other, scratchA(), cell, false);
      const bool here = findLine(cell, scratchB(), other, false);
      const int lengthThere = there ? scratchA().count : 0, lengthHere = here ? scratchB().count : 0;
      if (lengthThere < 3 && lengthHere < 3) continue;
      if (g_moveCount == kMaxMoves) return;
      g_moves[g_moveCount++] = {cell, other, lengthThere + lengthHere, direction};
    }
  }
}

int ETable::knownMoves() { return g_moveCount; }

void ETable::hintStep() {
  bool movesKnown = false;
  if (idleCounter > 100) {
    findMoves();
    movesKnown = g_moveCount > 0;
    if (!movesKnown) {
      shuffle();
      idleCounter = 0;
    }
  }
  EValue* alpha = hintMarker ? &hintMarker->a : nullptr;
  auto fade = [alpha] {
    if (alpha && alpha->kind == EValueKind::Number) alpha->number *= 0.9f;
  };
  const int32_t period = truncToInt(hintTime());
  // Below 1 hints are off (the counter would be taken modulo 0).
  if (period < 1 || idleCounter < period) {
    hintShowing = false;
    fade();
    return;
  }
  if (idleCounter % period == 0 && movesKnown && hintMarker) {
    const EMove& move = g_moves[runtimeRand() % g_moveCount];
    static const float kTurns[4] = {kPi / 2, 0, 3 * kPi / 2, kPi};
    hintMarker->parentNode = this;
    hintMarker->posX = (move.cell->posX + move.other->posX) / 2;
    hintMarker->posY = (move.cell->posY + move.other->posY) / 2;
    hintMarker->rotation = kTurns[move.direction & 3];
    hintMarker->a.setNumber(0.1f);
    hintMarker->currentTime = static_cast<float>(hintMarker->fromTime);
    hintShowing = true;
    hintTicks = 0;
    return;
  }
  const int32_t duration = truncToInt(numberOr(hintDurationValue, 100.0f));
  if (hintShowing && hintTicks < duration) {
    hintTicks++;
    if (alpha && alpha->kind == EValueKind::Number) alpha->number = alpha->number + 0.1f < 1.0f ? alpha->number + 0.1f : 1.0f;
    return;
  }
  fade();
}

void ETable::shuffle() {
  if (!cells || columns <= 0 || rows <= 0) return;
  EArray<EField*, 0>& scratch = scratchA();
  for (int i = 0; i < columns * rows; i++) {
    EField* cell = &cells[i];
    if (!shuffles(this, cell)) continue;
    const int column = runtimeRand() % columns;
    EField* other = cellAt(column, runtimeRand() % rows);
    if (!other || other == cell || !shuffles(this, other)) continue;
    const ECellMotion before(cell), otherBefore(other);
    cell->moveFigureFrom(other, true);
    if (findLine(cell, scratch, nullptr, true) || findLine(other, scratch, nullptr, true)) {
      // The move would make a line: the figures go back as they were.
      cell->moveFigureFrom(other, true);
      before.restore(cell);
      otherBefore.restore(other);
    }
  }
  scratch.count = 0;
}

}  // namespace NSMatch3
