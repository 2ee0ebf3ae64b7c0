// A named script function: compiled from a "fun" declaration, or native.
#pragma once

#include "script/EValue.h"
#include "script/HoScriptMembers.h"
#include "script/HoWeakLink.h"

class HoScriptContext;
class HoScriptCommand;
class HoScriptTask;

using HoScriptNativeBody = void (*)(void* receiver, EValue* argument);

class HoScriptFunction {
 public:
  virtual ~HoScriptFunction() = default;
  // Storage of a script member, else of a free member (created when asked); null otherwise.
  virtual EValue* getPropertyAddress(const char* member, bool create = false);

  void init(HoScriptContext* context, const char* internedName);
  // Runs the function with its task current; binds the first formal parameter to the value (null: none),
  // calls the function, then restores the parameter (declared for the script runtime, which defines them).
  void call(bool clearLocals, HoScriptCommand* argument) HO_WEAK_LINK;
  void callWithArgument(EValue* value) HO_WEAK_LINK;

  HoScene* scene = nullptr;
  HoScriptContext* owner = nullptr;
  const char* name = nullptr;
  EValue nameValue;
  EValue ownValue;
  HoScriptTask* task = nullptr;
  HoScriptCommand* definingCommand = nullptr;
  EValue isDefined;
  HoScriptNativeBody nativeBody = nullptr;
  void* nativeReceiver = nullptr;
  HoScriptMembers members;
};
