// The bubble shooter's gun: aiming at the pointer, firing, loading the next bubble and switching the two.
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "core/HoAngleTables.h"
#include "host/system/HostRandom.h"
#include "minigames/bubble/HoSceneBubbleShooter.h"
#include "minigames/bubble/HoSceneBubbleShooterFigure.h"
#include "script/HoScriptContext.h"

namespace {

constexpr float kDegrees = 57.29578f;
constexpr float kTiny = 1e-6f;

// The crossing of the line y = k x + b with the line through two points; false when they are parallel.
bool crossLine(float k, float b, float x1, float y1, float x2, float y2, float* x, float* y) {
  const float slope = (y2 - y1 + kTiny) / (x2 - x1 + kTiny);
  if (slope == k) return false;
  const float offset = y1 - x1 * slope;
  *x = (offset - b) / (k - slope);
  // The height from the flatter of the two lines: a near-vertical line loses it to rounding.
  *y = std::fabs(slope) < std::fabs(k) ? slope * *x + offset : k * *x + b;
  return true;
}

// The point an element is drawn around, in scene space.
void centreOf(ESceneElement* element, float* x, float* y) {
  *x = element->transform.absX.number;
  *y = element->transform.absY.number;
}

}  // namespace

void HoSceneBubbleShooter::aim() {
  if (!gun) return;
  float px = 0, py = 0;
  if (HoScriptContext* context = scriptContext) {
    HoScriptContext* global = context->globalContext();
    if (const HoScriptVariable* x = global->variables.find(names.pointerX)) px = numberOf(*x->value);
    if (const HoScriptVariable* y = global->variables.find(names.pointerY)) py = numberOf(*y->value);
  }
  float gx, gy;
  centreOf(gun, &gx, &gy);
  float angle = std::atan2(px - gx, py - gy) * kDegrees;
  if (angle < 0) angle += 360;
  if (angle > 260) angle = 260.1f;
  if (angle < 100) angle = 99.9f;
  gun->angle.setNumber(angle);
  gun->markTracksChanged();
  if (angle < 100 || angle > 260) return;
  const float k = (py - gy + kTiny) / (px - gx + kTiny), b = gy - gx * k;
  float x = aimX, y = aimY;
  if (!crossLine(k, b, corners[0], corners[1], corners[2], corners[3], &x, &y)) return;
  if (x < corners[0])
    crossLine(k, b, corners[6], corners[7], corners[0], corners[1], &x, &y);
  else if (x > corners[2])
    crossLine(k, b, corners[4], corners[5], corners[2], corners[3], &x, &y);
  aimX = x;
  aimY = y;
}

void HoSceneBubbleShooter::fire() {
  if (cooldown >= 1 || bullet || busy != 0 || !place0) return;
  float startX, startY;
  centreOf(place0, &startX, &startY);
  bullet = new Figure(this, templateAt(currentKind), currentKind);
  bullet->stamp = frameCounter;
  const float angle = std::atan2(aimX - startX, aimY - startY) * kDegrees;
  bulletDx = tableSin(angle);
  bulletDy = tableCos(angle);
  bullet->moveTo(startX, startY);
  hideElement(place0);
  shots += 1;
  cannonball = templateNumber(templateAt(currentKind), names.cannonball) != 0;
  fireBubbleEvent(names.onGunFired, bullet);
}

void HoSceneBubbleShooter::loadNextBubble() {
  const int n = templateCount();
  if (!place0 || place0->visible || n < 1) return;
  if (m_present.count < n) m_present.setAt(n - 1, 0);
  for (int k = 0; k < n; k++) m_present.data[k] = 0;
  for (int i = 0; i < grid.count; i++)
    if (const Figure* bubble = grid.data[i]->bubble; bubble && bubble->kind >= 0 && bubble->kind < n)
      m_present.data[bubble->kind] = 1;

  // Templates with a chance take it; the others share what is left, except those that may not come now.
  float sum = 0;
  int free = 0;
  for (int k = 0; k < n; k++) {
    ESceneElement* element = templateAt(k);
    const float chance = templateNumber(element, names.chance);
    if (chance > 0) {
      sum += chance;
    } else if (templateNumber(element, names.gunshotDisable) != 0 || k == nextKind || !m_present.data[k]) {
      sum += chance;
    } else {
      free++;
    }
  }
  float scale = 1;
  if (sum > 100) {
    scale = sum * 0.01f;
    sum = 100;
  }
  const float share = free > 0 ? (100 - sum) / static_cast<float>(free) : 0.0f;
  const float r = static_cast<float>(runtimeRand() % 100);
  int chosen = 0;
  float total = 0;
  for (int k = 0; k < n; k++) {
    ESceneElement* element = templateAt(k);
    const float chance = templateNumber(element, names.chance);
    float weight = 0;
    if (chance > 0)
      weight = chance;
    else if (!(templateNumber(element, names.gunshotDisable) != 0 || k == nextKind || !m_present.data[k]))
      weight = share;
    total += 1 / scale * weight;
    if (total > r) {
      chosen = k;
      break;
    }
  }

  currentKind = nextKind;
  nextKind = chosen;
  showTemplateInPlace(place0, templateAt(currentKind));
  showTemplateInPlace(place1, templateAt(nextKind));
  showElement(place0);
  float x, y;
  centreOf(place0, &x, &y);
  // The event's bubble is a passing one of the current kind at the gun's place.
  Figure shown(this, templateAt(currentKind), currentKind);
  shown.moveTo(x, y);
  fireBubbleEvent(names.onGunAddFigure, &shown);
}

void HoSceneBubbleShooter::switchBubbles() {
  if (bullet || !setUpDone) return;
  showTemplateInPlace(place0, templateAt(nextKind));
  showTemplateInPlace(place1, templateAt(currentKind));
  const int kind = currentKind;
  currentKind = nextKind;
  nextKind = kind;
  callMiniGameEvent(this, names.onGunChangeFigure);
}
