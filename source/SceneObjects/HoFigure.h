// A scene element and the elements parented to it drawn as one movable picture, away from the element's
// own place: the figure copies what it needs when bound, builds a child figure for each child element,
// and from then on has its own position, angle, scale, size, depth order, alpha and frame time. Moving,
// turning or scaling a figure does the same to its whole subtree. The owner updates it once per logic
// tick and draws it once per frame.
#pragma once

#include "core/EArray.h"

class ESceneElement;
class HoScene;
struct HoParticleSystemInstance;

class HoFigure {
 public:
  // With an element, binds it.
  HoFigure(HoScene* scene, ESceneElement* element, HoFigure* parent);
  // Releases the element's resources when they are acquired, ends its own particles, deletes the subtree.
  ~HoFigure();
  HoFigure(const HoFigure&) = delete;
  HoFigure& operator=(const HoFigure&) = delete;

  // Copies the element's values (acquiring its resources when they are not) and builds the child figures.
  void bind(ESceneElement* element);
  void update();
  void draw(float alpha);
  // Set the value and change every descendant's by the same difference.
  void setX(float value);
  void setY(float value);
  void setZ(float value);
  void setAngle(float value);
  // As above; a scale below 0 becomes 0, also in descendants.
  void setScaleX(float value);
  void setScaleY(float value);
  // The figure's drawn size becomes the value; each child's drawn size is multiplied by old size / value.
  void setWidth(float value);
  void setHeight(float value);
  void setAnimating(bool flag);
  void addChild(HoFigure* child);
  // Stable insertion sort by ascending z.
  void sortChildrenByZ();
  void updateParticles();

  ESceneElement* element = nullptr;
  EArray<HoFigure*, 0> children;
  HoScene* scene;
  bool visible = true;
  bool animating = true;
  bool ownsParticles = false;
  float alpha = 1;
  float angle = 0;
  float scaleX = 1, scaleY = 1;
  float x = 0, y = 0;
  float z = 0;  // relative to the parent figure
  float width = 0, height = 0;
  float depth = 0;
  float pivotX = 0.5f, pivotY = 0.5f;
  float frameTime = 0;  // centiseconds
  HoParticleSystemInstance* particles = nullptr;
  HoFigure* parent = nullptr;
  int fadeTicks = 0;
  float fadeStep = 0;

 private:
  // Sets a value and changes every descendant's by the same difference (held at 0 or above when asked).
  void propagate(float HoFigure::*field, float value, bool notBelowZero);
  // Sets a size with scale 1 and scales the children's sizes by old size / new size.
  void resize(float HoFigure::*size, float HoFigure::*scale, float value);
  // The figure's own picture (not its children).
  void drawOwn(float alpha);
  // Ends and frees the figure's own particle instance.
  void dropParticles();
};
