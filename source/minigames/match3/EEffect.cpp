/*
 * Timed visual effects for the match-3 board, each listed in its target element's effects list. A
 * new effect first ends any effect with the same key on that target, so one of each key runs at a
 * time. Subclasses move the target from elapsed and duration in step, and undo or pass on their
 * work in finish. A match of four slides its cells to the first cell, then makes it implode, and
 * the implosion hands the cell to the board's clear list. Memory comes from the recycled storage.
 */
#include "minigames/match3/EEffect.h"

#include <cmath>

#include "host/system/HostRandom.h"
#include "minigames/HoRecycledStorage.h"
#include "minigames/match3/EField.h"
#include "minigames/match3/EFigure.h"
#include "minigames/match3/ETable.h"
#include "platform/KGame.h"

namespace NSMatch3 {

namespace {

constexpr float kPi = 3.14159265358979f;

}  // namespace

void* EEffectBase::operator new(std::size_t size) { return recycledAllocate(size); }

// The sized delete gives the pool back the size of the block it handed out.
void EEffectBase::operator delete(void* memory, std::size_t size) { recycledFree(memory, size); }

EEffect::EEffect(EElement* effectTarget, int effectKey) : key(effectKey), target(effectTarget) {
  for (int i = 0; i < target->effects.count; i++) {
    EEffect* other = target->effects.data[i];
    // The old effect is finished but stays in the list.
    if (other->key == key) other->finishNow();
  }
  target->effects.add(this);
}

void EEffect::finish() {
  // The chained effect joins the target's list once; nulling it stops a second finish from adding
  // it again.
  if (!chained) return;
  target->effects.add(chained);
  chained = nullptr;
}

void EEffect::finishNow() {
  // The finished flag makes finishNow run its callback and finish only once.
  if (finished) return;
  finished = true;
  if (callback) callback->effectFinished(this, 0);
  finish();
}

EEffectImplode::EEffectImplode(EField* cell, ETable* owner) : EEffect(cell, kKeyImplode), board(owner) {
  duration = 100;
  cell->markBusy();
}

void EEffectImplode::step() {
  EField* cell = static_cast<EField*>(target);
  cell->markBusy();
  // t runs from 0 to 1 at elapsed 99. The scale pulses twice and dies away: it is 0 at t 0, 0.5
  // and 1, and 1.5·e^-0.5 ≈ 0.91 at t 0.25.
  const float t = static_cast<float>(elapsed) / static_cast<float>(duration - 1);
  const float s = std::fabs(std::sin(2 * kPi * t)) * 1.5f * std::exp(-2 * t);
  if (cell->figure) cell->figure->scaleX = cell->figure->scaleY = s;
}

void EEffectImplode::finish() {
  EEffect::finish();
  EField* cell = static_cast<EField*>(target);
  // Only a cell that still holds a figure is queued for clearing.
  if (cell->figure) board->addToClear(cell);
}

EEffectMatch4::EEffectMatch4(EField* first, const EArray<EField*, 0>& list, ETable* owner)
    : EEffect(first, kKeyMatch4), board(owner) {
  duration = 30;
  // Cells beyond kMaxCells are ignored.
  for (int i = 0; i < list.count && cellCount < kMaxCells; i++) {
    cells[cellCount++] = list.data[i];
    list.data[i]->markBusy();
  }
  if (EFigure* figure = first->figure) {
    // Removing and then adding the figure moves it to the end of liveFigures without duplicating
    // it.
    board->liveFigures.removeValue(figure);
    board->liveFigures.add(figure);
  }
}

void EEffectMatch4::step() {
  EField* first = static_cast<EField*>(target);
  const float share = static_cast<float>(elapsed) / static_cast<float>(duration);
  for (int i = 0; i < cellCount; i++) {
    EField* cell = cells[i];
    cell->markBusy();
    if (cell == first) continue;
    // Each other cell slides toward the first cell; at share 0.5 its pivot is half the distance.
    cell->pivotX = (first->posX - cell->posX) * share;
    cell->pivotY = (first->posY - cell->posY) * share;
  }
}

void EEffectMatch4::finish() {
  EEffect::finish();
  EField* first = static_cast<EField*>(target);
  for (int i = 0; i < cellCount; i++) {
    EField* cell = cells[i];
    if (cell == first) continue;
    cell->pivotX = cell->pivotY = 0;
    board->addToClear(cell);
    cell->markBusy();
  }
  // The implosion registers itself with the cell in its constructor, so no pointer is kept here.
  if (first->figure) new EEffectImplode(first, board);
}

EEffectBounce::EEffectBounce(EField* cell) : EEffect(cell, kKeyBounce) {
  duration = 100;
  // The bounce makes one to five whole swings over its 100 ticks.
  frequency = static_cast<float>(1 + runtimeRand() % 5);
  baseScaleX = cell->scaleX;
  baseScaleY = cell->scaleY;
  cellWidth = cell->width;
}

void EEffectBounce::step() {
  EField* cell = static_cast<EField*>(target);
  const float t = static_cast<float>(elapsed) / static_cast<float>(duration);
  const float d = std::sin(frequency * t * 2 * kPi) * amplitude / std::exp(damping * t);
  cell->scaleX = baseScaleX + d;
  cell->scaleY = baseScaleY + d;
  cell->pivotY = cellWidth * d * 0.5f;
}

void EEffectBounce::finish() {
  EEffect::finish();
  // The pivot is cleared and the scale set to 1, not to the saved base scale.
  target->pivotX = target->pivotY = 0;
  target->scaleX = target->scaleY = 1.0f;
}

EEffectWhirl::EEffectWhirl(EElement* node, float swing, float seconds) : EEffect(node, kKeyWhirl), amplitude(swing) {
  const float ticks = seconds * 100.0f;
  // Negative, not-a-number or beyond a day of ticks: no steps, or a day of them.
  duration = ticks >= 1.0f ? (ticks < 8640000.0f ? static_cast<uint32_t>(ticks) : 8640000u) : 0;
  const double r = static_cast<double>(static_cast<uint32_t>(randomNumber()));
  // r / 2^32 lies in [0, 1), so the sign flips when it is below 1/1.95, about 51% of draws.
  if (r / 4294967296.0 * 1.95 + 1.0 < 2.0) amplitude = -amplitude;
  baseX = node->posX;
  baseY = node->posY;
}

void EEffectWhirl::step() {
  // t runs 0 to 2, so x makes two sine periods and y one, and both end back at the base point; at
  // t 0.5, x is at base and y is amplitude away.
  const float t = 2.0f * static_cast<float>(elapsed) / static_cast<float>(duration);
  target->posX = baseX + std::sin(2 * kPi * t) * amplitude;
  target->posY = baseY + std::sin(kPi * t) * amplitude;
}

}  // namespace NSMatch3
