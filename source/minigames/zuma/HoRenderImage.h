// The picture hooked in place of the "render" element's own: drawing it draws the ball-chain shooter's
// balls, so they appear at that element's place in the scene's draw order.
#pragma once

#include "SceneObjects/HoRenderable.h"

class HoSceneZuma;

class HoRenderImage : public HoSceneImage {
 public:
  explicit HoRenderImage(HoSceneZuma* owner) : scene(owner) {}
  // The balls with the element's alpha, in place of the image.
  void drawImage(ESceneElement* element, float alpha, const float* source, const float* destination) override;

  HoSceneZuma* scene;
};
