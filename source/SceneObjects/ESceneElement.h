// A named scene element (declaration of what the script engine calls).
#pragma once

#include "script/HoWeakLink.h"

class HoScene;
struct EValue;

class ESceneElement {
 public:
  const char* getName() HO_WEAK_LINK;
  HoScene* getScene() HO_WEAK_LINK;
  EValue* getValue() HO_WEAK_LINK;  // the element's own kind-4 reference
  void markChanged() HO_WEAK_LINK;
  // Storage of a script member, else its property bag's value (created when asked); null otherwise.
  EValue* getPropertyAddress(const char* member, bool create) HO_WEAK_LINK;
};
