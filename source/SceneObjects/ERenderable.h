// Bases of everything updated once per logic tick (ETickable) and also drawn once per frame with a depth
// (ERenderable). Their operations come first, in this order, in every scene and element class.
#pragma once

class ETickable {
 public:
  virtual void update() = 0;

 protected:
  ~ETickable() = default;
};

class ERenderable : public ETickable {
 public:
  virtual void draw(float alpha) = 0;
  virtual float getDepth() = 0;
  virtual ~ERenderable() = default;
};
