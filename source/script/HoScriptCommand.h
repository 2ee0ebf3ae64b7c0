// A compiled command: its table row and its parameter slots.
#pragma once

#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptParameter.h"

class HoScriptContext;

class HoScriptCommand {
 public:
  HoScriptCommandDescription* description = nullptr;
  HoScriptParameter* parameters = nullptr;  // description->signatureLength slots, none at first

  int parameterCount() const { return description ? description->signatureLength : 0; }
  char letter(int p) const { return description->signature[p]; }

  // Turns every parameter word into a value by its signature letter.
  void compile(HoScriptContext* context);

  // Parameter p as a group, every member marked as changed; null when it is not a group.
  ESceneGroup* argGroup(HoScriptContext* context, int p);
  // Parameter p as a sound; for a sound with numbered variants, a variant other than the last one.
  HoSound* argSound(HoScriptContext* context, int p);
};
