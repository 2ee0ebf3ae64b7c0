// One running emitter of a particle system (declaration of what the figure tree uses; built with the
// particle systems).
#pragma once

#include <cstdint>

#include "script/HoWeakLink.h"

class ESceneElement;
class HoParticleSystem;

struct HoParticleSystemInstance {
  explicit HoParticleSystemInstance(HoParticleSystem* system) HO_WEAK_LINK;
  ~HoParticleSystemInstance() HO_WEAK_LINK;
  // The two stored values are kept for the owner and not used by the instance.
  void start(ESceneElement* ownerElement, bool looping, int storedValue, ESceneElement* placingElement,
             float offsetX, float offsetY, float storedNumber) HO_WEAK_LINK;
  void preEmit() HO_WEAK_LINK;
  // 0 resets, 1 ages, 2 ages and emits.
  void step(int mode) HO_WEAK_LINK;
  void killParticles() HO_WEAK_LINK;
  void draw(float alpha, float ignored, bool useElementImage) HO_WEAK_LINK;

  uint8_t started = 0;
  uint8_t alive = 0;
  float positionX = 0, positionY = 0;
};
