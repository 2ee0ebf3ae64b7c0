// The mask record: clips pictures to a mask element's quad and shapes them with its picture (declaration
// of what the skeleton drawing uses; built with crop and mask clipping).
#pragma once

#include "script/HoWeakLink.h"

class ESceneElement;
class KGraphic;

class ESceneMaskClip {
 public:
  // Rebuilds the record from the mask element.
  static void setMask(ESceneElement* mask) HO_WEAK_LINK;
  // Four source points (texture pixels) drawn onto four corners, through the mask.
  static void drawQuad(KGraphic* target, const float* source, const float* corners) HO_WEAK_LINK;
  // `count` vertices {x, y, u, v} drawn as a triangle list, through the mask.
  static void drawPoints(KGraphic* target, const float* vertices, int count) HO_WEAK_LINK;
};
