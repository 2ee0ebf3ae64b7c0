// Free members of a script record (function, task, signal): named value cells.
#pragma once

#include "core/ENamedArray.h"
#include "core/HoScriptVariable.h"

class HoScriptContext;

class HoScriptMembers {
 public:
  // The cell of a member, created from the context's pools when asked; null otherwise when absent.
  EValue* get(HoScriptContext* context, const char* name, bool create);

  ENamedArray<HoScriptVariable*> list;
};
