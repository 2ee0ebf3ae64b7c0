// Compiled scene::name.
#pragma once

#include "core/EValue.h"

struct EValueSceneObject {
  EValue scene;
  EValue name;
  // 4 element, 5 group, 9 function, 10 task, 11 signal, 13 variable
  EValueKind wanted = EValueKind::None;
};
