/*
 * Sets up a pooled scene group and links crop or mask by name: a group named "crop_…" or "mask_…"
 * finds the scene element with its full name and points each member's crop or mask at it.
 */
#include "SceneObjects/ESceneGroup.h"

#include <cstring>

#include "SceneObjects/HoScene.h"

void ESceneGroup::init(HoScene* owner, const char* internedName) {
  scene = owner;
  name = internedName;
  value.setPointer(EValueKind::Group, this);
  members.freeStorage();
  first = 0;
  second = 0;
  modified = 0;
}

void ESceneGroup::linkCropAndMask(ENamedIndex<ESceneElement>* byName) {
  if (!scene || !name) return;
  const bool crop = std::strncmp(name, "crop_", 5) == 0;
  const bool mask = std::strncmp(name, "mask_", 5) == 0;
  if (!crop && !mask) return;
  ESceneElement* own = byName ? byName->find(scene->elements, name) : scene->elements.find(name);
  if (!own) return;
  if (mask) {
    // A mask element without a renderable ends the link: it is not flagged and no member gets a
    // mask.
    if (!own->renderable) return;
    own->notDrawn = 1;
  }
  for (int i = 0; i < members.count; i++) {
    ESceneElement* member = members.data[i];
    if (!member) continue;
    if (crop)
      member->cropElement = own;
    else
      member->maskElement = own;
  }
}
