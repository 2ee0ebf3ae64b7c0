// A one-line text entry field owned by a scene element (declaration of what the element calls; defined
// with the text input).
#pragma once

#include <cstdint>

#include "script/HoWeakLink.h"

class HoTextInput {
 public:
  // Once per tick, from the owner element's update.
  void update() HO_WEAK_LINK;
  // Draws the field and its caret for the owner element.
  void draw(float alpha) HO_WEAK_LINK;

  uint8_t focused = 0;
  int32_t blinkCounter = 1;  // the caret shows while it is below 50
};
