/*
 * Builds and runs a tree of figures, each holding a copy of one scene element's values that can be
 * moved, turned, scaled and faded apart from the element. bind copies the element's size, angle,
 * depth, pivot and absolute scale, starts an owned particle instance for a particle element, and
 * makes one child figure per scene element parented to it, sorted by z. The setters go through
 * propagate and resize, which walk the subtree so descendants keep their offsets or proportions.
 * update advances frame time, fade and particles and then recurses, and draw layers the children
 * around the figure's own picture by z.
 */
#include "SceneObjects/HoFigure.h"

#include <algorithm>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoParticleSystem.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoAngleTables.h"
#include "core/HoDisplayState.h"

HoFigure::HoFigure(HoScene* owner, ESceneElement* boundElement, HoFigure* parentFigure)
    : scene(owner), parent(parentFigure) {
  children.setGrowBy(10);
  if (boundElement) bind(boundElement);
}

// Resources are released only when the element's flag shows they were acquired, and the flag is
// cleared afterwards.
HoFigure::~HoFigure() {
  if (element && element->resourcesAcquired) {
    element->releaseResources();
    element->resourcesAcquired = 0;
  }
  dropParticles();
  children.deleteAll();
}

// Kills and releases the instance's particles before deleting it; the pointer and flag are reset
// even when there was no instance.
void HoFigure::dropParticles() {
  if (particles) {
    particles->killParticles();
    particles->releaseChildren();
    delete particles;
  }
  particles = nullptr;
  ownsParticles = false;
}

void HoFigure::bind(ESceneElement* boundElement) {
  // Binding again frees the particle instance the previous bind started.
  if (ownsParticles) dropParticles();
  if (!boundElement->resourcesAcquired) {
    boundElement->acquireResources();
    boundElement->resourcesAcquired = 1;
  }
  // Only an element with both a renderable and a particle element gets a particle instance, which
  // is owned and started here.
  if (boundElement->renderable && boundElement->particleElement) {
    particles = new HoParticleSystemInstance(boundElement->particleSystem);
    particles->start(boundElement, true, 0, nullptr, 0, 0, 0);
    ownsParticles = true;
  }
  element = boundElement;
  width = boundElement->baseWidth;
  height = boundElement->baseHeight;
  angle = numberOf(boundElement->angle);
  depth = boundElement->depth;
  pivotX = numberOf(boundElement->transform.pivotX);
  pivotY = numberOf(boundElement->transform.pivotY);
  const float newScaleX = std::max(0.0f, numberOf(boundElement->transform.absScaleX));
  const float newScaleY = std::max(0.0f, numberOf(boundElement->transform.absScaleY));
  const float dx = newScaleX - scaleX, dy = newScaleY - scaleY;
  scaleX = newScaleX;
  scaleY = newScaleY;
  for (int i = 0; i < children.count; i++) {
    children.data[i]->setScaleX(children.data[i]->scaleX + dx);
    children.data[i]->setScaleY(children.data[i]->scaleY + dy);
  }
  // A figure bound again rebuilds its children rather than adding a second set.
  children.deleteAll();
  // Each scene element parented to the bound element becomes a child figure, offset by this
  // figure's x and y, with z set to its depth less this one's. The child's constructor binds it in
  // turn, so the whole descendant tree is built.
  if (scene) {
    for (int i = 0; i < scene->elements.count; i++) {
      ESceneElement* childElement = scene->elements.data[i];
      if (childElement->parent != boundElement || childElement == boundElement) continue;
      HoFigure* child = new HoFigure(scene, childElement, this);
      child->setX(numberOf(childElement->x) + x);
      child->setY(numberOf(childElement->y) + y);
      child->setZ(childElement->depth - depth);
      child->parent = this;
      children.add(child);
    }
  }
  sortChildrenByZ();
}

// Example: x is 10 with a child at 15; setX(20) gives d = 10 and moves the child to 25. With
// notBelowZero, each level clamps its own value, so a descendant gets the difference taken after
// clamping.
void HoFigure::propagate(float HoFigure::*field, float value, bool notBelowZero) {
  if (notBelowZero) value = std::max(0.0f, value);
  const float d = value - this->*field;
  this->*field = value;
  for (int i = 0; i < children.count; i++) {
    HoFigure* child = children.data[i];
    child->propagate(field, child->*field + d, notBelowZero);
  }
}

void HoFigure::setX(float value) { propagate(&HoFigure::x, value, false); }
void HoFigure::setY(float value) { propagate(&HoFigure::y, value, false); }
void HoFigure::setZ(float value) { propagate(&HoFigure::z, value, false); }
void HoFigure::setAngle(float value) { propagate(&HoFigure::angle, value, false); }
void HoFigure::setScaleX(float value) { propagate(&HoFigure::scaleX, value, true); }
void HoFigure::setScaleY(float value) { propagate(&HoFigure::scaleY, value, true); }

// Example: width 100 set to 50 gives r = 2, so a child of width 40 and scale 1.5 becomes width 120
// with scale 1.
void HoFigure::resize(float HoFigure::*size, float HoFigure::*scale, float value) {
  // A size of 0 shrinks the children to nothing rather than dividing by zero.
  const float r = value != 0 ? this->*size / value : 0.0f;
  this->*scale = 1;
  this->*size = value;
  for (int i = 0; i < children.count; i++) {
    HoFigure* child = children.data[i];
    child->resize(size, scale, child->*size * child->*scale * r);
  }
}

void HoFigure::setWidth(float value) { resize(&HoFigure::width, &HoFigure::scaleX, value); }
void HoFigure::setHeight(float value) { resize(&HoFigure::height, &HoFigure::scaleY, value); }

void HoFigure::setAnimating(bool flag) {
  animating = flag;
  for (int i = 0; i < children.count; i++) children.data[i]->setAnimating(flag);
}

void HoFigure::addChild(HoFigure* child) {
  child->parent = this;
  children.add(child);
}

void HoFigure::sortChildrenByZ() {
  for (int i = 1; i < children.count; i++) {
    HoFigure* moving = children.data[i];
    int j = i - 1;
    while (j >= 0 && children.data[j]->z > moving->z) {
      children.data[j + 1] = children.data[j];
      j--;
    }
    children.data[j + 1] = moving;
  }
}

// frameTime moves by the element's speed toward toTime (backward when fromTime is above it),
// stopping at toTime and clearing animateActive. Going forward with a fromTime of 0 or more clears
// animateActive at once while frameTime keeps growing.
void HoFigure::update() {
  if (animating && element) {
    const float from = static_cast<float>(element->fromTime), to = static_cast<float>(element->toTime);
    if (from > to) {
      frameTime -= element->speed;
      if (to >= frameTime) {
        frameTime = to;
        element->animateActive = 0;
      }
    } else {
      frameTime += element->speed;
      if (from >= 0) {
        element->animateActive = 0;
      } else if (frameTime >= to) {
        frameTime = to;
        element->animateActive = 0;
      }
    }
  }
  // Example: fadeTicks 20 and fadeStep -0.05 take alpha from 1 to 0 over 20 updates.
  if (fadeTicks > 0) {
    fadeTicks--;
    alpha += fadeStep;
  }
  updateParticles();
  for (int i = 0; i < children.count; i++) children.data[i]->update();
}

// Keeps the element visible and starts the instance when needed, pre-emitting when emission
// exceeds 0.5; otherwise it moves the instance to the figure's position. It then steps the
// instance by twice the emission, rounded, or by 0 while not animating: emission 1.4 gives 3.
void HoFigure::updateParticles() {
  if (!element || !element->particleElement || !particles) return;
  element->visible = 1;
  if (!particles->started) {
    particles->start(element, true, 0, nullptr, 0, 0, 0);
    if (numberOf(element->emission) > 0.5f) particles->preEmit();
  } else {
    particles->positionX = x;
    particles->positionY = y;
  }
  particles->step(animating ? roundToInt(numberOf(element->emission) * 2) : 0);
  // An instance that has run out is this figure's own, so it is freed here.
  if (!particles->alive) dropParticles();
}

// Children with a greater z than the figure's are drawn before its own picture, and so lie under
// it; the rest are drawn after.
void HoFigure::draw(float drawAlpha) {
  if (!visible) return;
  for (int i = 0; i < children.count; i++)
    if (children.data[i]->z > z) children.data[i]->draw(drawAlpha);
  drawOwn(drawAlpha);
  for (int i = 0; i < children.count; i++)
    if (!(children.data[i]->z > z)) children.data[i]->draw(drawAlpha);
}

void HoFigure::drawOwn(float drawAlpha) {
  if (!element || !element->renderable) return;
  if (ownsParticles && particles) {
    particles->positionX = x;
    particles->positionY = y;
    particles->draw(numberOf(element->alpha) * drawAlpha, 0, true);
    return;
  }
  // The picture is the scaled size turned by angle about the pivot. It is skipped when off screen,
  // and otherwise drawn with the frame at the rounded frameTime and the alpha multiplied by the
  // figure's alpha.
  const float w = width * scaleX, h = height * scaleY;
  float corners[8];
  turnedRectangle(x, y, w, h, pivotX, pivotY, angle, corners);
  if (!element->quadOnScreen(corners)) return;
  HoRenderable* picture = element->renderable;
  if (!picture) return;
  float source[4];
  picture->getSourceRect(static_cast<float>(roundToInt(frameTime)), source);
  element->drawPart(picture, drawAlpha * alpha, corners, source);
}
