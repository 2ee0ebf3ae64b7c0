/*
 * Looks values up by interned pointer, appending a cleared pool value when asked; destruction
 * frees the list before resetting the pool.
 */
#include "SceneObjects/EPropertiesArray.h"

EPropertiesArray::~EPropertiesArray() {
  values.freeStorage();
  pool.reset();
}

ENamedValue* EPropertiesArray::get(const char* name, bool create) {
  if (ENamedValue* found = values.find(name)) return found;
  if (!create) return nullptr;
  ENamedValue* value = pool.allocate();
  value->value.clear();
  value->name = name;
  values.add(value);
  return value;
}
