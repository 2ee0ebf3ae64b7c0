#include "SceneObjects/ESceneGroup.h"

void ESceneGroup::init(HoScene* owner, const char* internedName) {
  scene = owner;
  name = internedName;
  value.setPointer(EValueKind::Group, this);
  members.freeStorage();
  first = 0;
  second = 0;
  modified = 0;
}
