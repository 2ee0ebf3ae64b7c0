#include "spine/SkeletonData.h"

namespace skel {

Attachment* Skin::find(int slotIndex, std::string_view attachmentName) const {
  if (slotIndex < 0 || static_cast<size_t>(slotIndex) >= slots.size()) return nullptr;
  for (const auto& attachment : slots[static_cast<size_t>(slotIndex)])
    if (attachment->name == attachmentName) return attachment.get();
  return nullptr;
}

void Skin::add(int slotIndex, std::unique_ptr<Attachment> attachment) {
  auto& list = slots[static_cast<size_t>(slotIndex)];
  for (auto& existing : list)
    if (existing->name == attachment->name) {
      existing = std::move(attachment);
      return;
    }
  list.push_back(std::move(attachment));
}

int SkeletonData::findBone(std::string_view name) const {
  for (const BoneData& bone : bones)
    if (bone.name == name) return bone.index;
  return -1;
}

int SkeletonData::findSlot(std::string_view name) const {
  for (const SlotData& slot : slots)
    if (slot.name == name) return slot.index;
  return -1;
}

int SkeletonData::findIkConstraint(std::string_view name) const {
  for (size_t i = 0; i < ikConstraints.size(); i++)
    if (ikConstraints[i].name == name) return static_cast<int>(i);
  return -1;
}

Skin* SkeletonData::findSkin(std::string_view name) const {
  for (const auto& skin : skins)
    if (skin->name == name) return skin.get();
  return nullptr;
}

const Animation* SkeletonData::findAnimation(std::string_view name) const {
  for (const auto& animation : animations)
    if (animation->name == name) return animation.get();
  return nullptr;
}

const EventData* SkeletonData::findEvent(std::string_view name) const {
  for (const auto& event : events)
    if (event->name == name) return event.get();
  return nullptr;
}

}  // namespace skel
