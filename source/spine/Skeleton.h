// One posable instance of a skeleton: its bones with local and world transforms, its slots in draw order,
// its skin, colour and mirror flags.
#pragma once

#include <string_view>
#include <vector>

#include "spine/SkeletonData.h"

namespace skel {

// The process-wide switch that makes world y point down (screen coordinates).
void setYDown(bool on);
bool isYDown();

class Bone {
 public:
  void setToSetupPose();

  const BoneData* data = nullptr;
  Bone* parent = nullptr;
  // Local pose, relative to the parent (degrees counter-clockwise).
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  // The rotation after inverse kinematics; what the world transform uses.
  float rotationIK = 0;
  // World transform: (worldX, worldY) + [m00 m01; m10 m11] x (local x, y). worldRotation and the world
  // scales are before the mirror flags and the y-down switch.
  float m00 = 1, m01 = 0, m10 = 0, m11 = 1, worldX = 0, worldY = 0;
  float worldRotation = 0, worldScaleX = 1, worldScaleY = 1;
};

class Slot {
 public:
  void setToSetupPose();
  void setAttachment(Attachment* newAttachment) { attachment = newAttachment; }

  const SlotData* data = nullptr;
  class Skeleton* skeleton = nullptr;
  Bone* bone = nullptr;
  Color color;
  Attachment* attachment = nullptr;
};

class IkConstraint {
 public:
  // Turns the constrained bones (rotationIK) towards the target from the current world transforms.
  void apply();

  const IkConstraintData* data = nullptr;
  Bone* bones[2] = {nullptr, nullptr};
  int boneCount = 0;
  Bone* target = nullptr;
  float mix = 1;
  int bendDirection = 1;
};

class Skeleton {
 public:
  explicit Skeleton(const SkeletonData* skeletonData);
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  // The skeleton's clock.
  void update(float seconds) { time += seconds; }
  // World transforms of every bone, inverse kinematics included, then the mirror flags and the y-down switch.
  void updateWorldTransform();
  void setToSetupPose();
  void setBonesToSetupPose();
  void setSlotsToSetupPose();
  // The new skin's attachments replace those of the old one where a slot showed the old one's attachment
  // of the same name; with no old skin, each slot gets its setup attachment from the new skin.
  void setSkin(const Skin* newSkin);
  // A slot's attachment of that name: the skin's, else the default skin's; null when neither has it.
  Attachment* getAttachment(int slotIndex, std::string_view attachmentName) const;
  Bone* findBone(std::string_view name);
  Slot* findSlot(std::string_view name);
  Bone* rootBone() { return bones.empty() ? nullptr : &bones[0]; }

  const SkeletonData* data;
  std::vector<Bone> bones;
  std::vector<Slot> slots;
  std::vector<Slot*> drawOrder;
  std::vector<IkConstraint> ikConstraints;
  const Skin* skin = nullptr;
  Color color;
  bool flipX = false, flipY = false;
  float x = 0, y = 0;
  float time = 0;

 private:
  void computeWorld(Bone& bone);
};

}  // namespace skel
