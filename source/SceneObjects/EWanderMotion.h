// Ambient motion of an element without keyframes: angle sway, position drift, scale pulse and alpha
// flicker, each with a period, an amplitude and an optional random variation at the end of every cycle.
// Read from the scene file's `D` record, prepared once after load and stepped once per logic tick.
#pragma once

#include <cstdint>

#include "SceneObjects/KVector2.h"

class ESceneElement;

class EWanderMotion {
 public:
  explicit EWanderMotion(ESceneElement* owner);

  // Takes the seventeen values of a `D` record, in the record's order.
  void setParameters(int32_t on, float swayPeriod, float swayAmplitude, int32_t randomSway, float pulsePeriod,
                     float pulseAmplitudeX, float pulseAmplitudeY, int32_t randomPulse, int32_t easedDrift,
                     float driftPeriod, float driftRangeX, float driftRangeY, int32_t randomDriftX,
                     int32_t randomDriftY, float flickerPeriod, float flickerAmplitude, int32_t randomFlicker);

  // Once after load, only when the record is on: bases, bounds, ticks, fractions and the first random draws.
  void prepare();
  // Once per tick while the record is not off.
  void step();
  // De Casteljau evaluation of the drift path P0, P1, P2 at t.
  KVector2 evaluatePath(float t) const;

  // What the element's effective alpha adds: the alpha offset when on and flickering.
  bool addsAlpha() const { return on == 1 && flickerPeriod != 0; }

  // Parameters, in the record's order (periods in seconds until prepared, then in ticks).
  int32_t on = 0;
  float swayPeriod = 0, swayAmplitude = 0;
  int32_t randomSway = 0;
  float pulsePeriod = 0, pulseAmplitudeX = 0, pulseAmplitudeY = 0;
  int32_t randomPulse = 0;
  int32_t easedDrift = 0;
  float driftPeriod = 0, driftRangeX = 0, driftRangeY = 0;
  int32_t randomDriftX = 0, randomDriftY = 0;
  float flickerPeriod = 0, flickerAmplitude = 0;
  int32_t randomFlicker = 0;

  // State
  ESceneElement* element;
  KVector2 path[3];  // P0, P1, P2
  KVector2 current;
  int32_t swayCounter = 0, driftCounter = 0, pulseCounter = 0, flickerCounter = 0;
  uint8_t swayUp = 0;  // direction flag: set while the swing goes up from the base
  float baseAngle = 0, lowerBound = 0, upperBound = 0;
  float baseX = 0, baseY = 0;
  float baseScaleX = 0, baseScaleY = 0;
  // Configured values that the random variations are drawn around (periods in ticks).
  float configuredSwayPeriod = 0, configuredSwayAmplitude = 0;
  float configuredPulsePeriod = 0, configuredPulseX = 0, configuredPulseY = 0;
  float configuredDriftPeriod = 0, configuredRangeX = 0, configuredRangeY = 0;
  float configuredFlickerPeriod = 0, configuredFlickerAmplitude = 0;
  float alphaOffset = 0;

 private:
  void newLegX();
  void newLegY();
  void randomPulseValues();
  void randomFlickerValues();
};
