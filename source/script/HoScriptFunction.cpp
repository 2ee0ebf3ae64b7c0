#include "script/HoScriptFunction.h"

#include "core/HoBuiltinNames.h"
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

EValue* HoScriptFunction::getPropertyAddress(const char* member, bool create) {
  if (member == HoBuiltinNames::name) return &nameValue;
  if (member == HoBuiltinNames::scene) return &owner->sceneValue;
  if (member == HoBuiltinNames::is_defined) return &isDefined;
  return members.get(owner, member, create);
}
