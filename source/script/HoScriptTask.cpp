#include "script/HoScriptTask.h"

#include "core/HoBuiltinNames.h"
#include "script/HoScriptContext.h"

void HoScriptTask::init(HoScriptContext* context, const char* internedName) {
  owner = context;
  parent = nullptr;
  name = internedName;
  nameValue.setText(internedName);
  ownValue.setPointer(EValueKind::Task, this);
  setElement(nullptr);
  isTask = 0;
  state = kTaskCreated;
  isEnabled.setNumber(0.0f);
  isCompleted.setNumber(0.0f);
  declaringCommand = nullptr;
  taskInfo = nullptr;
  linkedScene = nullptr;
}

void HoScriptTask::setElement(ESceneElement* bound) {
  element = bound;
  if (bound)
    elementValue.setPointer(EValueKind::Element, bound);
  else
    elementValue.clear();
}

EValue* HoScriptTask::getPropertyAddress(const char* member, bool create) {
  if (member == HoBuiltinNames::element) return &elementValue;
  if (member == HoBuiltinNames::name) return &nameValue;
  if (member == HoBuiltinNames::is_enabled) return &isEnabled;
  if (member == HoBuiltinNames::is_completed) return &isCompleted;
  if (member == HoBuiltinNames::scene) return &owner->sceneValue;
  return members.get(owner, member, create);
}

void HoScriptTask::setProperty(const char* member, const EValue& value) {
  if (EValue* cell = members.get(owner, member, true)) *cell = value;
}
