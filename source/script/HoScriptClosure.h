// A block kept for later with its task and a copy of its local variables (declaration of what the scene
// system uses; built with the script runtime).
#pragma once

#include <cstdint>

#include "core/EArray.h"
#include "script/HoWeakLink.h"

class HoScriptContext;
class HoScriptTask;

class HoScriptClosure {
 public:
  // Makes the closure's task and local frame current, runs its block with its saved locals, restores
  // them and the previous task, and takes the closure off its task's closure list; it is not deleted.
  void run() HO_WEAK_LINK;

  HoScriptContext* context = nullptr;
  HoScriptTask* task = nullptr;
  // 100 while it waits for the end of a skeletal animation, 101 once that end has come.
  int32_t status = 0;
  uint8_t fx = 0;
};

// Takes every closure off its scene's closure list, frees its saved values, deletes it and empties the list.
template <>
void EArray<HoScriptClosure*, 0>::deleteAll() HO_WEAK_LINK;
