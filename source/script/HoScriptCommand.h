// A compiled command: its table row and its parameter slots.
#pragma once

#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptParameter.h"

class HoScriptClosure;
class HoScriptContext;

class HoScriptCommand {
 public:
  HoScriptCommandDescription* description = nullptr;
  HoScriptParameter* parameters = nullptr;  // description->signatureLength slots, none at first
  // The row's handler and signature length, copied when the command is made: the block runner and every
  // parameter read take them from here, one load nearer than the row.
  HoScriptHandler handler = nullptr;
  int32_t signatureLength = 0;
  const char* displayName = nullptr;        // interned name of the script it was read from, or null
  int32_t line = 0;                         // its line there
  bool reportedMissing = false;             // a parameter naming no element was reported once

  int parameterCount() const { return signatureLength; }
  char letter(int p) const { return description->signature[p]; }

  // Turns every parameter word into a value by its signature letter.
  void compile(HoScriptContext* context);

  // Parameter p as a group, every member marked as changed; null when it is not a group.
  ESceneGroup* argGroup(HoScriptContext* context, int p);
  // Parameter p as a sound; for a sound with numbered variants, a variant other than the last one.
  HoSound* argSound(HoScriptContext* context, int p);
  // Runs the block of parameter p now: a 'B' block becomes the current block (its locals cleared first
  // when asked), a 'b' block runs in the current one.
  void runBlockArg(HoScriptContext* context, int p, bool clearLocals);
  // The block of parameter p kept for later with the current task and a copy of the current frame's
  // locals; null without a block, or for an empty block with no current task.
  HoScriptClosure* makeClosure(HoScriptContext* context, int p, bool fx);
};
