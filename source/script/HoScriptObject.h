// A script object: a named bag of values built by scripts at run time.
#pragma once

#include "script/EValue.h"

class HoScriptContext;

class HoScriptObject {
 public:
  virtual ~HoScriptObject() = default;

  void init(HoScriptContext* context, const char* internedName);

  const char* name = nullptr;
  EValue value;               // written by writing to the object itself
  EValue* ownValue = nullptr; // kind 19, referring to the object
  HoScriptContext* owner = nullptr;
  EValue ownValueCell;
};
