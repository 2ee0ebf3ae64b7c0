// One entry of a hidden-object list, as far as the save document and the scene system use it. Its XML state
// belongs to the hidden-object scenes (ScenePending.h until they are built).
#pragma once

#include <cstdint>

class HoSceneHOItem {
 public:
  int32_t foundCount = 0;
  int32_t partCount = 1;  // parts to find
  uint8_t active = 0;     // the entry is on the list shown now
  uint8_t takeable = 0;  // the element of the entry may be taken onto the pointer
};
