// A named signal, fired for one logic tick after it is raised.
#pragma once

#include <cstdint>

#include "core/EValue.h"
#include "script/HoScriptMembers.h"

class HoScriptContext;

class HoScriptSignal {
 public:
  void init(HoScriptContext* context, const char* internedName);
  // Storage of a script member, else of a free member (created when asked); null otherwise.
  EValue* getPropertyAddress(const char* member, bool create = false);
  // True during the one tick in which the signal fires.
  bool hasFired() const { return fired != 0; }

  HoScriptContext* owner = nullptr;
  const char* name = nullptr;
  EValue nameValue;
  EValue ownValue;
  uint8_t fired = 0;
  uint8_t raised = 0;
  uint8_t awaited = 0;
  int32_t delay = 0;
  EValue active;
  HoScriptMembers members;
};
