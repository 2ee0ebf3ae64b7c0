// One entry of a hidden-object list (declaration of what the save document and the scene system use;
// defined with the hidden-object scenes).
#pragma once

#include <cstdint>

#include "script/HoWeakLink.h"

class HoSaveDocument;

class HoSceneHOItem {
 public:
  // Writes or reads the entry's state under the document's current node.
  bool serializeXml(HoSaveDocument* document) HO_WEAK_LINK;

  int32_t foundCount = 0;
  int32_t partCount = 1;  // parts to find
  uint8_t active = 0;     // the entry is on the list shown now
  uint8_t takeable = 0;  // the element of the entry may be taken onto the pointer
};
