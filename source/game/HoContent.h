// One content pack in play (declaration of what the script engine calls).
#pragma once

#include "script/HoWeakLink.h"

#include "core/EArray.h"

class HoProfileVariables;
class HoScene;
struct HoScriptState;

class HoContent {
 public:
  // The content's scene of that interned name, or null.
  HoScene* findScene(const char* name) HO_WEAK_LINK;
  // The script state shared by the content's script contexts.
  HoScriptState* getScriptState() HO_WEAK_LINK;
  // The per-profile variable store of a profile index (1 to 10), or null.
  HoProfileVariables* getProfileVariables(int index) HO_WEAK_LINK;
  // The scenes of the content that are loaded.
  EArray<HoScene*, 0>* getLoadedScenes() HO_WEAK_LINK;
};
