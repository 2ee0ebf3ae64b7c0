// The skeletal animation of a scene element (declaration of what the element's tick uses; defined with
// the Spine element).
#pragma once

#include "script/HoWeakLink.h"

class SpineSkeleton {
 public:
  virtual ~SpineSkeleton();
  // Advances the skeleton by the seconds.
  virtual void update(float seconds);
  // The skeleton's horizontal and vertical mirror.
  void setMirror(bool horizontal, bool vertical) HO_WEAK_LINK;

  float x = 0, y = 0;
  float scaleX = 1, scaleY = 1;
  float angle = 0;
  float colour[4] = {1, 1, 1, 1};
};

class SpineAnimation : public SpineSkeleton {
 public:
  float scale = 1;  // extra factor on the skeleton's size
};
