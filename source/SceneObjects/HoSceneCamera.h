// The camera of a scene (declaration of what the scene model calls; built with the camera).
#pragma once

#include "script/HoWeakLink.h"

class HoSceneCamera {
 public:
  float getZoom() HO_WEAK_LINK;
  float getCentreX() HO_WEAK_LINK;
  float getCentreY() HO_WEAK_LINK;
  // The camera's turn in degrees.
  float getAngle() HO_WEAK_LINK;
  // The result of the last transform update: offsets and scale.
  float getOffsetX() HO_WEAK_LINK;
  float getOffsetY() HO_WEAK_LINK;
  float getScale() HO_WEAK_LINK;
};
