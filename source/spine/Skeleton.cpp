/*
 * Poses one skeleton instance. The constructor links bones, slots and inverse-kinematics
 * constraints to their shared data by index, then applies the setup pose. updateWorldTransform
 * composes each bone's local values with its parent's world transform, composes again after each
 * constraint changes rotationIK, and only then applies the mirror flags, the y-down switch and the
 * skeleton's position. Bone::parent, Slot::bone and the constraints' bones point into the bones
 * vector, so that vector keeps its size after construction.
 */
#include "spine/Skeleton.h"

#include <atomic>
#include <cmath>

#include "spine/Animation.h"

namespace skel {
namespace {

// Atomic, so one thread may flip the switch while another reads it; relaxed order because no other
// data is published through it.
std::atomic<bool> g_yDown{false};

constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

// The vector's direction in degrees, from -180 to 180.
float degreesOf(float y, float x) { return std::atan2(y, x) / kDegrees; }

// The world rotation a bone's parent passes on to its local rotation.
float parentRotation(const Bone& bone) {
  // A root, or a bone that does not inherit rotation, gets 0, so its local rotation is already its
  // world rotation.
  return bone.parent && bone.data->inheritRotation ? bone.parent->worldRotation : 0.0f;
}

}  // namespace

void setYDown(bool on) { g_yDown.store(on, std::memory_order_relaxed); }
bool isYDown() { return g_yDown.load(std::memory_order_relaxed); }

void Bone::setToSetupPose() {
  x = data->x;
  y = data->y;
  rotation = data->rotation;
  // Until a constraint changes it, the world transform uses the plain local rotation.
  rotationIK = rotation;
  scaleX = data->scaleX;
  scaleY = data->scaleY;
}

void Slot::setToSetupPose() {
  color = data->color;
  // An empty setup name means no attachment; otherwise the active skin is asked first, then the
  // default skin, and null results when neither has it.
  attachment = data->attachmentName.empty() ? nullptr : skeleton->getAttachment(data->index, data->attachmentName);
}

void IkConstraint::apply() {
  // With no target, no bones or a mix of 0 the bones keep the rotationIK set from their local
  // rotation.
  if (!target || boneCount == 0 || mix == 0) return;
  const float tx = target->worldX, ty = target->worldY;
  if (boneCount == 1) {
    Bone& bone = *bones[0];
    // The world angle to the target, minus what the parent passes on, is the local rotation that
    // points this bone at the target; rotationIK moves from `rotation` towards it by `mix`.
    const float local = degreesOf(ty - bone.worldY, tx - bone.worldX) - parentRotation(bone);
    bone.rotationIK = bone.rotation + wrapDegrees(local - bone.rotation) * mix;
    return;
  }
  Bone& parent = *bones[0];
  Bone& child = *bones[1];
  const float ax = parent.worldX, ay = parent.worldY;
  const float bx = child.worldX - ax, by = child.worldY - ay;
  // The parent's length is measured as its world distance to the child's origin, and the child's
  // length as its data length times its world x scale.
  const float l1 = std::sqrt(bx * bx + by * by);
  const float l2 = child.data->length * child.worldScaleX;
  const float dx = tx - ax, dy = ty - ay;
  const float d = std::sqrt(dx * dx + dy * dy);
  // Near-zero lengths give no triangle to solve, so both bones are left as they are.
  if (l1 <= 0.0001f || l2 <= 0.0001f) return;
  // Law of cosines for the angle at the parent. With l1 = l2 = 1 and d = 1 this gives 0.5, a bend
  // of 60 degrees. A target out of reach, for example d = 3, gives 1.5, which the clamp turns into
  // 0 degrees, so the arm points straight at the target.
  float cosine = d > 0.0001f ? (l1 * l1 + d * d - l2 * l2) / (2 * l1 * d) : 1.0f;
  if (cosine > 1) cosine = 1;
  if (cosine < -1) cosine = -1;
  const float bend = std::acos(cosine) / kDegrees;
  // bendDirection (1 or -1) picks the side of the line to the target on which the elbow lies.
  const float parentDirection = degreesOf(dy, dx) + static_cast<float>(bendDirection) * bend;
  // The child's place as an angle in the parent's rotated frame.
  const float childAngle = degreesOf(by, bx) - parent.worldRotation;
  // Subtracting the child's angle makes the child's origin, not the parent's x axis, lie along
  // parentDirection.
  const float parentWorld = parentDirection - childAngle;
  const float elbowX = ax + l1 * std::cos(parentDirection * kDegrees);
  const float elbowY = ay + l1 * std::sin(parentDirection * kDegrees);
  const float childWorld = degreesOf(ty - elbowY, tx - elbowX);
  const float parentLocal = parentWorld - parentRotation(parent);
  // A child that inherits rotation is measured against the parent's new world rotation, not the
  // old one.
  const float childLocal = childWorld - (child.data->inheritRotation ? parentWorld : 0.0f);
  parent.rotationIK = parent.rotation + wrapDegrees(parentLocal - parent.rotation) * mix;
  child.rotationIK = child.rotation + wrapDegrees(childLocal - child.rotation) * mix;
}

Skeleton::Skeleton(const SkeletonData* skeletonData) : data(skeletonData) {
  bones.resize(data->bones.size());
  for (size_t i = 0; i < bones.size(); i++) {
    Bone& bone = bones[i];
    bone.data = &data->bones[i];
    // A parent index is taken to be earlier in the list, so the pointer refers to a bone that
    // updateWorldTransform composes first.
    bone.parent = bone.data->parent >= 0 ? &bones[static_cast<size_t>(bone.data->parent)] : nullptr;
  }
  slots.resize(data->slots.size());
  drawOrder.resize(slots.size());
  for (size_t i = 0; i < slots.size(); i++) {
    Slot& slot = slots[i];
    slot.data = &data->slots[i];
    slot.skeleton = this;
    slot.bone = &bones[static_cast<size_t>(slot.data->bone)];
    // The draw order starts as slot order, with each entry pointing at a slot of this skeleton.
    drawOrder[i] = &slot;
  }
  ikConstraints.resize(data->ikConstraints.size());
  for (size_t i = 0; i < ikConstraints.size(); i++) {
    IkConstraint& ik = ikConstraints[i];
    ik.data = &data->ikConstraints[i];
    ik.boneCount = static_cast<int>(ik.data->bones.size());
    for (int b = 0; b < ik.boneCount; b++) ik.bones[b] = &bones[static_cast<size_t>(ik.data->bones[b])];
    ik.target = &bones[static_cast<size_t>(ik.data->target)];
    // Mix and bend direction are copied per instance so that animations can change them;
    // setBonesToSetupPose restores them from the data.
    ik.mix = ik.data->mix;
    ik.bendDirection = ik.data->bendDirection;
  }
  setToSetupPose();
}

void Skeleton::computeWorld(Bone& bone) {
  // The parent's world values must already be current, which the parents-first order of `bones`
  // ensures.
  const Bone* parent = bone.parent;
  if (parent) {
    bone.worldX = bone.x * parent->m00 + bone.y * parent->m01 + parent->worldX;
    bone.worldY = bone.x * parent->m10 + bone.y * parent->m11 + parent->worldY;
    bone.worldScaleX = bone.data->inheritScale ? parent->worldScaleX * bone.scaleX : bone.scaleX;
    bone.worldScaleY = bone.data->inheritScale ? parent->worldScaleY * bone.scaleY : bone.scaleY;
    bone.worldRotation = bone.data->inheritRotation ? parent->worldRotation + bone.rotationIK : bone.rotationIK;
  } else {
    bone.worldX = bone.x;
    bone.worldY = bone.y;
    bone.worldScaleX = bone.scaleX;
    bone.worldScaleY = bone.scaleY;
    bone.worldRotation = bone.rotationIK;
  }
  const float radians = bone.worldRotation * kDegrees;
  const float c = std::cos(radians), s = std::sin(radians);
  // The columns are the bone's world x and y axes scaled by the world scales: at 90 degrees and
  // scale 1, m00 0, m01 -1, m10 1, m11 0, so local (1, 0) lands at worldX, worldY + 1.
  bone.m00 = c * bone.worldScaleX;
  bone.m01 = -s * bone.worldScaleY;
  bone.m10 = s * bone.worldScaleX;
  bone.m11 = c * bone.worldScaleY;
}

void Skeleton::updateWorldTransform() {
  // Bones come parents first, so one pass in order composes every chain.
  for (Bone& bone : bones) {
    bone.rotationIK = bone.rotation;
    computeWorld(bone);
  }
  // Each constraint reads world transforms that include every earlier constraint, then all bones
  // are composed again so children follow the bent bones; the cost is bones times constraints.
  for (IkConstraint& ik : ikConstraints) {
    ik.apply();
    for (Bone& bone : bones) computeWorld(bone);
  }
  // The y mirror is flipY exclusive-or the y-down switch, so flipY on a y-down screen leaves y
  // unmirrored.
  const bool mirrorX = flipX, mirrorY = flipY != isYDown();
  // Mirroring comes after every constraint, so inverse kinematics always solves in the unmirrored
  // pose; worldRotation and the world scales are left as they were.
  for (Bone& bone : bones) {
    if (mirrorX) {
      bone.m00 = -bone.m00;
      bone.m01 = -bone.m01;
      bone.worldX = -bone.worldX;
    }
    if (mirrorY) {
      bone.m10 = -bone.m10;
      bone.m11 = -bone.m11;
      bone.worldY = -bone.worldY;
    }
    // The skeleton's position is added after mirroring, so the flags mirror the pose about that
    // position.
    bone.worldX += x;
    bone.worldY += y;
  }
}

void Skeleton::setToSetupPose() {
  setBonesToSetupPose();
  setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
  for (Bone& bone : bones) bone.setToSetupPose();
  for (IkConstraint& ik : ikConstraints) {
    ik.mix = ik.data->mix;
    ik.bendDirection = ik.data->bendDirection;
  }
}

void Skeleton::setSlotsToSetupPose() {
  for (size_t i = 0; i < slots.size(); i++) {
    // The draw order goes back to plain slot order before each slot resets.
    drawOrder[i] = &slots[i];
    slots[i].setToSetupPose();
  }
}

void Skeleton::setSkin(const Skin* newSkin) {
  // A null skin only clears `skin`; the slots keep their current attachments.
  if (newSkin) {
    if (skin) {
      for (Slot& slot : slots) {
        if (!slot.attachment) continue;
        const int index = slot.data->index;
        // Only slots showing the old skin's own attachment under that name are swapped;
        // attachments set by other means stay.
        if (skin->find(index, slot.attachment->name) != slot.attachment) continue;
        // When the new skin lacks the name, the slot keeps the old skin's attachment.
        if (Attachment* replacement = newSkin->find(index, slot.attachment->name)) slot.attachment = replacement;
      }
    } else {
      for (Slot& slot : slots) {
        if (slot.data->attachmentName.empty()) continue;
        // A slot whose setup attachment the new skin does not have keeps what it shows.
        if (Attachment* attachment = newSkin->find(slot.data->index, slot.data->attachmentName))
          slot.attachment = attachment;
      }
    }
  }
  skin = newSkin;
}

Attachment* Skeleton::getAttachment(int slotIndex, std::string_view attachmentName) const {
  if (skin)
    if (Attachment* attachment = skin->find(slotIndex, attachmentName)) return attachment;
  return data->defaultSkin ? data->defaultSkin->find(slotIndex, attachmentName) : nullptr;
}

Bone* Skeleton::findBone(std::string_view name) {
  // A linear scan by name; the first match in bone order is returned.
  for (Bone& bone : bones)
    if (bone.data->name == name) return &bone;
  return nullptr;
}

Slot* Skeleton::findSlot(std::string_view name) {
  for (Slot& slot : slots)
    if (slot.data->name == name) return &slot;
  return nullptr;
}

}  // namespace skel
