// Keyframe tracks: integer key times and float key values of one element channel, evaluated at the
// element's clock. Key storage comes from the scene's key pools.
#pragma once

#include <cstdint>

#include "core/EValue.h"

class ESceneElement;

// The shorter turn from a to b at t between t0 and t1 (degrees).
float interpolateAngle(float t0, float t1, float a, float b, float t);

// Result of evaluating keys at a time: no keys, a key value taken as it is, or an interpolation.
enum class ETrackResult { None, Held, Interpolated };

// The channel value of `count` keys at the clock value c (already rounded).
ETrackResult evaluateKeys(const int32_t* times, const float* values, int count, int c, bool angle, float* out);

class ESceneElementProperty {
 public:
  // Binds the track to the element's channel `target` with room for `capacity` keys from the scene's pools.
  void init(ESceneElement* element, int capacity, EValue* target);
  // Appends a key while there is room; false when the track is full.
  bool addKey(int32_t time, float value);
  // Writes the channel for the element's current time; true when the value was interpolated.
  bool apply();
  bool isAngle() const;
  // How many times a track of any scene was bound (init); it wraps.
  static uint32_t bindingCount();

  ESceneElement* element = nullptr;
  int32_t count = 0;
  int32_t* times = nullptr;
  float* values = nullptr;
  EValue* target = nullptr;
  int32_t capacity = 0;
};

// A track copy held by a mini-game figure, written onto another element.
class EElementAnimation {
 public:
  explicit EElementAnimation(const ESceneElementProperty* track);
  void apply(ESceneElement* element);

  int32_t count = 0;
  int32_t* times = nullptr;
  float* values = nullptr;
  EValue ESceneElement::*channel = nullptr;
};
