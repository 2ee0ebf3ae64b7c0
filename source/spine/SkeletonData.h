// The shared description of a skeleton as read from its JSON file: bones, slots, skins with their
// attachments, events, inverse-kinematics constraints and animations.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Names to their place in a list, looked up without making a string.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};
using NameIndex = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;

// A skin: the attachments of each slot, by name.
class Skin {
 public:
  explicit Skin(std::string skinName) : name(std::move(skinName)) {}
  Attachment* find(int slotIndex, std::string_view attachmentName) const;
  // Adds the attachment, or replaces the slot's attachment of the same name.
  void add(int slotIndex, std::unique_ptr<Attachment> attachment);
  size_t size() const { return attachments_.size(); }

  std::string name;

 private:
  struct Key {
    int slot;
    std::string name;
  };
  struct KeyView {
    int slot;
    std::string_view name;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(const Key& key) const { return (*this)(KeyView{key.slot, key.name}); }
    size_t operator()(const KeyView& key) const {
      return std::hash<std::string_view>()(key.name) * 31 + static_cast<size_t>(key.slot);
    }
  };
  struct KeyEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return a.slot == b.slot && std::string_view(a.name) == std::string_view(b.name);
    }
  };
  std::unordered_map<Key, std::unique_ptr<Attachment>, KeyHash, KeyEqual> attachments_;
};

// Records are added through the add operations, which keep the lookups by name; each refuses a name
// already present (false, nothing added).
class SkeletonData {
 public:
  int findBone(std::string_view name) const { return indexIn(boneIndex_, name); }
  int findSlot(std::string_view name) const { return indexIn(slotIndex_, name); }
  int findIkConstraint(std::string_view name) const { return indexIn(ikIndex_, name); }
  Skin* findSkin(std::string_view name) const;
  const Animation* findAnimation(std::string_view name) const;
  const EventData* findEvent(std::string_view name) const;

  bool addBone(BoneData bone);
  bool addSlot(SlotData slot);
  bool addIkConstraint(IkConstraintData constraint);
  bool addSkin(std::unique_ptr<Skin> skin);
  bool addEvent(std::unique_ptr<EventData> event);
  bool addAnimation(std::unique_ptr<Animation> animation);

  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<std::unique_ptr<Skin>> skins;  // file order
  Skin* defaultSkin = nullptr;               // the skin named "default", when there is one
  std::vector<std::unique_ptr<EventData>> events;
  std::vector<IkConstraintData> ikConstraints;
  std::vector<std::unique_ptr<Animation>> animations;  // file order

 private:
  static int indexIn(const NameIndex& index, std::string_view name) {
    const auto found = index.find(name);
    return found == index.end() ? -1 : found->second;
  }
  NameIndex boneIndex_, slotIndex_, ikIndex_, skinIndex_, eventIndex_, animationIndex_;
};

}  // namespace skel
