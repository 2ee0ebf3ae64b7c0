// The camera of a scene (declaration of what the scene calls; built with the camera).
#pragma once

#include "script/HoWeakLink.h"

class HoScene;

class HoSceneCamera {
 public:
  explicit HoSceneCamera(HoScene* owner) : scene(owner) {}

  // Sets "#CAMERA_X", "#CAMERA_Y" and "#CAMERA_SCALE" and finds the element "CAMERA".
  void bind() HO_WEAK_LINK;
  // Zoom 1, centre in the middle of the game area, no shake (the scene's enter).
  void reset() HO_WEAK_LINK;
  float getZoom() HO_WEAK_LINK;
  float getCentreX() HO_WEAK_LINK;
  float getCentreY() HO_WEAK_LINK;
  // The result of the last transform update: offsets and scale.
  float getOffsetX() HO_WEAK_LINK;
  float getOffsetY() HO_WEAK_LINK;
  float getScale() HO_WEAK_LINK;
  // The bounce at t seconds since it began, from the content's bounce settings.
  void updateShake(float t) HO_WEAK_LINK;

  HoScene* scene;
  float zoom = 1, centreX = 0, centreY = 0;
};
