#include "script/HoScriptObject.h"

void HoScriptObject::init(HoScriptContext* context, const char* internedName) {
  owner = context;
  name = internedName;
  value.clear();
  ownValueCell.setPointer(EValueKind::Object, this);
  ownValue = &ownValueCell;
}
