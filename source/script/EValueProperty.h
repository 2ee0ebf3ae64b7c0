// Compiled object.member.
#pragma once

#include "script/EValue.h"

struct EValueProperty {
  EValue object;
  const char* member = nullptr;  // interned
};
