// An image resource: one image file turned into a platform graphic (kind 1). Atlas textures (kind 6)
// derive from it and share the drawing operations, so drawing code treats both alike.
#pragma once

#include <string>

#include "core/HoResource.h"

class KGraphic;

class HoTexture : public HoResource {
 public:
  HoTexture() { kind = HO_RESOURCE_TEXTURE; }
  ~HoTexture() override;

  // Deletes the graphic.
  void release(HoResourceManager* manager) override;
  int getLoadMode() override { return 1; }
  // Loads the image file of the path; a failure leaves no graphic and resets the modification time so
  // that the next first use tries again.
  void load(HoResourceManager* manager) override;
  void unload(HoResourceManager* manager) override;

  // Adjusts a source rectangle {x0, y0, x1, y1} in the image's logical pixels and the destination quad
  // (four corners TL, TR, BR, BL) to the stored pixels; false when nothing of it is stored.
  virtual bool mapSourceRect(float* sourceRect, float* quad);
  // Adds one quad to the application's sprite batch: four source points and four destination corners,
  // each TL, TR, BR, BL as x, y pairs. The texture is bound to the batch by the caller.
  virtual void addToBatch(const float* source, const float* destination);
  // KGraphic::drawBlendedStretched with the caller's arguments; nothing without a graphic.
  virtual void blit(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                    float opacity, float angle, bool flipX, bool flipY, float pivotX, float pivotY);
  // Blend factors by kind: 1 (zero, 1 - src alpha), 2 (src alpha, one), 3 (dest colour, 1 - dest colour),
  // any other (src alpha, 1 - src alpha).
  void setBlend(int blendKind);

  KGraphic* graphic = nullptr;
  float width = 0;
  float height = 0;
  std::string problem;  // why the last load failed, when a reason was given
};

// Adds a quad of four source points then four destination corners to the application's sprite batch.
void addQuadToApplicationBatch(const float* source, const float* destination);
