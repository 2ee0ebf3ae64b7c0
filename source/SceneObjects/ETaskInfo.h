// A scene's record of one task of the content's task-state store: the task's state digits ('0' + state,
// the task first, then each sub-task) and what the hint search needs of it. The record owns its texts.
#pragma once

#include "core/EArray.h"

class EInventoryItem;
class HoScene;

struct ETaskInfo {
  const char* name = nullptr;  // interned task name
  char* states = nullptr;      // state digits, NUL-terminated
  char* noHint = nullptr;      // one digit per state digit; '0' may be hinted
  HoScene* scene = nullptr;    // the scene the task belongs to or leads to
  EArray<EInventoryItem*, 0> items;
};
