/*
 * Draws the owning ball-chain scene's balls with the element's alpha, ignoring the source and
 * destination rectangles.
 */
#include "minigames/zuma/HoRenderImage.h"

#include "minigames/zuma/HoSceneZuma.h"

void HoRenderImage::drawImage(ESceneElement*, float alpha, const float*, const float*) {
  if (scene) scene->drawBalls(alpha);
}
