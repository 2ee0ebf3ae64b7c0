/*
 * Works out the geometry that attachments draw. updateGeometry fixes a region attachment's corners
 * in its bone's frame and its page texture coordinates once, from its own values and its atlas
 * region. computeWorldVertices then only passes those stored corners through a bone's world
 * matrix. updateUVs maps a mesh's region-relative texture coordinates onto the page. A plain mesh
 * moves its vertices by the slot's bone, while a skinned mesh blends each vertex over several
 * skeleton bones.
 */
#include "spine/Attachment.h"

#include <cmath>

#include "spine/Atlas.h"
#include "spine/Skeleton.h"

namespace skel {
namespace {

constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

// Corner order of a region: bottom-left, top-left, top-right, bottom-right.
enum { BLX = 0, BLY, TLX, TLY, TRX, TRY, BRX, BRY };

// Applies the bone's affine world transform to one local point and writes two floats, x then y.
inline void toWorld(const Bone& bone, float localX, float localY, float* out) {
  out[0] = localX * bone.m00 + localY * bone.m01 + bone.worldX;
  out[1] = localX * bone.m10 + localY * bone.m11 + bone.worldY;
}

}  // namespace

void RegionAttachment::updateGeometry() {
  // The untrimmed quad is centred on the attachment's origin: width 64 at scaleX 1 gives left -32
  // and right 32.
  float left = -width / 2 * scaleX, bottom = -height / 2 * scaleY;
  float right = -left, top = -bottom;
  // The positive-size test keeps the divisions below from dividing by zero for a region without
  // original sizes.
  if (region && region->originalWidth > 0 && region->originalHeight > 0) {
    // A trimmed region covers only its packed part of the original picture.
    const float regionScaleX = width / static_cast<float>(region->originalWidth) * scaleX;
    const float regionScaleY = height / static_cast<float>(region->originalHeight) * scaleY;
    left += static_cast<float>(region->offsetX) * regionScaleX;
    bottom += static_cast<float>(region->offsetY) * regionScaleY;
    // Example: width 64, originalWidth 64, packed width 48, offsetX 8 gives regionScaleX 1, left
    // -32 + 8 = -24 and right -24 + 48 = 24.
    right = left + static_cast<float>(region->width) * regionScaleX;
    top = bottom + static_cast<float>(region->height) * regionScaleY;
  }
  const float radians = rotation * kDegrees;
  const float c = std::cos(radians), s = std::sin(radians);
  // Pairs follow the corner order of the enum above, so offsets[BLX] is the bottom-left x.
  const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
  for (int i = 0; i < 4; i++) {
    const float cx = corners[2 * i], cy = corners[2 * i + 1];
    // Each corner is turned counter-clockwise by `rotation` about the origin, then moved by (x,
    // y), which places it in the bone's frame.
    offsets[2 * i] = cx * c - cy * s + x;
    offsets[2 * i + 1] = cx * s + cy * c + y;
  }
  // Without a region the texture coordinates keep whatever they held before.
  if (!region) return;
  const float u = region->u, v = region->v, u2 = region->u2, v2 = region->v2;
  if (region->rotate) {
    // Packed turned counter-clockwise: the picture's left edge lies along the page rectangle's bottom.
    const float rotated[8] = {u2, v2, u, v2, u, v, u2, v};
    for (int i = 0; i < 8; i++) uvs[i] = rotated[i];
  } else {
    // The top corners take v and the bottom ones v2, so v grows down the page.
    const float upright[8] = {u, v2, u, v, u2, v, u2, v2};
    for (int i = 0; i < 8; i++) uvs[i] = upright[i];
  }
}

void RegionAttachment::computeWorldVertices(const Bone& bone, float* out) const {
  // Fills exactly 8 floats of `out`, in the corner order of `offsets`.
  for (int i = 0; i < 4; i++) toWorld(bone, offsets[2 * i], offsets[2 * i + 1], out + 2 * i);
}

void BoundingBoxAttachment::computeWorldVertices(const Bone& bone, float* out) const {
  // Writes as many floats as `vertices` holds; a trailing odd coordinate is skipped.
  for (size_t i = 0; i + 1 < vertices.size(); i += 2) toWorld(bone, vertices[i], vertices[i + 1], out + i);
}

void MeshBase::updateUVs() {
  uvs.resize(regionUVs.size());
  if (!region) {
    uvs = regionUVs;
    return;
  }
  // Here width and height are the region's span in page coordinates, not in pixels: u 0.25 and u2
  // 0.75 map ru 0.5 to 0.5.
  const float u = region->u, v = region->v, width = region->u2 - u, height = region->v2 - v;
  for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
    const float ru = regionUVs[i], rv = regionUVs[i + 1];
    if (region->rotate) {
      // A picture point (ru, rv) lies at (rv, 1 - ru) of the counter-clockwise packed rectangle.
      uvs[i] = u + rv * width;
      uvs[i + 1] = v + (1 - ru) * height;
    } else {
      uvs[i] = u + ru * width;
      uvs[i + 1] = v + rv * height;
    }
  }
}

void MeshAttachment::computeWorldVertices(const Slot& slot, float* out) const {
  const Bone& bone = *slot.bone;
  for (size_t i = 0; i + 1 < vertices.size(); i += 2) toWorld(bone, vertices[i], vertices[i + 1], out + i);
}

void SkinnedMeshAttachment::computeWorldVertices(const Slot& slot, float* out) const {
  const std::vector<Bone>& skeletonBones = slot.skeleton->bones;
  // `b` walks `bones` and `w` walks `weights` three floats per influence; both carry on from one
  // vertex to the next, so the arrays are read strictly in order.
  size_t b = 0, w = 0;
  const int count = vertexCount();
  for (int v = 0; v < count; v++) {
    float wx = 0, wy = 0;
    // Each vertex record starts with its influence count; the bone indexes that follow are
    // positions in the skeleton's bone list.
    const int influences = bones[b++];
    for (int k = 0; k < influences; k++, b++, w += 3) {
      const Bone& bone = skeletonBones[static_cast<size_t>(bones[b])];
      const float lx = weights[w], ly = weights[w + 1], weight = weights[w + 2];
      // Weights are summed as given, without normalising: two influences of 0.5 each place the
      // vertex at the midpoint of the two bone-space positions.
      wx += (lx * bone.m00 + ly * bone.m01 + bone.worldX) * weight;
      wy += (lx * bone.m10 + ly * bone.m11 + bone.worldY) * weight;
    }
    out[2 * v] = wx;
    out[2 * v + 1] = wy;
  }
}

}  // namespace skel
