// Base inventory item (declaration of what the script engine calls).
#pragma once

#include "script/HoWeakLink.h"

class HoSaveDocument;
struct EValue;

class HoInventoryItem {
 public:
  const char* getName() HO_WEAK_LINK;
  // Storage of a script member, else its property bag's value (created when asked); null otherwise.
  EValue* getPropertyAddress(const char* member, bool create) HO_WEAK_LINK;
  // Acquires the item's resources and shows it; hides it.
  void show() HO_WEAK_LINK;
  void unload() HO_WEAK_LINK;
  // The item's count.
  float getCount() HO_WEAK_LINK;
  // Writes or reads the item's state under the save document's current node.
  bool serializeXml(HoSaveDocument* document) HO_WEAK_LINK;
};
