// SpineAnimation's drawing: the walk over the draw order, slot hiding, regions and meshes through the
// platform graphic or the mask record, blend modes and the fade-in after the animation was not drawable.
#include "SceneObjects/ESceneMaskClip.h"
#include "SceneObjects/Spine/SpineBase.h"
#include "core/HoTexture.h"
#include "platform/KGraphic.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KGraphicGL.h"
#include "spine/Atlas.h"

// Only stores the mode. It takes effect when applyBlendMode runs at the next region or mesh draw.
void SpineAnimation::setBlendMode(uint8_t mode) { blendMode = mode; }

// Translates the animation's modes 0 to 2 into the platform graphic's modes. Any other value
// leaves the graphic's current blend mode as it was.
void SpineAnimation::applyBlendMode(KGraphic* graphic) {
  switch (blendMode) {
    case 0: graphic->setBlendMode(1); break;  // alpha blending
    case 1: graphic->setBlendMode(0); break;  // additive
    case 2: graphic->setBlendMode(3); break;  // zero, one minus source alpha
    default: break;
  }
}

// Null when the region, its page or the page texture is missing, and callers then skip the
// attachment.
KGraphic* SpineAnimation::pageGraphic(const skel::AtlasRegion* region) {
  if (!region || !region->page || !region->page->texture) return nullptr;
  return static_cast<HoTexture*>(region->page->texture)->graphic;
}

// Each channel is the product of the skeleton, slot and attachment tints and the animation's
// colour. Alpha is further scaled by the draw alpha: slot alpha 0.5, colour[3] 1 and draw alpha
// 0.8 give 0.4.
void SpineAnimation::setColour(KGraphic* graphic, const skel::Slot* slot, const skel::Attachment* attachment,
                               float alpha) {
  const skel::Color& s = skeleton->color;
  const skel::Color& c = slot->color;
  const skel::Color& a = attachment->color;
  graphic->setDrawColour(s.r * c.r * a.r * colour[0], s.g * c.g * a.g * colour[1], s.b * c.b * a.b * colour[2],
                         s.a * c.a * a.a * colour[3] * alpha);
}

void SpineAnimation::draw(float alpha) {
  // A frame that cannot draw rearms the fade from 0, so the next drawable frame starts transparent
  // and update brings it back up.
  if (!loaded || !active) {
    fading = true;
    fade = 0;
    return;
  }
  if (fading) alpha *= fade;
  const size_t slotCount = skeletonData->slots.size();
  // Slots are visited in the skeleton's current draw order, so later slots are drawn over earlier
  // ones.
  for (size_t i = 0; i < slotCount; i++) {
    skel::Slot* slot = skeleton->drawOrder[i];
    skel::Attachment* attachment = slot->attachment;
    if (!attachment) continue;
    // Slots hidden through showSlot or showParentSlot are skipped, whatever their attachment.
    if (hiddenSlots[slot->data->name]) continue;
    switch (attachment->kind) {
      case skel::AttachmentKind::Region:
        drawRegion(slot, static_cast<skel::RegionAttachment*>(attachment), alpha);
        break;
      case skel::AttachmentKind::Mesh: {
        auto* mesh = static_cast<skel::MeshAttachment*>(attachment);
        // worldVertices holds kWorldVertexCapacity floats. A mesh whose vertex array reaches that
        // size is not drawn rather than overflowing it.
        if (mesh->vertices.size() < kWorldVertexCapacity) drawMesh(slot, mesh, alpha);
        break;
      }
      case skel::AttachmentKind::SkinnedMesh: {
        auto* mesh = static_cast<skel::SkinnedMeshAttachment*>(attachment);
        if (mesh->uvs.size() < kWorldVertexCapacity) drawSkinnedMesh(slot, mesh, alpha);
        break;
      }
      // Bounding boxes are never drawn.
      case skel::AttachmentKind::BoundingBox: break;
    }
  }
}

void SpineAnimation::drawRegion(skel::Slot* slot, skel::RegionAttachment* region, float alpha) {
  KGraphic* graphic = pageGraphic(region->region);
  if (!graphic) return;
  setColour(graphic, slot, region, alpha);
  applyBlendMode(graphic);
  float corners[8];
  // The four corners come out in skeleton space and are moved by the animation's x and y below.
  region->computeWorldVertices(*slot->bone, corners);
  const float width = graphic->imageWidth(), height = graphic->imageHeight();
  float source[8];
  for (int i = 0; i < 4; i++) {
    // Normalised UVs become page pixels. For example, u 0.5 on a 512-wide page gives 256.
    source[2 * i] = region->uvs[2 * i] * width;
    source[2 * i + 1] = region->uvs[2 * i + 1] * height;
    corners[2 * i] += x;
    corners[2 * i + 1] += y;
  }
  // With a mask element the quad goes through the mask clip instead of the graphic.
  if (maskElement) {
    ESceneMaskClip::setMask(maskElement);
    ESceneMaskClip::drawQuad(graphic, source, corners);
    return;
  }
  graphic->drawBlendedToCorners(source[0], source[1], source[2], source[3], source[4], source[5], source[6],
                                source[7], corners[0], corners[1], corners[2], corners[3], corners[4], corners[5],
                                corners[6], corners[7]);
}

void SpineAnimation::drawMesh(skel::Slot* slot, skel::MeshAttachment* mesh, float alpha) {
  KGraphic* graphic = pageGraphic(mesh->region);
  if (!graphic) return;
  // Allocated on the first mesh, shared by both mesh kinds, and freed in the destructor.
  if (!worldVertices) worldVertices = new float[kWorldVertexCapacity];
  mesh->computeWorldVertices(*slot, worldVertices);
  setColour(graphic, slot, mesh, alpha);
  applyBlendMode(graphic);
  drawTriangleList(graphic, mesh);
}

void SpineAnimation::drawSkinnedMesh(skel::Slot* slot, skel::SkinnedMeshAttachment* mesh, float alpha) {
  KGraphic* graphic = pageGraphic(mesh->region);
  if (!graphic) return;
  if (!worldVertices) worldVertices = new float[kWorldVertexCapacity];
  mesh->computeWorldVertices(*slot, worldVertices);
  applyBlendMode(graphic);
  setColour(graphic, slot, mesh, alpha);
  drawTriangleList(graphic, mesh);
}

// Each triangle index becomes one vertex of four floats: x, y, u and v. For example, 6 indices
// fill 24 floats and draw 2 triangles.
void SpineAnimation::drawTriangleList(KGraphic* graphic, const skel::MeshBase* mesh) {
  const float width = graphic->imageWidth(), height = graphic->imageHeight();
  const size_t count = mesh->triangles.size();
  // The scratch list is kept between draws, so a frame allocates nothing once it has grown.
  triangleScratch_.resize(count * 4);
  float* out = triangleScratch_.data();
  for (size_t k = 0; k < count; k++) {
    const size_t index = static_cast<size_t>(mesh->triangles[k]);
    out[4 * k] = worldVertices[2 * index] + x;
    out[4 * k + 1] = worldVertices[2 * index + 1] + y;
    out[4 * k + 2] = mesh->uvs[2 * index] * width;
    out[4 * k + 3] = mesh->uvs[2 * index + 1] * height;
  }
  const int vertexCount = static_cast<int>(count);
  // A mask element routes the triangle list through the mask clip.
  if (maskElement) {
    ESceneMaskClip::setMask(maskElement);
    ESceneMaskClip::drawPoints(graphic, out, vertexCount);
    return;
  }
  // Only the D3D9 and GL graphics draw triangle lists. Any other graphic type draws no meshes.
  if (auto* d3d = dynamic_cast<KGraphicD3D9*>(graphic)) d3d->drawTriangles(out, vertexCount, vertexCount / 3);
  else if (auto* gl = dynamic_cast<KGraphicGL*>(graphic)) gl->drawTriangles(out, vertexCount, vertexCount / 3);
}
