// A named group of scene elements (declaration of what the script engine calls).
#pragma once

#include "script/HoWeakLink.h"

struct EValue;

class ESceneGroup {
 public:
  const char* getName() HO_WEAK_LINK;
  EValue* getValue() HO_WEAK_LINK;  // the group's own kind-5 reference
};
