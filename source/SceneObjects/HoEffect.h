// A timed change applied to one scene element (declaration of what the scene's tick uses; the effect
// classes are defined with the effects). The virtual operations keep their order in every effect class.
#pragma once

#include <cstdint>

#include "script/HoWeakLink.h"

class ESceneElement;
class HoScriptContext;

class HoEffect {
 public:
  HoEffect(ESceneElement* element, int32_t kind) HO_WEAK_LINK;

  virtual ~HoEffect() HO_WEAK_LINK;
  // One tick: count + 1, the tick callback, done at the duration.
  virtual void update() HO_WEAK_LINK;
  virtual void draw(float alpha) HO_WEAK_LINK;
  virtual bool beginClip(ESceneElement* element) HO_WEAK_LINK;
  virtual void endClip() HO_WEAK_LINK;
  // Runs the completion callback.
  virtual void finish() HO_WEAK_LINK;
  virtual void supersede(HoEffect* other) HO_WEAK_LINK;

  int32_t kind = 0;
  HoScriptContext* script = nullptr;
  ESceneElement* element = nullptr;
  uint8_t drawsElement = 1;  // 0: the element is not drawn while the effect runs
  uint8_t drawsInstead = 0;  // the effect draws in place of the element
  uint8_t done = 0;
};
