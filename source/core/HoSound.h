// A sound or music resource (declaration of what the script engine calls).
#pragma once

#include "core/HoResource.h"
#include "script/HoWeakLink.h"

class HoSound : public HoResource {
 public:
  // The mark that scripts hold a use of the sound (released when it stops under run-time loading).
  bool isHeldByScripts() HO_WEAK_LINK;
  void setHeldByScripts(bool held) HO_WEAK_LINK;
};
