// Services of the game flow that are not built yet (see core/HoWeakLink.h); the content is their first
// parameter.
#pragma once

#include "core/HoWeakLink.h"

class HoContent;
class HoScene;

namespace pending {

// The video manager's step, first in every tick.
void stepVideoManager(HoContent* content) HO_WEAK_LINK;

}  // namespace pending
