// Compiled object.member.
#pragma once

#include "core/EValue.h"

struct EValueProperty {
  EValue object;
  const char* member = nullptr;  // interned
};
