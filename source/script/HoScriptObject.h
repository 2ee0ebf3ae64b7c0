// A script object: a named bag of values built by scripts at run time.
#pragma once

#include "script/EValue.h"
#include "script/HoScriptMembers.h"

class HoScriptContext;

class HoScriptObject {
 public:
  virtual ~HoScriptObject() = default;

  // Storage of a named property (the name is interned); created when asked, else null when absent.
  virtual EValue* getProperty(const char* name, bool create);

  void init(HoScriptContext* context, const char* internedName);

  const char* name = nullptr;
  EValue value;               // written by writing to the object itself
  EValue* ownValue = nullptr; // kind 19, referring to the object
  HoScriptContext* owner = nullptr;
  EValue ownValueCell;
  HoScriptMembers properties;
};
