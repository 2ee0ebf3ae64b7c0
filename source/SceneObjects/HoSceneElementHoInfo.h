// The hidden-object record of a scene element, binding it to an entry of a hidden-object list. Its reset and
// its XML state belong to the hidden-object scenes (ScenePending.h until they are built).
#pragma once

#include <cstdint>

#include "SceneObjects/HoSceneHOItem.h"

class ESceneElement;

// The hidden-object record of one element, taken from its scene's record pool.
class HoSceneElementHoInfo {
 public:
  ESceneElement* element = nullptr;
  uint8_t found = 0;
  uint8_t clip = 0;  // drawn under a clip that is switched off afterwards
  uint8_t picked = 0;
  HoSceneHOItem* item = nullptr;
  int32_t foundIndex = 0;
  ESceneElement* partner = nullptr;
  ESceneElement* target = nullptr;
  float revealProgress = 0;
  uint8_t flying = 0;  // the fly mark: the element flies to the list
  int32_t flyTimer = 0;
  float clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
  int32_t itemKind = 0;  // 1 for a hidden-object item element
  float targetZ = 0;     // the target's z, remembered when the target starts its flight
};
