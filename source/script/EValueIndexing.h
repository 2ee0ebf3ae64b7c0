// Compiled a[i] or a[i,j].
#pragma once

#include "core/EValue.h"

struct EValueIndexing {
  EValue base;
  EValue index;
  EValue* secondIndex = nullptr;  // a cell of the context's scene, null with a single index
};
