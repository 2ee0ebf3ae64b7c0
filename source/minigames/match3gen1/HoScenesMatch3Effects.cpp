/*
 * Bodies of the board's effects. Each step changes a figure's position or scale, destroys figures
 * on the board, or draws, and sets finished when done; finish then runs the callbacks and hands a
 * successor chained with then to the same figure, where it may first supersede the figure's
 * earlier effects. An effect deletes its unstarted successor with itself, but not one already
 * appended to the figure's list. The board shake is built without a figure, and the scene keeps a
 * pointer to it while it runs.
 */
#include "minigames/match3gen1/HoScenesMatch3Effects.h"

#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "core/HoAngleTables.h"
#include "host/system/HostRandom.h"
#include "minigames/match3/Match3Numbers.h"

using NSMatch3::truncToInt;

// Since each successor's destructor does the same, deleting a chain head deletes every unstarted
// effect behind it.
HoScenesMatch3::Effect::~Effect() {
  if (next && !nextStarted) delete next;
}

void HoScenesMatch3::Effect::supersede() {
  if (!figure || !supersedes() || figure->effects.count == 0) return;
  for (auto* node = figure->effects.first; node && node != figure->effects.last; node = node->next)
    node->value->finished = true;
}

// Each callback is unlinked before it runs, so it runs only once even if finish is called again;
// nextStarted keeps a second call from appending the successor twice, and a null figure, as a
// thunderbolt can leave, ends the chain here.
void HoScenesMatch3::Effect::finish() {
  if (scene && callbacks.count > 0) {
    while (callbacks.first) {
      const Callback callback = callbacks.first->value;
      callbacks.unlink(callbacks.first);
      callback(scene, figure);
    }
  }
  if (figure && next && !nextStarted) {
    next->figure = figure;
    next->supersede();
    figure->effects.append(next);
    nextStarted = true;
  }
}

// ---- move ---------------------------------------------------------------------------------------------------

HoScenesMatch3::EffectMove::EffectMove(HoScenesMatch3* owner, Figure* target, float toX, float toY, float moveSpeed)
    : Effect(owner, target, 1), targetX(toX), targetY(toY), speed(moveSpeed) {
  // Setting moving at once makes a ping-pong stepped before this move ends finish immediately.
  if (figure) figure->moving = true;
}

// The step limit, fixed on the first step, is three times the steps the distance needs: distance
// 100 at speed 10 gives 30. Each step moves speed units toward the target; within 1.5 speed, or at
// the limit, the figure snaps there. Distance 14 at speed 10 snaps at once, and speed 0 gives
// limit 0, which also snaps.
void HoScenesMatch3::EffectMove::step() {
  const float dx = targetX - figure->x, dy = targetY - figure->y;
  const float d = std::sqrt(dx * dx + dy * dy);
  if (firstStep) {
    firstStep = false;
    // A move without a positive speed jumps at once.
    const int32_t limit = speed > 0 ? truncToInt(d / speed * 3) : 0;
    stepLimit = static_cast<uint32_t>(limit > 0 ? limit : 0);
    stepCount = 0;
  }
  if (stepCount >= stepLimit || speed * 1.5f > d) {
    if (stepCount < stepLimit) stepCount++;
    figure->x = targetX;
    figure->y = targetY;
    finished = true;
    return;
  }
  stepCount++;
  figure->moving = true;
  figure->x += dx / d * speed;
  figure->y += dy / d * speed;
}

// moving is cleared and justArrived set before the callbacks run, so they see the arrival.
void HoScenesMatch3::EffectMove::finish() {
  figure->moving = false;
  figure->justArrived = true;
  Effect::finish();
}

// ---- shake --------------------------------------------------------------------------------------------------

HoScenesMatch3::EffectShake::EffectShake(HoScenesMatch3* owner, Figure* target, float amplitude)
    : Effect(owner, target, 3), swing(2 * amplitude + 1), counter(amplitude), stepSize(10 / amplitude) {}

// Each half-swing moves stepSize per step until counter reaches swing, then reverses with one
// swing fewer. Amplitude 2 gives swing 5, counter 2, stepSize 5: moves of +15, -20, +15, -10,
// ending on the start x when swing drops to 1.
void HoScenesMatch3::EffectShake::step() {
  if (swing > counter) {
    figure->x += direction ? stepSize : -stepSize;
    counter += 1;
    return;
  }
  swing -= 1;
  counter = 0;
  direction = !direction;
  if (swing < 2) finished = true;
}

// ---- implode, expand ----------------------------------------------------------------------------------------

void HoScenesMatch3::EffectImplode::step() {
  // Each axis above 0.1 shrinks by rate, clamped at 0; it ends on the first step where neither
  // shrinks. Scale 1 at rate 0.3 goes 0.7, 0.4, 0.1 and ends on the fourth step.
  bool shrank = false;
  for (float* scale : {&figure->scaleX, &figure->scaleY})
    if (*scale > 0.1f) {
      *scale -= rate;
      if (*scale < 0) *scale = 0;
      shrank = true;
    }
  if (!shrank) finished = true;
}

// The sign of rate picks growing or shrinking toward targetScale, clamped there; a zero rate ends
// on the first step.
void HoScenesMatch3::EffectExpand::step() {
  bool changed = false;
  for (float* scale : {&figure->scaleX, &figure->scaleY}) {
    if (rate > 0 && *scale < targetScale) {
      *scale += rate;
      if (*scale > targetScale) *scale = targetScale;
      changed = true;
    } else if (rate < 0 && *scale > targetScale) {
      *scale += rate;
      if (*scale < targetScale) *scale = targetScale;
      changed = true;
    }
  }
  if (!changed) finished = true;
}

// ---- removal ------------------------------------------------------------------------------------------------

void HoScenesMatch3::EffectRemoveFigure::finish() {
  // The destroyed event, callbacks and chain all run before the cell is emptied; the figure the
  // cell holds is reset, which need not be this effect's figure.
  scene->fireFigureEvent(scene->names.onDestroyed, figure, true);
  Effect::finish();
  Cell* cell = figure->cell;
  if (cell && cell->occupied) {
    if (cell->figure) scene->resetFigure(cell->figure);
    cell->figure = nullptr;
    cell->occupied = false;
  }
}

// ---- landing bounce -----------------------------------------------------------------------------------------

void HoScenesMatch3::EffectPingPong::step() {
  // A bounce that could never rise or never come down ends at once.
  if (figure->moving || !(startSpeed > 0)) {
    finished = true;
    return;
  }
  // The offset kept in top becomes the apex y: from y 200 with offset 30 the apex is 170, each
  // reached apex moves it 5 toward base, so the bounce ends when top reaches 200 after six rises.
  if (!started) {
    started = true;
    const float offset = top;
    top = figure->y - offset;
    base = figure->y;
  }
  if (speed > 0) {
    if (figure->y > top) {
      figure->y -= speed;
      speed -= 1;
      // A rise whose speed runs out short of its apex counts as reaching it, so that every bounce lowers
      // the next one and the bounce ends (an offset equal to the sum of the speeds would bounce forever).
      if (speed <= 0) top += 5;
    } else {
      top += 5;
      speed = 0;
    }
  } else {
    if (figure->y < base) {
      figure->y -= speed;
      speed -= 1;
    } else {
      speed = startSpeed;
    }
  }
  if (top >= base) {
    figure->y = base;
    finished = true;
  }
}

// ---- change of kind -----------------------------------------------------------------------------------------

void HoScenesMatch3::EffectChangeFigure::step() {
  // One step finishes it. The destroyed event fires even when kindTo or its background is missing;
  // otherwise size comes from the new kind's background template and both layers are rebuilt, the
  // foreground cleared when the kind has none.
  finished = true;
  scene->fireFigureEvent(scene->names.onDestroyed, figure, true);
  if (!kindTo || !kindTo->background) return;
  figure->color = kindTo->color;
  figure->type = kindTo->type;
  figure->width = kindTo->background->baseWidth * numberOr(kindTo->background->sx, 1.0f);
  figure->height = kindTo->background->baseHeight * numberOr(kindTo->background->sy, 1.0f);
  figure->scaleX = figure->scaleY = 1;
  scene->setLayer(figure, &figure->background, kindTo, 1);
  figure->destroying = false;
  figure->justArrived = false;
  if (kindTo->foreground) {
    scene->setLayer(figure, &figure->foreground, kindTo, 2);
  } else {
    scene->clearLayer(&figure->foreground, figure->foreground.animating);
  }
  // A special kind shakes the board: a running shake gets 50 more steps, otherwise a new one
  // starts and is kept in boardShake.
  if (kindTo->type & kSpecial) {
    if (scene->boardShake) {
      scene->boardShake->stepLimit += 50;
    } else {
      scene->boardShake = new EffectShakeTable(scene);
      scene->startSceneEffect(scene->boardShake);
    }
  }
}

// ---- thunderbolt --------------------------------------------------------------------------------------------

HoScenesMatch3::EffectThunderbolt::EffectThunderbolt(HoScenesMatch3* owner, Figure* target)
    : Effect(owner, target, 10), startCell(target ? target->cell : nullptr), startFigure(target),
      startSerial(target ? target->serial : 0) {
  // Each arm destroys unshielded figures out to a wall or the board edge; shielded ones stay but
  // still lengthen it. Length is cells walked times cell height for up and down, width for left
  // and right: three cells 40 wide with a 60-high picture give 120 and scale 2. An arm with no
  // cells is switched off.
  endTime = scene->playClock() + 200;
  Figure* picture = scene->thunderboltPicture;
  if (!picture || !startCell) {
    finished = true;
    return;
  }
  picture->background.visible = true;
  const int c = startCell->column, r = startCell->row;
  arms[0] = r > 0;
  arms[1] = c < scene->columns - 1;
  arms[2] = r < scene->rows - 1;
  arms[3] = c > 0;
  static const int kSteps[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  for (int arm = 0; arm < 4; arm++) {
    if (!arms[arm]) continue;
    int walked = 0;
    for (int column = c + kSteps[arm][0], row = r + kSteps[arm][1]; scene->onBoard(column, row);
         column += kSteps[arm][0], row += kSteps[arm][1]) {
      Cell* cell = scene->cellAt(column, row);
      if (cell->type & kWall) break;
      if (cell->occupied && cell->figure && !(cell->figure->type & kShielded))
        scene->destroyFigure(cell->figure, false, 0);
      walked++;
    }
    lengths[arm] = static_cast<float>(walked) * (arm % 2 == 0 ? scene->cellHeight : scene->cellWidth);
    arms[arm] = walked > 0;
    scales[arm] = picture->height != 0 ? lengths[arm] / picture->height : 0;
  }
}

// The end time is reset on the first step so the 200 clock units count from the first draw. Each
// arm reuses the one picture figure, stretched to its length, turned 90 for sideways arms and
// shifted half a length, so a 120 right arm spans the start centre to 120 right of it.
void HoScenesMatch3::EffectThunderbolt::step() {
  const double clock = scene->playClock();
  if (firstStep) {
    firstStep = false;
    endTime = clock + 200;
  }
  Figure* picture = scene->thunderboltPicture;
  if (!picture || !startCell) {
    finished = true;
    return;
  }
  for (int arm = 0; arm < 4; arm++) {
    if (!arms[arm]) continue;
    picture->x = startCell->centreX;
    picture->y = startCell->centreY;
    picture->scaleX = 1;
    picture->scaleY = scales[arm];
    picture->angle = arm % 2 == 0 ? 0.0f : 90.0f;
    const float half = picture->scaleY * picture->height / 2;
    switch (arm) {
      case 0: picture->y -= half; break;
      case 1: picture->x += half; break;
      case 2: picture->y += half; break;
      default: picture->x -= half; break;
    }
    scene->updateFigureTransform(picture);
    scene->drawLayer(&picture->background, picture->screenLeft, picture->screenTop, picture->drawnWidth,
                     picture->drawnHeight, picture->angle);
  }
  if (clock >= endTime) {
    finished = true;
    picture->background.visible = false;
    // The chain goes on only on the figure that was destroyed here, not on one that fell in since.
    Figure* now = startCell->occupied ? startCell->figure : nullptr;
    figure = now && now == startFigure && !now->free && now->serial == startSerial ? now : nullptr;
  }
}

void HoScenesMatch3::EffectThunderbolt::finish() { Effect::finish(); }

// ---- bomb, timer --------------------------------------------------------------------------------------------

void HoScenesMatch3::EffectBomb::step() {
  if (stepCount >= 100 || !cell) {
    finished = true;
    return;
  }
  if (stepCount == 0 && cell->occupied && figure) {
    scene->setLayer(figure, &figure->overlay, scene->explosionKind, 1);
    figure->overlay.duration = 50;
    figure->drawLayer = 2;
  }
  const int c = cell->column, r = cell->row;
  static const int kNeighbours[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {1, -1}, {1, 0}, {1, 1}, {0, -1}, {0, 1}};
  for (const auto& offset : kNeighbours) {
    Cell* other = scene->cellAt(c + offset[0], r + offset[1]);
    if (other && other->occupied && other->figure && !(other->figure->type & kShielded))
      scene->destroyFigure(other->figure, false, 0);
  }
  stepCount++;
}

// Ends 100 ticks after construction, a plain wait inside a chain.
HoScenesMatch3::EffectTimer::EffectTimer(HoScenesMatch3* owner, Figure* target)
    : Effect(owner, target, 12), endTick(owner->tickCounter + 100) {}

void HoScenesMatch3::EffectTimer::step() {
  if (scene->tickCounter >= endTick) finished = true;
}

// ---- board shake --------------------------------------------------------------------------------------------

HoScenesMatch3::EffectShakeTable::EffectShakeTable(HoScenesMatch3* owner) : Effect(owner, nullptr, 13) {
  stepLimit = 25;
  if (scene->board && scene->board->table) {
    homeX = numberOf(scene->board->table->x);
    homeY = numberOf(scene->board->table->y);
  }
}

// Acts at most once per tick, alternating a random shift of the table with a return home.
// Amplitude is board width times scale over 150, truncated: 600 wide at scale 1 gives 4. The
// default 25 steps give 13 shifts and 12 returns, then a final reset home.
void HoScenesMatch3::EffectShakeTable::step() {
  if (!scene->board) {
    scene->boardShake = nullptr;
    finished = true;
    return;
  }
  ESceneElement* table = scene->board->table;
  const float amplitude = static_cast<float>(truncToInt(scene->board->width * scene->board->scaleX / 150));
  if (lastTick >= scene->tickCounter) return;
  if (stepCount >= stepLimit) {
    table->x.setNumber(homeX);
    table->y.setNumber(homeY);
    stepCount++;
    finished = true;
    return;
  }
  if (offsetPhase) {
    const float angle = static_cast<float>(runtimeRand() % 360);
    // Only numeric coordinates are shifted; the return phase writes home back as numbers.
    if (table->x.kind == EValueKind::Number) table->x.number += amplitude * tableSin(angle);
    if (table->y.kind == EValueKind::Number) table->y.number += amplitude * tableCos(angle);
    offsetPhase = false;
  } else {
    table->x.setNumber(homeX);
    table->y.setNumber(homeY);
    offsetPhase = true;
  }
  stepCount++;
  lastTick = scene->tickCounter;
}

void HoScenesMatch3::EffectShakeTable::finish() {
  // The pointer is cleared only if it still points here, so a newer shake stays tracked.
  if (scene->boardShake == this) scene->boardShake = nullptr;
  Effect::finish();
}
