// The named, use-counted resource table (declaration of what the script engine calls).
#pragma once

#include "script/HoWeakLink.h"

class HoSound;

class HoResourceManager {
 public:
  // The current application's manager, null when there is none.
  static HoResourceManager* current() HO_WEAK_LINK;
  // The sound resource of that name, created when missing, acquired when asked.
  HoSound* getSound(const char* name, bool acquire) HO_WEAK_LINK;
};
