/*
 * Runs script functions and answers their property look-ups. init binds a function to its owner
 * context and scene and clears its declaration and native bindings. call runs either the
 * declaration's block, which is parameter 9 of the defining command, or the native body; while it
 * runs, the function's task is current and the shared call depth counts the nesting.
 * callWithArgument and formal reach the declaration's formal variables, parameters 1 to 8, so that
 * callers can fill them before a call.
 */
#include "script/HoScriptFunction.h"

#include "core/HoBuiltinNames.h"
#include "script/HoScriptBlock.h"
#include "script/HoScriptBudget.h"
#include "script/HoScriptContext.h"

void HoScriptFunction::init(HoScriptContext* context, const char* internedName) {
  owner = context;
  scene = context->scene;
  name = internedName;
  nameValue.setText(internedName);
  ownValue.setPointer(EValueKind::Function, this);
  task = nullptr;
  definingCommand = nullptr;
  isDefined.clear();
  nativeBody = nullptr;
  nativeReceiver = nullptr;
}

// Built-in names are compared by pointer, so `member` must be interned; any other name falls to
// the free members, which are created from the owner's pools when asked.
EValue* HoScriptFunction::getPropertyAddress(const char* member, bool create) {
  if (member == HoBuiltinNames::name) return &nameValue;
  if (member == HoBuiltinNames::scene) return &owner->sceneValue;
  if (member == HoBuiltinNames::is_defined) return &isDefined;
  return members.get(owner, member, create);
}

void HoScriptFunction::call(bool clearLocals, HoScriptCommand* argument) {
  if (scriptStepRefused(owner, definingCommand)) return;
  HoScriptState* state = owner->state();
  if (state->callDepth >= kMaxScriptCallDepth) {
    owner->reportErrorf(nullptr, 0, "Call depth limit reached - %s", name ? name : "");
    return;
  }
  // The caller's task is put back only when the call left another one current: a function of task
  // A called from task B runs with A current, then hands B back.
  HoScriptTask* savedTask = state->currentTask;
  if (task) owner->setCurrentTask(task);
  state->callDepth++;
  if (definingCommand) {
    // The body is the declaration's block constant: run at once, without the general parameter lookup.
    HoScriptBlock* body = definingCommand->parameterCount() > 9 ? definingCommand->parameters[9].asBlock() : nullptr;
    if (body)
      body->runAsCurrent(owner, clearLocals);
    else
      definingCommand->runBlockArg(owner, 9, clearLocals);
  }
  else if (nativeBody)
    nativeBody(nativeReceiver ? nativeReceiver : owner, argument);
  state->callDepth--;
  if (state->currentTask != savedTask) owner->setCurrentTask(savedTask);
}

void HoScriptFunction::callWithArgument(const EValue* value) {
  HoScriptVariable* formal = definingCommand ? definingCommand->parameters[1].asVariable() : nullptr;
  if (!formal) {
    call(false, nullptr);
    return;
  }
  // The formal's cell is saved by value and restored after the call, so the argument does not
  // outlive the call, even through recursion.
  EValue saved = *formal->value;
  if (value)
    *formal->value = *value;
  else
    formal->value->clear();
  call(false, nullptr);
  *formal->value = saved;
}

EValue* HoScriptFunction::formal(int n) {
  if (!definingCommand || n < 1 || n > 8 || n >= definingCommand->parameterCount()) return nullptr;
  HoScriptVariable* variable = definingCommand->parameters[n].asVariable();
  return variable ? variable->value : nullptr;
}
