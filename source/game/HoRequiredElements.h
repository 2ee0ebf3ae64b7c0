// The elements a scene class uses by name. A missing one is logged once for the scene, naming the scene, its
// file and the element, and is answered with null: the class then skips what it would have done with it.
#pragma once

#include "core/EArray.h"

class ESceneElement;
class HoScene;

class HoRequiredElements {
 public:
  // `kind` names the scene class in the log ("strategy guide", "mahjong", ...).
  HoRequiredElements(HoScene* owner, const char* kind) : scene(owner), kindName(kind) {}
  HoRequiredElements(const HoRequiredElements&) = delete;
  HoRequiredElements& operator=(const HoRequiredElements&) = delete;

  // The scene's element of that name; null, logged the first time, when the scene has none.
  ESceneElement* find(const char* name);
  // Logs once that the scene has no element of that name (or, for a family of elements, of that prefix).
  void reportMissing(const char* name);
  // Whether a missing element of that name was logged.
  bool wasReported(const char* name) const;

 private:
  HoScene* scene;
  const char* kindName;
  EArray<const char*, 0> reported;  // interned names
};
