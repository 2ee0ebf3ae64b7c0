// What a slot shows: a region of the atlas on its bone, a bounding box, a mesh bound to the slot's bone,
// or a mesh whose vertices are weighted over several bones.
#pragma once

#include <string>
#include <vector>

namespace skel {

struct AtlasRegion;
class Bone;
class Slot;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};

enum class AttachmentKind : int { Region = 0, BoundingBox = 1, Mesh = 2, SkinnedMesh = 3 };

class Attachment {
 public:
  virtual ~Attachment() = default;

  AttachmentKind kind;
  std::string name;
  Color color;

 protected:
  explicit Attachment(AttachmentKind attachmentKind) : kind(attachmentKind) {}
};

class RegionAttachment : public Attachment {
 public:
  RegionAttachment() : Attachment(AttachmentKind::Region) {}
  // The corner offsets and texture coordinates from the values and the region.
  void updateGeometry();
  // The picture's corners in world space as x, y pairs: bottom-left, top-left, top-right, bottom-right.
  void computeWorldVertices(const Bone& bone, float* out) const;

  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
  const AtlasRegion* region = nullptr;
  float offsets[8] = {};  // the corners in the bone's frame
  float uvs[8] = {};      // page-relative texture coordinates of the corners
};

class BoundingBoxAttachment : public Attachment {
 public:
  BoundingBoxAttachment() : Attachment(AttachmentKind::BoundingBox) {}
  void computeWorldVertices(const Bone& bone, float* out) const;

  std::vector<float> vertices;  // x, y pairs in the bone's frame
};

// The triangles and texture coordinates shared by both mesh kinds.
class MeshBase : public Attachment {
 public:
  // Page-relative texture coordinates from the region-relative ones.
  void updateUVs();
  int vertexCount() const { return static_cast<int>(regionUVs.size() / 2); }

  std::vector<float> regionUVs;  // u, v pairs within the region, 0..1
  std::vector<float> uvs;        // u, v pairs within the page
  std::vector<int> triangles;    // vertex indexes, three per triangle
  int hullLength = 0;
  float width = 0, height = 0;
  const AtlasRegion* region = nullptr;

 protected:
  using Attachment::Attachment;
};

class MeshAttachment : public MeshBase {
 public:
  MeshAttachment() : MeshBase(AttachmentKind::Mesh) {}
  // 2 x vertexCount() floats: each vertex through the slot's bone.
  void computeWorldVertices(const Slot& slot, float* out) const;

  std::vector<float> vertices;  // x, y pairs in the bone's frame
};

class SkinnedMeshAttachment : public MeshBase {
 public:
  SkinnedMeshAttachment() : MeshBase(AttachmentKind::SkinnedMesh) {}
  // 2 x vertexCount() floats: each vertex the weighted sum of its places on its bones.
  void computeWorldVertices(const Slot& slot, float* out) const;

  std::vector<int> bones;       // per vertex: the number of bones, then that many skeleton bone indexes
  std::vector<float> weights;   // per bone of a vertex: x, y in that bone's frame, weight
};

}  // namespace skel
