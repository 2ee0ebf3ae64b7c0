// A compiled block: commands in source order and, for a block in a 'B' position, its local frame.
#pragma once

#include "core/EArray.h"
#include "core/ENamedArray.h"
#include "script/HoScriptVariable.h"

class HoScriptCommand;
class HoScriptContext;
class HoScriptTask;

class HoScriptBlock {
 public:
  EArray<HoScriptCommand*, 0> commands;
  ENamedArray<HoScriptVariable*>* frame = nullptr;  // null except for 'B' blocks

  void compile(HoScriptContext* context);
  void declare(HoScriptContext* context, HoScriptTask* parentTask);
  // Acquires every sound parameter of the block and its nested blocks, unless loading is deferred.
  void preloadSounds(HoScriptContext* context);
};
