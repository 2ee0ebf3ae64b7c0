// A named script variable: its name keeps the sigil; the value lives in a shared cell.
#pragma once

#include "core/EValue.h"

class HoScriptContext;

class HoScriptVariable {
 public:
  const char* name = nullptr;  // interned, sigil included (#x, $x, %x, ##x)
  EValue* value = nullptr;     // the cell; may be shared with other variables or array slots
  HoScriptContext* owner = nullptr;
  bool saved = false;  // scene saves skip variables without it
};
