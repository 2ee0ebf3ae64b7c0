// Scene classes that are not built yet (see core/HoWeakLink.h): their makers, registered with the scene type
// resolver when they are linked in.
#pragma once

#include "core/HoWeakLink.h"

class EContent;
class HoScene;

namespace pending {


}  // namespace pending
