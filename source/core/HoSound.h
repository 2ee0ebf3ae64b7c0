// A sound or music resource (declaration of what the script engine calls).
#pragma once

#include "script/HoWeakLink.h"

class HoSound {
 public:
  const char* getName() HO_WEAK_LINK;  // the resource name
};
