// One content pack in play (declaration of what the script engine calls).
#pragma once

#include "script/HoWeakLink.h"

class HoScene;
struct HoScriptState;

class HoContent {
 public:
  // The content's scene of that interned name, or null.
  HoScene* findScene(const char* name) HO_WEAK_LINK;
  // The script state shared by the content's script contexts.
  HoScriptState* getScriptState() HO_WEAK_LINK;
};
