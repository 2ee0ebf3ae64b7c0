// A compiled block: commands in source order and, for a block in a 'B' position, its local frame.
#pragma once

#include "core/EArray.h"
#include "core/ENamedArray.h"
#include "core/HoScriptVariable.h"

class HoScriptCommand;
class HoScriptContext;
class HoScriptTask;

class HoScriptBlock {
 public:
  EArray<HoScriptCommand*, 0> commands;
  ENamedArray<HoScriptVariable*>* frame = nullptr;  // null except for 'B' blocks

  void compile(HoScriptContext* context);
  // Runs every command that has a handler, in order; the count is read again at every step.
  void run(HoScriptContext* context);
  // Runs the block as the current one (a 'B' block), its locals cleared first when asked.
  void runAsCurrent(HoScriptContext* context, bool clearLocals);
  // The event pass over this block: task bodies once per task or sub-task, other commands by their gates.
  void runEvents(HoScriptContext* context);
  // The initialisation pass: "init" blocks, and task bodies with their task current.
  void runInit(HoScriptContext* context);
  // Sets every local of the block's frame to none (inline: every function call clears its body's).
  void clearLocals() {
    if (!frame) return;
    for (int i = 0; i < frame->count; i++)
      if ((*frame)[i]) (*frame)[i]->value->clear();
  }
  void declare(HoScriptContext* context, HoScriptTask* parentTask);
  // Acquires every sound parameter of the block and its nested blocks, unless loading is deferred.
  void preloadSounds(HoScriptContext* context);
};
