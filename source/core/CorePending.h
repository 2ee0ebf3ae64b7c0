// Services the core calls that are not built yet (see HoWeakLink.h).
#pragma once

#include "core/HoWeakLink.h"

class EContent;

namespace pending {

// The content's profile list is read again (a pushed content taken back into play).
void loadProfilesList(EContent* content) HO_WEAK_LINK;

}  // namespace pending
