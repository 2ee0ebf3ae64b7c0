// The shared description of a skeleton as read from its JSON file: bones, slots, skins with their
// attachments, events, inverse-kinematics constraints and animations.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "spine/Animation.h"
#include "spine/Attachment.h"

namespace skel {

struct BoneData {
  std::string name;
  int index = 0;
  int parent = -1;  // index of the parent bone (always before this one), -1 for a root
  float length = 0;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  bool inheritScale = true, inheritRotation = true;
};

struct SlotData {
  std::string name;
  int index = 0;
  int bone = 0;
  Color color;
  std::string attachmentName;  // the setup attachment; empty for none
  bool additive = false;
};

struct IkConstraintData {
  std::string name;
  std::vector<int> bones;  // one bone, or a parent and its child
  int target = 0;
  float mix = 1;
  int bendDirection = 1;  // 1 puts the middle joint on the counter-clockwise side of the line to the target
};

// A skin: the attachments of each slot, by name.
class Skin {
 public:
  explicit Skin(std::string skinName, int slotCount) : name(std::move(skinName)), slots(slotCount) {}
  Attachment* find(int slotIndex, std::string_view attachmentName) const;
  void add(int slotIndex, std::unique_ptr<Attachment> attachment);

  std::string name;
  std::vector<std::vector<std::unique_ptr<Attachment>>> slots;
};

class SkeletonData {
 public:
  int findBone(std::string_view name) const;
  int findSlot(std::string_view name) const;
  int findIkConstraint(std::string_view name) const;
  Skin* findSkin(std::string_view name) const;
  const Animation* findAnimation(std::string_view name) const;
  const EventData* findEvent(std::string_view name) const;

  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<std::unique_ptr<Skin>> skins;  // file order
  Skin* defaultSkin = nullptr;               // the skin named "default", when there is one
  std::vector<std::unique_ptr<EventData>> events;
  std::vector<IkConstraintData> ikConstraints;
  std::vector<std::unique_ptr<Animation>> animations;  // file order
};

}  // namespace skel
