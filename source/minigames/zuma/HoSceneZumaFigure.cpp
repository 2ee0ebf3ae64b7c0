/*
 * Builds a ball figure whose angle offset starts at the element's own angle, or zero for the
 * placeholder.
 */
#include "minigames/zuma/HoSceneZumaFigure.h"

#include "SceneObjects/ESceneElement.h"

HoSceneZuma::Figure::Figure(HoSceneZuma* scene, ESceneElement* ballElement, int ballType, int ballColour)
    : HoFigure(scene, ballElement, nullptr), owner(scene), type(ballType), colour(ballColour) {
  if (ballElement) angleOffset = numberOf(ballElement->angle);
}
