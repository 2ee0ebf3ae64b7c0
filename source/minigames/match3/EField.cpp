/*
 * Implements a board cell. It holds the figure it owns, slides that figure home and passes a light
 * wave on to the next cells. The figure links (placeFigure, takeFigure, moveFigureFrom) set each
 * figure's parent and its slide offset. Each update counts the lock down and resets the cell when
 * the lock runs out. It then runs effects and children, applies the hint glow, steps the movement
 * and spreads the light. stepMovement is a state machine. Sliding states shrink the offset to zero
 * and move on. A swapped cell waits for its partner and then asks the board. A landing cell goes
 * idle, reports to the board and starts a bounce.
 */
#include "minigames/match3/EField.h"

#include <cmath>
#include <initializer_list>

#include "minigames/match3/EEffect.h"
#include "minigames/match3/EFigure.h"
#include "minigames/match3/EInfoTable.h"
#include "minigames/match3/ESpawner.h"
#include "minigames/match3/ETable.h"

namespace NSMatch3 {

EField::EField() {
  elementType = kTypeCell;
  matchList.setGrowBy(10);
  sleepTime.setNumber(0);
}

EField::~EField() {
  delete spawner;
  spawner = nullptr;
  matchList.freeStorage();
}

void EField::initialize(const EInfoCell& info, ETable* owner) {
  board = owner;
  active = (info.flags & kCellActive) != 0;
  noFill = (info.flags & kCellNoFill) != 0;
  frozen = (info.flags & kCellFrozen) != 0;
  noMatch = (info.flags & kCellNoMatch) != 0;
  // An inactive or busy cell keeps only its flags: it gets no figure and no spawner.
  if (!active || busy) return;
  // Any kind other than -1, even one out of range that makes no figure, still fires the spawn
  // event and sets the cell idle.
  if (info.initialKind != -1) {
    if (!figure && info.initialKind >= 0 && info.initialKind < board->kinds.count)
      if (EFigure* made = board->createFigure(info.initialKind)) placeFigure(made);
    EValue none;
    // The arguments carry the board, the new figure when one was made, and a pointer to a local
    // empty value.
    EEventArgument arguments[3] = {{'T', {}}, {'F', {}}, {'&', {}, &none}};
    arguments[0].value.setPointer(EValueKind::Function, static_cast<HoScriptFunction*>(board));
    if (figure) arguments[1].value.setPointer(EValueKind::Element, static_cast<ESceneElement*>(figure));
    board->callEvent(kOnSpawn, arguments, 3);
    // placeFigure has just switched the idle cell to falling; this reset keeps the starting figure
    // in place.
    state = kStateIdle;
  }
  if (info.hasSpawner) {
    if (!spawner) spawner = new ESpawner(this);
    spawner->set(info);
  }
}

void EField::placeFigure(EFigure* placed) {
  if (!placed) return;
  placed->rowValue.setNumber(static_cast<float>(row));
  placed->columnValue.setNumber(static_cast<float>(column));
  placed->cell = this;
  figure = placed;
  addChild(placed);
  // Only an idle cell starts falling; a cell that is already moving keeps its state.
  if (state == kStateIdle) state = kStateFalling;
}

EFigure* EField::takeFigure() {
  EFigure* taken = figure;
  if (!taken) return nullptr;
  taken->cell = nullptr;
  removeChild(taken);
  // removeChild does not clear the parent link, so it is cleared here.
  taken->parentNode = nullptr;
  figure = nullptr;
  state = kStateIdle;
  return taken;
}

void EField::moveFigureFrom(EField* from, bool bothFall) {
  if (!from || from == this) return;
  EFigure* moving = from->takeFigure();
  // This is read after `from`'s figure has been taken, so it only describes this cell.
  const bool wasEmpty = figure == nullptr;
  if (EFigure* mine = takeFigure()) {
    from->placeFigure(mine);
    from->partner = this;
    // The outgoing figure starts drawn where it stood. Example: this cell at posX 100, `from` at
    // 60, pivot 0 gives slideX 40; the figure then slides from 40 down to 0.
    from->slideX = posX + pivotX - from->posX;
    from->slideY = posY + pivotY - from->posY;
    from->slideAngle = std::atan2(from->slideY, from->slideX);
    from->speedFactor = speedFactor;
  }
  // A move into an empty cell, or any move with bothFall, falls. Otherwise it is a swap, and both
  // cells slide out.
  if (wasEmpty || bothFall) {
    state = kStateFalling;
    if (!wasEmpty) from->state = kStateFalling;
  } else {
    state = from->state = kStateSwapOut;
  }
  if (!moving) return;
  // placeFigure would turn an idle cell into a falling one; the state chosen above is kept
  // instead.
  const int32_t keep = state;
  placeFigure(moving);
  state = keep;
  partner = from;
  slideX = from->posX + from->pivotX - posX;
  slideY = from->posY + from->pivotY - posY;
  slideAngle = std::atan2(slideY, slideX);
  speedFactor = from->speedFactor;
}

void EField::resetForDetach() {
  if (figure) figure->deleteEffects();
  state = kStateIdle;
  pivotX = pivotY = 0;
  slideX = slideY = 0;
  sleepTime.setNumber(-1);
  lockCount = -1;
  clearMatchList();
}

void EField::clearMatchList() {
  for (int i = 0; i < matchList.count; i++)
    if (matchList.data[i]) matchList.data[i]->lockCount = -1;
  matchList.count = 0;
}

void EField::update() {
  // A lock of 3 goes 2, 1, 0 and the cell resets on the third update. An unlocked cell counts on
  // from -1 and meets the check at -2000, 1999 updates after a reset. It meets it again at -4000
  // if it was busy then.
  lockCount--;
  if (sleepTime.kind == EValueKind::Number && sleepTime.number > 0) {
    // The sleep time goes down by 0.01 per update, so 1.0 keeps the cell busy for about 100
    // updates.
    sleepTime.setNumber(sleepTime.number - 0.01f);
    markBusy();
  }
  // A lock runs out at 0, and every idle cell is checked for lines again every 2000 updates.
  if (lockCount % 2000 == 0 && active && busyCounter == 0 && !busy) {
    state = kStateIdle;
    pivotX = pivotY = 0;
    slideX = slideY = 0;
    board->addLanded(this);
    sleepTime.setNumber(-1);
    lockCount = -1;
    skip = true;
    clearMatchList();
  }

  updateEffects();
  for (int i = 0; i < children.count; i++) children.data[i]->update();
  busy = busyCounter > 0;
  busyCounter = 0;

  if (active && !busy && figure && figure->allowsSelect() && state == kStateIdle && !frozen && !isLocked()) {
    // Example: hintGlow 1 gives scale 1.05 and lifts the figure by 5% of the height. Because the
    // glow is multiplied by 0.9 each update, the lift fades away.
    scaleX = scaleY = 1.0f + 0.05f * hintGlow;
    pivotY = -0.05f * height * hintGlow;
  } else {
    scaleX = scaleY = 1.0f;
  }
  hintGlow *= 0.9f;

  if (state != kStateIdle) stepMovement(board->dropSpeed());

  // Example: with period 10 the counter counts 10, 9, 8, 7, and at 7 the neighbours the board
  // gives for offsets (1,0) and (0,1) restart at 10. The wave thus moves on one cell every few
  // updates.
  if (std::trunc(lightCounter) == std::trunc(lightPeriod * 0.7f)) {
    for (EField* next : {board->neighbour(this, 1, 0), board->neighbour(this, 0, 1)})
      if (next) {
        next->lightCounter = lightPeriod;
        next->lightPeriod = lightPeriod;
      }
  }
  // Far below zero the counter no longer changes; nothing reads it there.
  if (lightCounter > -1.0e6f) lightCounter -= 1.0f;
  if (state == kStateIdle) clip = false;
}

void EField::stepMovement(float speed) {
  if (state == kStateIdle) return;
  // Any moving cell resets the board's idle counter.
  board->idleCounter = 0;
  switch (state) {
    case kStateSwapOut:
    case kStateSwapBack:
    case kStateFalling:
    case kStateLanding6: {
      const float distance = std::sqrt(slideX * slideX + slideY * slideY);
      const float step = speedFactor * speed;
      if (distance > step) {
        const float length = distance - step;
        // The offset keeps its direction and loses one step of length. Example: (30,40) has
        // distance 50; a step of 10 gives length 40, so the offset becomes (24,32).
        slideX = slideX / distance * length;
        slideY = slideY / distance * length;
        return;
      }
      slideX = slideY = 0;
      if (state == kStateSwapOut) {
        state = kStateSwapped;
        speedFactor = 1.0f;
      } else if (state == kStateSwapBack) {
        state = kStateIdle;
        partner = nullptr;
        speedFactor = 1.0f;
      } else if (state == kStateFalling) {
        EField* next = board->neighbour(this, 0, 1);
        if (!next)
          state = kStateLanding;
        else if (!next->isMoving())
          state = board->isReceivingCell(next) ? kStateIdle : kStateLanding;
      } else {
        state = kStateLanding;
      }
      return;
    }
    case kStateSwapped: {
      EField* other = partner;
      // A partner that left the swap (its figure detached or released) leaves this cell alone.
      if (!other || (other->state != kStateSwapOut && other->state != kStateSwapped)) {
        state = kStateIdle;
        partner = nullptr;
        return;
      }
      // The first cell to reach the swapped state waits until its partner reaches it too.
      if (other->state != kStateSwapped) return;
      state = other->state = kStateIdle;
      // When the board refuses the swap, the figures are exchanged back. Both cells then slide
      // home as a swap back, which overrides the swap-out state that moveFigureFrom set.
      if (board->completeSwap(this, other)) return;
      moveFigureFrom(other, false);
      state = other->state = kStateSwapBack;
      return;
    }
    case kStateLanding:
      state = kStateIdle;
      slideX = slideY = 0;
      speedFactor = 1.0f;
      // Landing lasts one update. The cell is then reported to the board as landed, and a bounce
      // effect starts, which joins this cell's effect list.
      board->addLanded(this);
      new EEffectBounce(this);
      return;
    default:
      return;
  }
}

}  // namespace NSMatch3
