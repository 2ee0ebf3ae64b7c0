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
};
