/*
 * Sets up script objects and empties them. init points the object's own value cell at the object
 * itself. getProperty interns the name before it looks it up among the properties. reset first
 * walks nested objects, including those held in array slots, then clears every cell and drops the
 * list.
 */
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

void HoScriptObject::reset() { resetNested(0); }

void HoScriptObject::resetNested(int depth) {
  // An object met again inside itself is already being emptied.
  if (resetting || depth > kMaxObjectNesting) return;
  // The flag stops objects that refer back to each other from looping; the depth bound stops a
  // long chain.
  resetting = 1;
  restoreMap.clear();
  ENamedArray<HoScriptVariable*>& list = properties.list;
  for (int i = 0; i < list.count; i++) {
    EValue* cell = list[i] ? list[i]->value : nullptr;
    if (!cell) continue;
    if (HoScriptObject* nested = cell->asObject()) nested->resetNested(depth + 1);
    if (EValueArray* array = cell->getArray()) {
      for (int k = 0; k < array->count; k++)
        if (EValue* slot = (*array)[k]; slot && slot->asObject()) slot->asObject()->resetNested(depth + 1);
      for (int k = 0; k < array->count; k++)
        if ((*array)[k]) (*array)[k]->clear();
    }
  }
  for (int i = 0; i < list.count; i++)
    if (list[i] && list[i]->value) list[i]->value->clear();
  // Only the count drops to zero; the variables and cells stay in the context's pools.
  list.count = 0;
  resetting = 0;
}
