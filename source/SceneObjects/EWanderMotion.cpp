/*
 * Moves an element without keyframes by writing its angle, x, y, sx and sy channels each tick, and
 * keeps an alpha offset that drawing adds when addsAlpha holds. setParameters stores the raw
 * record. prepare must come before stepping: it converts periods from seconds to ticks (times 100)
 * and pulse and flicker amplitudes from percent to fractions, takes the element's values as bases,
 * and makes the first random draws. step advances one counter per effect; when a counter reaches
 * its period it restarts and, if that effect is random, draws a new period, amplitude or drift leg
 * around the configured values.
 */
#include "SceneObjects/EWanderMotion.h"

#include <algorithm>
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "core/EUtilities.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// A uniform float in [a, b), one draw of the program's generator.
float uniform(float a, float b) { return a + randomUnit() * (b - a); }

}  // namespace

EWanderMotion::EWanderMotion(ESceneElement* owner) : element(owner) { current = path[0]; }

void EWanderMotion::setParameters(int32_t onValue, float swayPeriodValue, float swayAmplitudeValue,
                                  int32_t randomSwayValue, float pulsePeriodValue, float pulseX, float pulseY,
                                  int32_t randomPulseValue, int32_t easedDriftValue, float driftPeriodValue,
                                  float rangeX, float rangeY, int32_t randomX, int32_t randomY,
                                  float flickerPeriodValue, float flickerAmplitudeValue, int32_t randomFlickerValue) {
  on = onValue;
  swayPeriod = swayPeriodValue;
  swayAmplitude = swayAmplitudeValue;
  randomSway = randomSwayValue;
  pulsePeriod = pulsePeriodValue;
  pulseAmplitudeX = pulseX;
  pulseAmplitudeY = pulseY;
  randomPulse = randomPulseValue;
  easedDrift = easedDriftValue;
  driftPeriod = driftPeriodValue;
  driftRangeX = rangeX;
  driftRangeY = rangeY;
  randomDriftX = randomX;
  randomDriftY = randomY;
  flickerPeriod = flickerPeriodValue;
  flickerAmplitude = flickerAmplitudeValue;
  randomFlicker = randomFlickerValue;
}

void EWanderMotion::prepare() {
  if (on != 1 || !element) return;
  const float x = numberOf(element->x), y = numberOf(element->y);

  // Sway: bounds around the angle the element starts with; the lower extreme is shown until the first step.
  configuredSwayAmplitude = swayAmplitude;
  // Bounds and tick conversion apply only to a positive period; 2 seconds become 200 ticks.
  if (swayPeriod > 0) {
    baseAngle = numberOf(element->angle);
    lowerBound = baseAngle - swayAmplitude;
    upperBound = baseAngle + swayAmplitude;
    element->angle.setNumber(baseAngle - swayAmplitude);
    swayUp = 0;
    swayPeriod *= 100.0f;
    configuredSwayPeriod = swayPeriod;
  }

  // Drift: the first path leg and the current point.
  baseX = x;
  baseY = y;
  configuredRangeX = driftRangeX;
  configuredRangeY = driftRangeY;
  driftPeriod *= 100.0f;
  configuredDriftPeriod = driftPeriod;
  path[0].x = x;
  // Only x draws its range here, from half to one and a half times the configured one, and it
  // replaces driftRangeX; P2 and the current point use the configured range. Example: x 100, range
  // 20 give P0 100, P1 between 110 and 130, P2 80, current 110.
  driftRangeX = uniform(0.5f * driftRangeX, 1.5f * driftRangeX);
  path[1].x = x + driftRangeX;
  path[2].x = x - configuredRangeX;
  current.x = x + configuredRangeX * 0.5f;
  path[0].y = y;
  path[1].y = y + driftRangeY;
  path[2].y = y - driftRangeY;
  current.y = y + driftRangeY * 0.5f;

  // A zero x scale keeps the previous base scales.
  if (numberOf(element->sx) != 0) {
    baseScaleX = numberOf(element->sx);
    baseScaleY = numberOf(element->sy);
  }

  pulseAmplitudeX *= 0.01f;
  pulseAmplitudeY *= 0.01f;
  configuredPulseX = pulseAmplitudeX;
  configuredPulseY = pulseAmplitudeY;
  pulsePeriod *= 100.0f;
  configuredPulsePeriod = pulsePeriod;
  // The flicker amplitude is kept in percent, the pulse amplitudes as fractions;
  // randomFlickerValues divides by 100 itself.
  configuredFlickerAmplitude = flickerAmplitude;
  flickerAmplitude *= 0.01f;
  flickerPeriod *= 100.0f;
  configuredFlickerPeriod = flickerPeriod;

  if (randomSway) {
    const float p = configuredSwayPeriod, a = configuredSwayAmplitude;
    swayPeriod = std::floor(uniform(0.8f * p, 1.2f * p));
    // Lands in (a/3, 2a/3]: an amplitude of 30 gives more than 10 and at most 20.
    swayAmplitude = 2.0f / 3.0f * a - randomUnit() * a / 3.0f;
  }
  if (randomDriftX || randomDriftY) driftPeriod = uniform(0.8f * configuredDriftPeriod, configuredDriftPeriod);
  if (randomDriftX) newLegX();
  if (randomDriftY) newLegY();
  if (randomPulse) randomPulseValues();
  if (randomFlicker) randomFlickerValues();
}

void EWanderMotion::randomPulseValues() {
  // The gain is 50% to 120%, so a configured 0.1 with gain 80 becomes 0.08.
  const float g = uniform(50.0f, 120.0f);
  pulseAmplitudeX = configuredPulseX * g * 0.01f;
  pulseAmplitudeY = configuredPulseY * g * 0.01f;
  pulsePeriod = uniform(0.8f * configuredPulsePeriod, 1.2f * configuredPulsePeriod);
}

void EWanderMotion::randomFlickerValues() {
  flickerPeriod = uniform(0.8f * configuredFlickerPeriod, 1.2f * configuredFlickerPeriod);
  // From 0 up to the configured percentage as a fraction: 20 gives up to 0.2.
  flickerAmplitude = randomUnit() * configuredFlickerAmplitude * 0.01f;
}

namespace {

// One axis of a new random drift leg: a new range, the start at the element, the end on the side that keeps
// the element near its base.
void newLeg(float& range, float configured, float position, float base, float& p0, float& p1, float& p2) {
  // P1 is derived from the previous leg's end, so it must be set before P2 is replaced.
  range = uniform(0.5f * configured, configured);
  p0 = position;
  // The cast truncates toward zero, so any draw below 2/2.95 (about 0.678) gives 0 and takes this
  // branch; its end goes up when the element is more than half a range below its base, otherwise
  // down, and the other branch mirrors this.
  if (static_cast<int>(randomUnit() * 2.95f - 1.0f) <= 0) {
    p1 = p2 - range / 2;
    p2 = base - range > position - range / 2 ? position + range : position - range;
  } else {
    p1 = p2 + range / 2;
    p2 = position + range / 2 > base + range ? position - range : position + range;
  }
}

}  // namespace

void EWanderMotion::newLegX() {
  newLeg(driftRangeX, configuredRangeX, numberOf(element->x), baseX, path[0].x, path[1].x, path[2].x);
}

void EWanderMotion::newLegY() {
  newLeg(driftRangeY, configuredRangeY, numberOf(element->y), baseY, path[0].y, path[1].y, path[2].y);
}

// With P0 100, P1 120, P2 80 and t 0.5 the two lerps give 110 and 100, and the result is 105.
KVector2 EWanderMotion::evaluatePath(float t) const {
  KVector2 a{path[0].x + t * (path[1].x - path[0].x), path[0].y + t * (path[1].y - path[0].y)};
  const KVector2 b{path[1].x + t * (path[2].x - path[1].x), path[1].y + t * (path[2].y - path[1].y)};
  return KVector2{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

void EWanderMotion::step() {
  if (on == 0 || !element) return;

  // Sway: each swing covers twice the amplitude, eased with a half cosine; the first one goes down.
  if (swayAmplitude != 0) {
    // c = (1 - cos(pi·counter/period))·amplitude rises from 0 to twice the amplitude: period 200,
    // amplitude 5 give 5 at tick 100 and 10 at tick 200. The next tick only turns and re-anchors,
    // so a swing takes period + 1 ticks.
    if (swayCounter < swayPeriod) {
      swayCounter++;
      const float c = (1.0f - std::cos(static_cast<float>(swayCounter) * 2.0f * kPi / swayPeriod * 0.5f)) * swayAmplitude;
      element->angle.setNumber(swayUp ? baseAngle + c : baseAngle - c);
    } else {
      if (randomSway) {
        // The new amplitude lies in [2a/3, a). swayUp still holds the old direction, so the bound
        // checked is the one the coming swing heads for; at angle 12, lower bound 0 and amplitude
        // 8 the amplitude is cut to 6, ending at 0.
        const float p = configuredSwayPeriod, a = configuredSwayAmplitude;
        swayPeriod = std::floor(uniform(0.8f * p, 1.2f * p));
        swayAmplitude = uniform(2.0f * a / 3.0f, a);
        const float angle = numberOf(element->angle);
        const float bound = swayUp ? lowerBound : upperBound;
        const bool passes = swayUp ? angle - 2 * swayAmplitude < bound : angle + 2 * swayAmplitude > bound;
        if (passes) swayAmplitude = std::fabs(std::fabs(angle) - std::fabs(bound)) * 0.5f;
      }
      swayUp = !swayUp;
      baseAngle = numberOf(element->angle);
      swayCounter = 0;
    }
  }

  // Drift: along the random path legs, or back and forth on a cosine; an axis without range stays put.
  if (driftRangeX != 0 || driftRangeY != 0) {
    if (driftCounter < driftPeriod) {
      driftCounter++;
      const float counter = static_cast<float>(driftCounter);
      // Both curves reach t = 1 on the last tick. A random axis follows the curve; any other
      // follows wave·range + base, one full cosine per period from base + range through base -
      // range.
      const float t = easedDrift ? 1.0f - (std::cos(counter * kPi / driftPeriod) * 0.5f + 0.5f) : counter / driftPeriod;
      const KVector2 point = evaluatePath(t);
      const float wave = std::cos(counter * 2.0f * kPi / driftPeriod);
      auto drift = [wave](EValue& channel, float configured, int32_t random, float onPath, float& currentValue,
                          float range, float base) {
        // An axis without a configured range stays put while the other drifts.
        if (configured == 0) return;
        if (random) currentValue = onPath;
        channel.setNumber(random ? onPath : wave * range + base);
      };
      drift(element->x, configuredRangeX, randomDriftX, point.x, current.x, driftRangeX, baseX);
      drift(element->y, configuredRangeY, randomDriftY, point.y, current.y, driftRangeY, baseY);
    } else {
      // The restart tick moves nothing.
      if (randomDriftX || randomDriftY) driftPeriod = uniform(0.8f * configuredDriftPeriod, configuredDriftPeriod);
      if (randomDriftX) newLegX();
      if (randomDriftY) newLegY();
      driftCounter = 0;
    }
  }

  // Pulse: a sine around the base scale, never below 0.
  if (pulseCounter < pulsePeriod) {
    pulseCounter++;
    // pi is divided by the period too, so with period 100 tick 1 gives 3pi/100: the sine rises
    // first. A zero period resets every tick and writes nothing.
    const float phase = (static_cast<float>(pulseCounter) * 2.0f * kPi + kPi) / pulsePeriod;
    if (pulseAmplitudeX != 0) element->sx.setNumber(std::max(0.0f, std::sin(phase) * pulseAmplitudeX + baseScaleX));
    if (pulseAmplitudeY != 0) element->sy.setNumber(std::max(0.0f, std::sin(phase) * pulseAmplitudeY + baseScaleY));
  } else {
    if (randomPulse) randomPulseValues();
    pulseCounter = 0;
  }

  // Flicker: the alpha offset follows a sine that starts at its trough.
  if (flickerPeriod > 0) {
    if (flickerCounter < flickerPeriod) {
      flickerCounter++;
      // A negative amplitude leaves alphaOffset at its last value.
      if (flickerAmplitude >= 0)
        alphaOffset = std::sin((static_cast<float>(flickerCounter) * 2.0f * kPi - kPi / 2.0f) / flickerPeriod) *
                      flickerAmplitude;
    } else {
      if (randomFlicker) randomFlickerValues();
      flickerCounter = 0;
    }
  }
}
