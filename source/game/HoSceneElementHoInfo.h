// The hidden-object records the scene system reads and writes (declaration; defined with the hidden-object
// scenes): one entry of a hidden-object list, and the per-element record that binds an element to it.
#pragma once

#include <cstdint>

#include "script/HoWeakLink.h"

class ESceneElement;

// One entry of a hidden-object list.
class HoSceneHOItem {
 public:
  int32_t foundCount = 0;
  uint8_t takeable = 0;  // the element of the entry may be taken onto the pointer
};

// The hidden-object record of one element, taken from its scene's record pool.
class HoSceneElementHoInfo {
 public:
  // Resets the record and binds it to the element.
  void init(ESceneElement* owner) HO_WEAK_LINK;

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
