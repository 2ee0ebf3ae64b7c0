/*
 * Sets every counter to the number zero on construction, frees the bound-element list on
 * destruction, and resolves a name as a member cell before the property bag.
 */
#include "SceneObjects/EInventoryItem.h"

#include <initializer_list>

EInventoryItem::EInventoryItem() {
  for (EValue* counter : {&picked, &used, &count, &maxCount, &totalCount}) counter->setNumber(0);
}

EInventoryItem::~EInventoryItem() { boundElements.freeStorage(); }

EValue* EInventoryItem::getPropertyAddress(const char* member, bool create) {
  if (EValue* cell = getPropertyAddress(member)) return cell;
  ENamedValue* value = properties.get(member, create);
  return value ? &value->value : nullptr;
}
