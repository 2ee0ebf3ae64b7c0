// A block kept for later with its task and a copy of its frame's locals (declaration of what the scene
// system uses; defined with the script runtime). Deleting a closure takes it out of every list it is in.
#pragma once

#include <cstdint>

#include "script/HoWeakLink.h"

class HoScriptTask;

class HoScriptClosure {
 public:
  ~HoScriptClosure() HO_WEAK_LINK;
  // Runs the block with the closure's task current; the closure leaves its task's pending closures.
  void run() HO_WEAK_LINK;

  HoScriptTask* task = nullptr;
  int32_t countdown = 0;  // ticks left in the timed closures
  uint8_t fx = 0;         // an effect closure makes nothing busy
};
