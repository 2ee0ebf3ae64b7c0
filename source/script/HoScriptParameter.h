// A parameter slot of a compiled command: a script value.
#pragma once

#include "core/EValue.h"

using HoScriptParameter = EValue;
