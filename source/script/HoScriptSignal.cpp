/*
 * Sets up a signal with its owner, name and own value, all flags and the delay cleared and
 * "active" set to 1. Member lookup serves name, scene (the owner's scene value) and active from
 * fixed cells and sends every other name to the signal's members store.
 */
#include "script/HoScriptSignal.h"

#include "core/HoBuiltinNames.h"
#include "script/HoScriptContext.h"

void HoScriptSignal::init(HoScriptContext* context, const char* internedName) {
  owner = context;
  name = internedName;
  nameValue.setText(internedName);
  ownValue.setPointer(EValueKind::Signal, this);
  fired = raised = awaited = 0;
  delay = 0;
  active.setNumber(1.0f);
}

EValue* HoScriptSignal::getPropertyAddress(const char* member, bool create) {
  if (member == HoBuiltinNames::name) return &nameValue;
  if (member == HoBuiltinNames::scene) return &owner->sceneValue;
  if (member == HoBuiltinNames::active) return &active;
  return members.get(owner, member, create);
}
