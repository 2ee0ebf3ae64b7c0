#include "script/HoScriptObject.h"

#include "script/HoScriptNames.h"

void HoScriptObject::init(HoScriptContext* context, const char* internedName) {
  owner = context;
  name = internedName;
  value.clear();
  ownValueCell.setPointer(EValueKind::Object, this);
  ownValue = &ownValueCell;
}

EValue* HoScriptObject::getProperty(const char* name, bool create) {
  return properties.get(owner, scriptIntern(name), create);
}
