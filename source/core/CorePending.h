// Services the core calls that are not built yet (see HoWeakLink.h).
#pragma once

#include "core/HoWeakLink.h"

class EContent;

namespace pending {}  // namespace pending
