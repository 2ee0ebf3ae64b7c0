// Effects that move, turn, size or highlight an element or drive a value: move, tick, wobble, wobble once,
// rotate, rotate to, rotate around, hover.
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffectKinds.h"
#include "SceneObjects/HoScene.h"
#include "core/EArray.h"
#include "core/HoAngleTables.h"
#include "core/HoBuiltinNames.h"
#include "script/HoScriptContext.h"

namespace N = HoBuiltinNames;

namespace {

constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

// Brings an angle into [0, 360) by whole turns.
float wrapDegrees(float degrees) {
  if (!std::isfinite(degrees)) return 0;
  while (degrees >= 360) degrees -= 360;
  while (degrees < 0) degrees += 360;
  return degrees;
}

// Both the position values and the forced position are set, with position forcing on.
void setForcedPosition(ESceneElement* element, float x, float y) {
  element->forces.position = 1;
  element->x.setNumber(x);
  element->y.setNumber(y);
  element->forced.x = x;
  element->forced.y = y;
}

// The elements with a running one-shot wobble.
EArray<ESceneElement*, 0>& wobblingElements() {
  static EArray<ESceneElement*, 0> list;
  return list;
}

}  // namespace

// ---- move ---------------------------------------------------------------------------------------------

HoEffectMove::HoEffectMove(ESceneElement* e, KVector2 to, float height, float seconds)
    : HoEffect(e, HO_EFFECT_MOVE), target(to) {
  start = e ? KVector2{numberOf(e->x), numberOf(e->y)} : KVector2{};
  // a is the direction to the target with y flipped to point up. The apex lies height off the
  // midpoint, at angle b from that line and r from the start. control = 2 × apex − midpoint puts
  // the curve's point at t = 0.5 on the apex. Start (0, 0), target (100, 0) and height 20 give
  // apex (50, −20) and control (50, −40).
  const float a = std::atan2(start.y - target.y, target.x - start.x);
  const float half = std::hypot(target.x - start.x, target.y - start.y) / 2;
  const float b = std::atan2(height, half);
  const float r = std::sqrt(half * half + height * height);
  const KVector2 apex{start.x + r * std::cos(a + b), start.y - r * std::sin(a + b)};
  control = {2 * apex.x - (start.x + target.x) / 2, 2 * apex.y - (start.y + target.y) / 2};
  duration = ticksOf(seconds);
}

void HoEffectMove::update() {
  HoEffect::update();
  if (!element) return;
  // When done, the element is put exactly on the target.
  if (done) {
    setForcedPosition(element, target.x, target.y);
    return;
  }
  // Two linear steps give the quadratic Bezier point at t = count / duration.
  const float t = static_cast<float>(count) / static_cast<float>(duration);
  const float ax = start.x + (control.x - start.x) * t, bx = control.x + (target.x - control.x) * t;
  const float ay = start.y + (control.y - start.y) * t, by = control.y + (target.y - control.y) * t;
  setForcedPosition(element, ax + (bx - ax) * t, ay + (by - ay) * t);
}

KVector2 setVectorLength(KVector2 vector, float length) {
  if (length == 0) return {0, 0};
  const float current = std::sqrt(vector.x * vector.x + vector.y * vector.y);
  if (current == 0) return {length, 0};
  return {vector.x / current * length, vector.y / current * length};
}

// ---- tick ---------------------------------------------------------------------------------------------

HoEffectTick::HoEffectTick(ESceneElement* e, EValue* driven, float target, float seconds)
    : HoEffect(e, HO_EFFECT_TICK), value(driven), targetNumber(target) {
  duration = ticksOf(seconds);
}

void HoEffectTick::update() {
  // A value that is not a number ends the effect. Each tick moves the value by its remaining
  // distance divided by the ticks left, so it lands on the target from wherever it is: from 0 to
  // 10 over 5 ticks it goes to 2, then 4.
  if (!value || value->kind != EValueKind::Number) {
    done = 1;
    return;
  }
  // No tick left (a duration of 0): the target at once.
  if (count >= duration)
    value->setNumber(targetNumber);
  else
    value->setNumber(value->number + (targetNumber - value->number) / static_cast<float>(duration - count));
  HoEffect::update();
}

void HoEffectTick::supersede(HoEffect* other) {
  // The cast is reached only after the kind check.
  if (other && other != this && other->kind == kind && static_cast<HoEffectTick*>(other)->value == value)
    other->done = 1;
}

// ---- wobble -------------------------------------------------------------------------------------------

HoEffectWobble::HoEffectWobble(ESceneElement* e, float stepSize, float range)
    : HoEffect(e, HO_EFFECT_WOBBLE),
      baseWidth(e ? e->baseWidth : 0),
      baseHeight(e ? e->baseHeight : 0),
      step(stepSize),
      amount(range) {
  duration = kEffectEndless;
}

void HoEffectWobble::update() {
  // Nothing changes while the element's a is 0.
  if (!element || numberOf(element->a) == 0) return;
  float& w = element->baseWidth;
  float& h = element->baseHeight;
  // Width grows by step up to baseWidth + amount, then height does; then width shrinks back, then
  // height, and the cycle repeats. With base 100, amount 10 and step 2, each phase takes five
  // ticks.
  if (!growing) {
    if (w < baseWidth + amount)
      w += step;
    else if (h < baseHeight + amount)
      h += step;
    else
      growing = 1;
  } else {
    if (w > baseWidth)
      w -= step;
    else if (h > baseHeight)
      h -= step;
    else
      growing = 0;
  }
}

// ---- wobble once --------------------------------------------------------------------------------------

HoEffectWobbleOnce::HoEffectWobbleOnce(ESceneElement* e)
    : HoEffect(e, HO_EFFECT_WOBBLE_ONCE),
      savedSx(e ? numberOf(e->sx) : 0),
      savedSy(e ? numberOf(e->sy) : 0),
      baseWidth(e ? e->baseWidth : 0),
      baseHeight(e ? e->baseHeight : 0),
      targetSx(savedSx),
      targetSy(savedSy) {
  // The effect ends when the factor decays below 0.01 or the element's a is 0.
  duration = kEffectEndless;
  if (e) wobblingElements().add(e);
}

// The destructor and finish both restore, and restored makes any later call do nothing.
HoEffectWobbleOnce::~HoEffectWobbleOnce() { restoreScale(); }

bool HoEffectWobbleOnce::isWobbling(ESceneElement* e) {
  EArray<ESceneElement*, 0>& list = wobblingElements();
  for (int i = 0; i < list.count; i++)
    if (list.data[i] == e) return true;
  return false;
}

void HoEffectWobbleOnce::update() {
  if (!element || numberOf(element->a) == 0) {
    done = 1;
    return;
  }
  // phase is in degrees, advanced by speed and kept at most 360.
  phase += speed;
  if (phase > 360) phase -= 360;
  // A decay of 0 holds the factor at 1, so the wobble never shrinks and ends only through a.
  if (decay == 0) factor = 1;
  float s = tableSin(phase) * amplitudeX, c = tableCos(phase) * amplitudeY;
  if (decay != 0) {
    s *= factor;
    c *= factor;
  }
  // A target of 0 counts as 1. When s is −0.2 the new sx is 0.8 × target, and a smoothing of 5
  // moves only a fifth of the way, from 1 to 0.96.
  float newSx = (targetSx != 0 ? targetSx : 1) * (s + 1);
  float newSy = (targetSy != 0 ? targetSy : 1) * (c + 1);
  EValue* sx = element->getPropertyAddress(N::sx);
  EValue* sy = element->getPropertyAddress(N::sy);
  if (smoothing != 0) {
    newSx = numberOf(*sx) + (newSx - numberOf(*sx)) / smoothing;
    newSy = numberOf(*sy) + (newSy - numberOf(*sy)) / smoothing;
  }
  sx->setNumber(newSx);
  sy->setNumber(newSy);
  if (decay != 0) {
    // With decay 0.97 the factor falls below 0.01 after about 152 ticks.
    factor *= decay;
    if (factor < 0.01f) done = 1;
  }
}

void HoEffectWobbleOnce::finish() { restoreScale(); }

void HoEffectWobbleOnce::restoreScale() {
  if (!element || restored) return;
  restored = 1;
  EArray<ESceneElement*, 0>& list = wobblingElements();
  // Every entry for the element is removed by moving the last entry into its place. i does not
  // advance then, so the moved entry is checked too; order is not kept.
  for (int i = 0; i < list.count;) {
    if (list.data[i] == element) {
      // The last entry moves into the freed place.
      list.data[i] = list.data[list.count - 1];
      list.count--;
    } else {
      i++;
    }
  }
  element->getPropertyAddress(N::sx)->setNumber(savedSx);
  element->getPropertyAddress(N::sy)->setNumber(savedSy);
}

// ---- rotate, rotate to --------------------------------------------------------------------------------

HoEffectRotate::HoEffectRotate(ESceneElement* e, float delta, float seconds)
    : HoEffect(e, HO_EFFECT_ROTATE), targetAngle((e ? numberOf(e->angle) : 0) + delta) {
  duration = ticksOf(seconds);
}

void HoEffectRotate::update() {
  HoEffect::update();
  if (done || !element) return;
  const float angle = numberOf(element->angle);
  element->forces.angle = 1;
  // Each tick covers the remaining angle divided by the ticks left, so the angle lands on the
  // target at the end.
  element->forced.angle = angle + (targetAngle - angle) / static_cast<float>(duration - count);
}

HoEffectRotateTo::HoEffectRotateTo(ESceneElement* e, float angle, bool decreasingFlag, float seconds)
    : HoEffect(e, HO_EFFECT_ROTATE), targetAngle(wrapDegrees(angle)), decreasing(decreasingFlag ? 1 : 0) {
  duration = ticksOf(seconds);
}

void HoEffectRotateTo::update() {
  HoEffect::update();
  if (done || !element) return;
  element->forces.angle = 1;
  // d is the angle as it stands, and e is d brought into [0, 360). distance is how far the target
  // lies going the chosen way: from 350 to 10 it is 20 increasing and 340 decreasing. The step is
  // added to d, so the angle itself is never wrapped.
  const float d = numberOf(element->angle), e = wrapDegrees(d);
  float distance;
  if (!decreasing)
    distance = targetAngle < e ? 360 - e + targetAngle : targetAngle - e;
  else
    distance = targetAngle < e ? e - targetAngle : 360 - targetAngle + e;
  distance = wrapDegrees(distance);
  if (distance != 0) distance /= static_cast<float>(duration - count);
  element->forced.angle = decreasing ? d - distance : d + distance;
}

// ---- rotate around ------------------------------------------------------------------------------------

HoEffectRotateAround::HoEffectRotateAround(ESceneElement* e, float cx, float cy, float total, float rotate,
                                           float seconds)
    : HoEffect(e, HO_EFFECT_ROTATE_AROUND),
      centreX(cx),
      centreY(cy),
      remaining(total),
      rotateElement(rotate),
      positive(total > 0 ? 1 : 0) {
  duration = ticksOf(seconds);
  // A duration of 0 turns the whole angle in one step.
  step = duration ? total / static_cast<float>(duration) : total;
  // The step's sine and cosine are taken once, and update rotates by them each tick.
  stepSin = std::sin(step * kRadiansPerDegree);
  stepCos = std::cos(step * kRadiansPerDegree);
  const float x = e ? numberOf(e->x) : 0, y = e ? numberOf(e->y) : 0;
  const float t = total * kRadiansPerDegree;
  // The end position is one rotation by the whole angle. It is used when done, so small per-tick
  // errors do not add up.
  finalX = (x - cx) * std::cos(t) - (y - cy) * std::sin(t) + cx;
  finalY = (x - cx) * std::sin(t) + (y - cy) * std::cos(t) + cy;
  // With rotateElement 1, the element's angle ends at its start minus total.
  if (e && rotateElement == 1) {
    finalAngle = numberOf(e->angle) - total;
    e->forced.angle = finalAngle;
  }
}

void HoEffectRotateAround::update() {
  HoEffect::update();
  if (!element) return;
  const bool turning = rotateElement == 1;
  element->forces.position = 1;
  if (turning) element->forces.angle = 1;
  if (done) {
    setForcedPosition(element, finalX, finalY);
    if (turning) element->forced.angle = finalAngle;
    return;
  }
  // The current offset from the centre is rotated by one step.
  const float x = numberOf(element->x) - centreX, y = numberOf(element->y) - centreY;
  setForcedPosition(element, x * stepCos - y * stepSin + centreX, x * stepSin + y * stepCos + centreY);
  if (turning) element->forced.angle = numberOf(element->angle) - step;
  // remaining counts down by step, and the effect ends when it reaches or passes 0. A total of 90
  // over 3 ticks steps 30 and ends on the third; a total of 0 ends on the first.
  remaining -= step;
  if (remaining == 0 || (positive ? remaining < 0 : remaining > 0)) done = 1;
}

// ---- hover --------------------------------------------------------------------------------------------

HoEffectHover::HoEffectHover(ESceneElement* e, bool in, bool busyFlag, float amount, float seconds)
    : HoEffect(e, HO_EFFECT_HOVER), value(e ? &e->highlightValue : nullptr), busy(busyFlag ? 1 : 0) {
  // A time of 0 or less becomes 0.01 seconds, one tick.
  duration = ticksOf(seconds > 0 ? seconds : 0.01f);
  // Out aims at 0. In aims at amount when it lies in [−1, 1), else at 1, so 1.5 and 1 both give 1.
  // A hover already at its target is done at once.
  targetValue = !in ? 0 : (amount >= -1 && amount < 1 ? amount : 1);
  const float current = numberOr(value, 0.0f);
  if (current == targetValue) done = 1;
}

void HoEffectHover::update() {
  if (!value || value->kind != EValueKind::Number) {
    done = 1;
    return;
  }
  // Only a running hover moves the value by remaining distance over ticks left and keeps the
  // script busy.
  if (!done) {
    // No tick left (a time below one tick): the target at once.
    if (count >= duration)
      value->setNumber(targetValue);
    else
      value->setNumber(value->number + (targetValue - value->number) / static_cast<float>(duration - count));
    if (busy && script) script->state()->busyCount++;
  }
  HoEffect::update();
}

void HoEffectHover::supersede(HoEffect* other) {
  if (other && other != this && other->kind == kind && static_cast<HoEffectHover*>(other)->value == value)
    other->done = 1;
}
