// An inventory item as scenes, elements and scripts see it: its name, counters and flags, the elements it is
// used on and its property bag, with the operations they call. `HoInventoryItem` (the game flow) is the item.
#pragma once

#include "SceneObjects/EPropertiesArray.h"
#include "core/EArray.h"
#include "core/EValue.h"

class ESceneElement;
class HoSaveDocument;
class HoSaveStream;

class EInventoryItem {
 public:
  EInventoryItem();
  virtual ~EInventoryItem();
  EInventoryItem(const EInventoryItem&) = delete;
  EInventoryItem& operator=(const EInventoryItem&) = delete;

  virtual void show() = 0;
  virtual void unload() = 0;
  // The cell of a member by interned name ("name", "picked", "used", ...); null for any other name.
  virtual EValue* getPropertyAddress(const char* member) = 0;
  // The item's state written to or read from a save.
  virtual bool serializeBinary(HoSaveStream* stream) = 0;
  virtual bool serializeXml(HoSaveDocument* document) = 0;

  // A member's cell, else the property bag's value (created when asked); null otherwise.
  EValue* getPropertyAddress(const char* member, bool create);
  const char* getName() const { return name; }
  float getCount() const { return numberOf(count); }
  bool isPicked() const { return numberOf(picked) != 0; }
  bool isUsed() const { return numberOf(used) != 0; }

  const char* name = nullptr;  // interned
  EArray<ESceneElement*, 0> boundElements;
  EValue picked, used, count, maxCount, totalCount;
  EPropertiesArray properties;
  bool complex = false;
};
