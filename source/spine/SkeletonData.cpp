/*
 * Stores a skeleton's shared description and its lookups by name. Each add operation first claims
 * the name in the matching index, recording the position the record will take, and appends only
 * when the claim succeeds. An index entry therefore always points at its record's place in the
 * vector. A skin keeps attachments keyed by slot index and attachment name and can be searched
 * with a string_view, without building a string.
 */
#include "spine/SkeletonData.h"

namespace skel {

namespace {

// Adds `name` at the list's next place; false when the name is taken.
bool claim(NameIndex& index, const std::string& name, size_t place) {
  // emplace never overwrites, so a taken name leaves the existing place in the index and answers
  // false.
  return index.emplace(name, static_cast<int>(place)).second;
}

}  // namespace

Attachment* Skin::find(int slotIndex, std::string_view attachmentName) const {
  // The transparent hash and equality let a KeyView search the map directly, without copying the
  // name into a Key.
  const auto found = attachments_.find(KeyView{slotIndex, attachmentName});
  return found == attachments_.end() ? nullptr : found->second.get();
}

void Skin::add(int slotIndex, std::unique_ptr<Attachment> attachment) {
  // The key copies the name before the attachment is moved, because the move empties `attachment`.
  Key key{slotIndex, attachment->name};
  // Assigning to an existing key destroys the earlier attachment, and any pointer to it no longer
  // refers to a live object.
  attachments_[std::move(key)] = std::move(attachment);
}

Skin* SkeletonData::findSkin(std::string_view name) const {
  const int index = indexIn(skinIndex_, name);
  return index < 0 ? nullptr : skins[static_cast<size_t>(index)].get();
}

const Animation* SkeletonData::findAnimation(std::string_view name) const {
  const int index = indexIn(animationIndex_, name);
  return index < 0 ? nullptr : animations[static_cast<size_t>(index)].get();
}

const EventData* SkeletonData::findEvent(std::string_view name) const {
  const int index = indexIn(eventIndex_, name);
  return index < 0 ? nullptr : events[static_cast<size_t>(index)].get();
}

bool SkeletonData::addBone(BoneData bone) {
  if (!claim(boneIndex_, bone.name, bones.size())) return false;
  // The index is set only after the claim, so a refused bone changes nothing.
  bone.index = static_cast<int>(bones.size());
  bones.push_back(std::move(bone));
  return true;
}

bool SkeletonData::addSlot(SlotData slot) {
  if (!claim(slotIndex_, slot.name, slots.size())) return false;
  slot.index = static_cast<int>(slots.size());
  slots.push_back(std::move(slot));
  return true;
}

bool SkeletonData::addIkConstraint(IkConstraintData constraint) {
  if (!claim(ikIndex_, constraint.name, ikConstraints.size())) return false;
  ikConstraints.push_back(std::move(constraint));
  return true;
}

bool SkeletonData::addSkin(std::unique_ptr<Skin> skin) {
  if (!claim(skinIndex_, skin->name, skins.size())) return false;
  // Names are unique, so at most one skin ever becomes the default skin.
  if (skin->name == "default") defaultSkin = skin.get();
  skins.push_back(std::move(skin));
  return true;
}

bool SkeletonData::addEvent(std::unique_ptr<EventData> event) {
  if (!claim(eventIndex_, event->name, events.size())) return false;
  events.push_back(std::move(event));
  return true;
}

bool SkeletonData::addAnimation(std::unique_ptr<Animation> animation) {
  if (!claim(animationIndex_, animation->name, animations.size())) return false;
  animations.push_back(std::move(animation));
  return true;
}

}  // namespace skel
