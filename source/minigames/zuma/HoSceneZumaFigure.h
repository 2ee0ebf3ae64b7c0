// One ball of the ball-chain shooter, a figure of a ball element; also the figures of its particles and of
// the path's markers.
#pragma once

#include <cstdint>

#include "SceneObjects/HoFigure.h"
#include "minigames/zuma/HoSceneZuma.h"

class HoSceneZuma::Figure : public HoFigure {
 public:
  // A figure of the element (none: the placeholder ball) of that type and colour index.
  Figure(HoSceneZuma* owner, ESceneElement* ballElement, int type, int colour);

  // Its drawn width.
  float diameter() const { return width * scaleX; }
  // At path position p: the path's point (children move along), turned with the path when the scene's
  // balls rotate.
  void setPathPosition(int p);

  float savedX = 0, savedY = 0;
  HoSceneZuma* owner;
  int32_t pathPosition = -1;
  int32_t type;
  int32_t colour;
  bool dying = false;
  int32_t life = 0;
  int32_t fadeDelay = 0;
  int32_t previousPathPosition = 0;
  float angleOffset = 0;
  bool pulledBack = false;
};
