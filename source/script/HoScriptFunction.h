// A named script function: compiled from a "fun" declaration, or native.
#pragma once

#include "core/EValue.h"
#include "script/HoScriptMembers.h"

class HoScriptContext;
class HoScriptCommand;
class HoScriptTask;

// A native body gets its receiver (the owner context when it has none) and the argument of the call:
// for the "call" command, the command itself, whose parameters after the function are its arguments.
using HoScriptNativeBody = void (*)(void* receiver, HoScriptCommand* argument);

// Script function calls nested deeper than this are refused with a report.
constexpr int kMaxScriptCallDepth = 256;

class HoScriptFunction {
 public:
  virtual ~HoScriptFunction() = default;
  // Storage of a script member, else of a free member (created when asked); null otherwise.
  virtual EValue* getPropertyAddress(const char* member, bool create = false);

  void init(HoScriptContext* context, const char* internedName);
  // Runs the function in its owner context with its task current: the body of its declaration (locals
  // cleared first when asked), else its native body with the argument.
  void call(bool clearLocals, HoScriptCommand* argument);
  // A call whose first formal holds the value (none for null) for the duration.
  void callWithArgument(const EValue* value);
  // The cell of declared formal parameter n (from 1 to 8); null when the declaration has no such formal.
  EValue* formal(int n);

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
