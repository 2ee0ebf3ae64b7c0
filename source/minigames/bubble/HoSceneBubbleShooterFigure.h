// One bubble of the bubble shooter (a figure of its template element) and one cell of its grid.
#pragma once

#include <cstdint>

#include "SceneObjects/HoFigure.h"
#include "minigames/bubble/HoSceneBubbleShooter.h"

class HoSceneBubbleShooter::Figure : public HoFigure {
 public:
  // A bubble of the template (none: a bubble without picture and without special rules) and kind index;
  // the template's "god", "nodrop", "nosticky" and "square" properties are read once here.
  Figure(HoSceneBubbleShooter* owner, ESceneElement* templateElement, int kind);

  // Moves the bubble and its children.
  void moveTo(float toX, float toY) {
    setX(toX);
    setY(toY);
  }

  HoSceneBubbleShooter* owner;
  int32_t kind;
  int32_t stamp = 0;  // a frame count: visit mark of the floods, and when a dying bubble goes
  bool announced = false;
  Field* field = nullptr;
  float distance = 0;  // from the centre of the bomb that killed it
  bool god = false, nodrop = false, nosticky = false, square = false;
  float previousX = 0, previousY = 0;
};

struct HoSceneBubbleShooter::Field {
  float x = 0, y = 0;  // the centre
  Figure* bubble = nullptr;
  int32_t row = 0, column = 0;
  bool disabled = false;  // the last cell of a shifted row, over the table's right edge
};
