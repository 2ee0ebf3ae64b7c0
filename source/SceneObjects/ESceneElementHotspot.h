// One hotspot polygon of an element: `count` points plus room for the closing point.
#pragma once

#include <cstdint>

#include "SceneObjects/KVector2.h"

struct ESceneElementHotspot {
  KVector2* points = nullptr;
  int32_t count = 0;
};
