// The picture put in place of the "render" element's own: drawing it draws the bubble shooter's bubbles,
// so they appear at that element's place in the scene's draw order.
#pragma once

#include "SceneObjects/HoRenderable.h"

class HoSceneBubbleShooter;

class HoRenderBubbleShuter : public HoSceneImage {
 public:
  explicit HoRenderBubbleShuter(HoSceneBubbleShooter* owner) : scene(owner) {}
  // The bubbles with the element's alpha, in place of the image.
  void drawImage(ESceneElement* element, float alpha, const float* source, const float* destination) override;

  HoSceneBubbleShooter* scene;
};
