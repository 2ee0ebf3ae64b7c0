/*
 * Draws the owning scene's bubbles in place of the picture, ignoring both rectangles.
 */
#include "minigames/bubble/HoRenderBubbleShuter.h"

#include "minigames/bubble/HoSceneBubbleShooter.h"

void HoRenderBubbleShuter::drawImage(ESceneElement*, float alpha, const float*, const float*) {
  if (scene) scene->drawBubbles(alpha);
}
