// A named group of scene elements, pooled by its scene.
#pragma once

#include <cstdint>

#include "core/ENamedArray.h"
#include "core/ENamedIndex.h"
#include "core/EValue.h"

class ESceneElement;
class HoScene;

class ESceneGroup {
 public:
  ESceneGroup() { members.setGrowBy(10); }
  // Scene, interned name, own kind-5 value, empty member list, range 0..0, not modified.
  void init(HoScene* owner, const char* internedName);

  // "crop_" groups crop their members by the element of the group's name; "mask_" groups mask them with it.
  // `byName`, when given, is an index of the scene's elements to find that element with.
  void linkCropAndMask(ENamedIndex<ESceneElement>* byName = nullptr);

  const char* getName() { return name; }
  EValue* getValue() { return &value; }  // the group's own kind-5 reference
  EArray<ESceneElement*, 0>* getMembers() { return &members; }

  HoScene* scene = nullptr;
  const char* name = nullptr;
  EValue value;
  ENamedArray<ESceneElement*> members;
  int32_t first = 0;  // timeline range from the scene file
  int32_t second = 0;
  uint8_t modified = 0;
};
