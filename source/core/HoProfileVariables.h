// One profile slot of per-profile script variables (declaration of what the script engine calls).
#pragma once

#include "script/HoWeakLink.h"

class HoScriptVariable;

class HoProfileVariables {
 public:
  // The slot's variable of that interned name, created on first use.
  HoScriptVariable* findOrCreate(const char* name) HO_WEAK_LINK;
};
