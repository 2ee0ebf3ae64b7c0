// A named group of scene elements (declaration of what the script engine calls).
#pragma once

#include "core/EArray.h"
#include "script/HoWeakLink.h"

class ESceneElement;
struct EValue;

class ESceneGroup {
 public:
  const char* getName() HO_WEAK_LINK;
  EValue* getValue() HO_WEAK_LINK;  // the group's own kind-5 reference
  EArray<ESceneElement*, 0>* getMembers() HO_WEAK_LINK;
};
