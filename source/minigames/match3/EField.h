// A cell of a match-3 board: its flags from the level, the figure it holds and how that figure moves home
// (swapping, falling, landing), its spawner, its lock and match list, and its glow and light wave.
#pragma once

#include <cstdint>

#include "core/EArray.h"
#include "core/EValue.h"
#include "minigames/match3/EElement.h"

namespace NSMatch3 {

struct EInfoCell;
class EFigure;
class ESpawner;
class ETable;

// Cell states: what the figure in the cell is doing.
enum EFieldState : int32_t {
  kStateIdle = 0,
  kStateSwapOut = 1,
  kStateSwapped = 2,
  kStateSwapBack = 3,
  kStateFalling = 4,
  kStateLanding6 = 6,
  kStateLanding = 7,
};

class EField : public EElement {
 public:
  EField();
  ~EField() override;
  void update() override;
  // Flags, initial figure (with its "e_m3_on_spawn" call) and spawner from the level's cell.
  virtual void initialize(const EInfoCell& info, ETable* owner);

  // The figure becomes this cell's (its "row" and "column" values, parent node); an idle cell starts falling.
  void placeFigure(EFigure* figure);
  // Unlinks the figure and returns it (null when empty); the cell becomes idle.
  EFigure* takeFigure();
  // Takes the figure of `from` (and gives it this cell's figure, if any); `from`'s figure slides in from
  // where it stood.
  void moveFigureFrom(EField* from, bool bothFall);
  // Back to rest for a detach: effects dropped, idle, offsets 0, "sleep_time" -1, unlocked, no match list.
  void resetForDetach();
  // Clears the lock and match list (lock -1 for every cell of the list).
  void clearMatchList();

  bool isMoving() const { return state != kStateIdle; }
  bool isLocked() const { return lockCount >= 0; }

  ETable* board = nullptr;
  bool active = false, noFill = false, frozen = false, noMatch = false;
  int32_t column = 0, row = 0;
  EFigure* figure = nullptr;
  float slideX = 0, slideY = 0;
  float speedFactor = 1.0f;
  float slideAngle = 0;
  int32_t state = kStateIdle;
  ESpawner* spawner = nullptr;
  EField* partner = nullptr;
  int32_t lockCount = -1;
  EArray<EField*, 0> matchList;
  float hintGlow = 0;
  float lightCounter = 0, lightPeriod = 10.0f;
  bool clip = false;
  EValue sleepTime;
  bool skip = false;

 private:
  void stepMovement(float speed);
};

}  // namespace NSMatch3
