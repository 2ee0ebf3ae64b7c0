// Particle systems and their running instances (declaration of what the scene's elements call; defined
// with the particle systems).
#pragma once

#include <cstdint>

#include "core/HoResource.h"
#include "script/HoWeakLink.h"

class ESceneElement;

class HoParticleSystem : public HoResource {};

// One running emitter, pooled by the content.
struct HoParticleSystemInstance {
  // Starts emitting for the owner element, placed on the placing element (or none) with the offsets.
  void start(ESceneElement* ownerElement, bool looping, int32_t storedValue, ESceneElement* placingElement,
             float offsetX, float offsetY, float storedNumber) HO_WEAK_LINK;
  // Runs the emitter ahead so that it starts out already emitting.
  void preEmit() HO_WEAK_LINK;
  // One tick: mode 0 resets, 1 ages only, 2 ages and emits.
  void step(int32_t mode) HO_WEAK_LINK;
  // Every live particle goes back to the content's pool, the children's too.
  void killParticles() HO_WEAK_LINK;
  // The owner element of the instance and of its child instances.
  void setElement(ESceneElement* element) HO_WEAK_LINK;
  void draw(float drawAlpha, float unused, bool useElementImage) HO_WEAK_LINK;

  ESceneElement* ownerElement = nullptr;
  uint8_t started = 0;
  uint8_t alive = 0;
  int32_t layer = -1;  // -1: drawn with its scene
};
