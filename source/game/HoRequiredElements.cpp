/*
 * Finds a scene's elements by name and logs each missing name only once, keeping the interned
 * names already logged in `reported`; a null name is filed under the interned empty text.
 */
#include "game/HoRequiredElements.h"

#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "platform/KSystem.h"

ESceneElement* HoRequiredElements::find(const char* name) {
  ESceneElement* element = scene && name ? scene->findElement(name) : nullptr;
  if (!element) reportMissing(name);
  return element;
}

void HoRequiredElements::reportMissing(const char* name) {
  const char* interned = HoApplication::intern(name ? name : "");
  if (wasReported(interned)) return;
  reported.add(interned);
  const char* folder = scene && scene->folder ? scene->folder : "";
  const char* file = scene && scene->fileName ? scene->fileName : "";
  logError("ERROR: %s scene %s (%s/%s.scene) has no element %s", kindName, scene && scene->fullName ? scene->fullName : "",
           folder, file, interned);
}

bool HoRequiredElements::wasReported(const char* name) const {
  // Interning makes equal names share one pointer, so `reported` is searched by address rather
  // than by comparing texts.
  const char* interned = name ? HoApplication::intern(name) : nullptr;
  for (int i = 0; i < reported.count; i++)
    if (reported.data[i] == interned) return true;
  return false;
}
