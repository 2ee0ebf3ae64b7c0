// The named, use-counted resource table (declaration of what the script engine calls).
#pragma once

#include "script/HoWeakLink.h"

class HoResource;
class HoSound;

class HoResourceManager {
 public:
  // The current application's manager, null when there is none.
  static HoResourceManager* current() HO_WEAK_LINK;
  // The sound resource of that name, created when missing, acquired when asked.
  HoSound* getSound(const char* name, bool acquire) HO_WEAK_LINK;
  // Use count + 1, loading on the first use; use count - 1, unloading at 0.
  void acquire(HoResource* resource) HO_WEAK_LINK;
  void release(HoResource* resource) HO_WEAK_LINK;
};
