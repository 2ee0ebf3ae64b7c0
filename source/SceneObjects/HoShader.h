// A pixel shader attached to a scene element (declaration of what the element calls; defined with the
// shaders).
#pragma once

#include "script/HoWeakLink.h"

class HoShader {
 public:
  // Advances the time-driven parameters by the seconds.
  void updateParameters(float seconds) HO_WEAK_LINK;
};
