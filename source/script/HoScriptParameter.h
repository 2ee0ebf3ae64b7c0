// A parameter slot of a compiled command: a script value.
#pragma once

#include "script/EValue.h"

using HoScriptParameter = EValue;
