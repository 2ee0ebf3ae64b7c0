// The string layer of the untangle puzzle as element drawing sees it. The puzzle's scene class implements
// it and sets its scene's `untangleLayer`; an element on that layer has the strings drawn right before it.
#pragma once

class EUntangleStringLayer {
 public:
  virtual ~EUntangleStringLayer() = default;
  // Whether `z` is the depth of the strings while there are strings.
  virtual bool isStringLayer(float z) = 0;
  // Draws every string between its pins.
  virtual void updateStrings() = 0;
};
