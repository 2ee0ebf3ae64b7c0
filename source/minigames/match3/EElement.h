// The node of a match-3 board's own tree (board, cells, figures): a 2-D transform relative to its parent,
// a size, a colour, children and a list of timed effects.
#pragma once

#include <cstdint>

#include "core/EArray.h"

namespace NSMatch3 {

class EEffect;
class EElement;

// Position, scale, pivot offset and angle (radians) relative to the parent node.
struct ETransform {
  float posX = 0, posY = 0;
  float scaleX = 1.0f, scaleY = 1.0f;
  float pivotX = 0, pivotY = 0;
  float rotation = 0;
  EElement* parentNode = nullptr;
};

enum EElementType : int32_t { kTypeBoard = 1, kTypeCell = 2, kTypeFigure = 3 };

class EElement : public ETransform {
 public:
  EElement();
  EElement(const EElement&) = delete;
  EElement& operator=(const EElement&) = delete;

  // Corners (x, y pairs) from this node's space into the space of the board's scene.
  virtual void transformQuad(float* quad);
  // A point with the scale and angle it carries, from this node's space into the scene's.
  virtual void transformPoint(float* point, float* scale, float* angle);
  // A scene point into this node's space.
  virtual void inverseTransformPoint(float* point);
  virtual ~EElement();
  virtual void attach();
  virtual void update();
  virtual void start();
  virtual void notifyChildren();
  virtual void draw(float opacity);
  virtual void getLocalQuad(float* quad);
  virtual void updateEffects();

  // A child node: its parent becomes this node.
  void addChild(EElement* child);
  void removeChild(EElement* child);
  // Deletes every effect at once (no completion runs).
  void deleteEffects();
  // The first running effect with the key, or null.
  EEffect* findEffect(int key);
  // Counts the node busy for this tick.
  void markBusy() { busyCounter++; }

  int32_t elementType = 0;
  int32_t busyCounter = 0;
  bool busy = false;  // the counter was above 0 at the last update
  EArray<EElement*, 0> children;
  bool outline = false;
  float width = 0, height = 0;
  float colourR = 1.0f, colourG = 1.0f, colourB = 1.0f, colourA = 1.0f;
  float quad[8] = {};
  float drawDepth = 0;
  EArray<EEffect*, 0> effects;
};

}  // namespace NSMatch3
