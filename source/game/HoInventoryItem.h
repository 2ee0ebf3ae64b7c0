// Base inventory item (declaration of what the script engine calls).
#pragma once

#include <cstdint>

#include "core/EArray.h"
#include "script/EValue.h"
#include "script/HoWeakLink.h"

class ESceneElement;
class HoSaveDocument;
struct HoParticleSystemInstance;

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
  bool isPicked() HO_WEAK_LINK;
  // Draws the item in the inventory bar.
  void draw(float alpha, float upscale) HO_WEAK_LINK;

  // Fields the scene system reads and writes.
  EValue count, remainingCount, maxCount, totalCount;
  EValue inInventory, usedUp;
  uint8_t multiPart = 0;
  EArray<ESceneElement*, 0> targetElements;
  HoParticleSystemInstance* particleInstance = nullptr;
  float scale = 0;
  float positionX = 0, positionY = 0, counterX = 0, counterY = 0;
};
