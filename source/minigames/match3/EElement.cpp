/*
 * Implements the board's node tree. Transforms are applied corner by corner, first with the node's
 * own values and then up the parent chain; the inverse walks down from the root. Each update runs
 * the node's effects, then its children, then turns the tick's busy count into the `busy` flag. An
 * effect is stepped once per update until its tick count reaches its duration; it is then flagged
 * finished, its callback runs and its `finish` runs. The next update removes and deletes it.
 */
#include "minigames/match3/EElement.h"

#include <cmath>

#include "core/HoApplication.h"
#include "minigames/match3/EEffect.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"

namespace NSMatch3 {

namespace {

// Own transform of one corner: pivot offset, scale, turn, then the position.
void placeCorner(const ETransform& t, float* point) {
  // The pivot is added before scaling, then the point is turned and moved. Example: point (1,0),
  // pivot 0, scale 2, rotation π/2, position (5,5) gives px=2, py=0, c=0, s=1, so the result is
  // (5,7).
  const float px = (point[0] + t.pivotX) * t.scaleX, py = (point[1] + t.pivotY) * t.scaleY;
  const float c = std::cos(t.rotation), s = std::sin(t.rotation);
  point[0] = px * c - py * s + t.posX;
  point[1] = py * c + px * s + t.posY;
}

KGraphic* outlineGraphic() {
  static KGraphic* graphic = nullptr;  // kept for the run, as the other untextured fills
  if (!graphic) graphic = createGraphic();
  return graphic;
}

}  // namespace

EElement::EElement() {
  children.setGrowBy(10);
  effects.setGrowBy(10);
}

EElement::~EElement() {
  deleteEffects();
  effects.freeStorage();
  children.freeStorage();
}

void EElement::transformQuad(float* corners) {
  // Each ancestor adds its transform in turn, so the corners end in the root's space.
  for (int i = 0; i < 4; i++) placeCorner(*this, corners + 2 * i);
  if (parentNode) parentNode->transformQuad(corners);
}

void EElement::transformPoint(float* point, float* scale, float* angle) {
  *angle += rotation;
  scale[0] *= scaleX;
  scale[1] *= scaleY;
  placeCorner(*this, point);
  if (parentNode) parentNode->transformPoint(point, scale, angle);
}

void EElement::inverseTransformPoint(float* point) {
  // The parents are undone first, then this node's own steps in reverse: the position is taken
  // off, the point is turned by minus the angle, the pivot is taken off and the scale is divided
  // out.
  if (parentNode) parentNode->inverseTransformPoint(point);
  const float dx = point[0] - posX, dy = point[1] - posY;
  const float c = std::cos(-rotation), s = std::sin(-rotation);
  const float lx = dx * c - dy * s - pivotX, ly = dy * c + dx * s - pivotY;
  // A node scaled to nothing holds every point at its origin.
  point[0] = scaleX != 0 ? lx / scaleX : 0;
  point[1] = scaleY != 0 ? ly / scaleY : 0;
}

void EElement::attach() {
  for (int i = 0; i < children.count; i++) children.data[i]->attach();
}

void EElement::start() {
  for (int i = 0; i < children.count; i++) children.data[i]->start();
}

void EElement::notifyChildren() {
  for (int i = 0; i < children.count; i++) children.data[i]->notifyChildren();
}

void EElement::update() {
  updateEffects();
  for (int i = 0; i < children.count; i++) children.data[i]->update();
  // The flag reflects every markBusy call made since the last update, including those made by the
  // effects and children just run.
  busy = busyCounter > 0;
  busyCounter = 0;
}

void EElement::draw(float opacity) {
  if (!outline) return;
  float q[8];
  getLocalQuad(q);
  transformQuad(q);
  KGraphic* graphic = outlineGraphic();
  if (!graphic) return;
  // Batched drawing is flushed before the direct fill and lines are drawn.
  if (HoApplication* application = HoApplication::instance()) application->flushBatch();
  const float alpha = colourA * opacity;
  graphic->fillQuadrilateral(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], colourR, colourG, colourB, alpha);
  for (int i = 0; i < 4; i++) {
    // j wraps from 3 back to 0, which closes the outline.
    const int j = (i + 1) % 4;
    graphic->drawLineSegment(q[2 * i], q[2 * i + 1], q[2 * j], q[2 * j + 1], colourR, colourG, colourB, alpha);
  }
}

void EElement::getLocalQuad(float* q) {
  const float hw = width / 2, hh = height / 2;
  // The corners go round the rectangle, centred on the node's origin, so each corner and the next
  // one share an edge.
  const float corners[8] = {-hw, -hh, hw, -hh, hw, hh, -hw, hh};
  for (int i = 0; i < 8; i++) q[i] = corners[i];
}

void EElement::updateEffects() {
  // By index: a finishing effect may chain another one onto this list.
  for (int i = 0; i < effects.count;) {
    EEffect* effect = effects.data[i];
    // The index is not advanced: removal shifts the next effect into slot i.
    if (effect->finished) {
      effects.removeAt(i);
      delete effect;
      continue;
    }
    // Post-increment: with duration 3, step runs at elapsed 0, 1 and 2, the fourth update finishes
    // the effect and the fifth deletes it. With duration 0 the effect finishes on its first update
    // without ever stepping.
    const uint32_t before = effect->elapsed++;
    if (before < effect->duration) {
      effect->step();
    } else {
      effect->finished = true;
      if (effect->callback) effect->callback->effectFinished(effect, 0);
      // The callback runs before finish. Effects that finish chains onto this list are reached
      // later in this same loop, because the count is read again on each pass.
      effect->finish();
    }
    i++;
  }
}

void EElement::addChild(EElement* child) {
  if (!child) return;
  child->parentNode = this;
  children.add(child);
}

void EElement::removeChild(EElement* child) {
  for (int i = 0; i < children.count; i++)
    if (children.data[i] == child) {
      children.removeAt(i);
      return;
    }
}

void EElement::deleteEffects() {
  // Taken out first: a destructor never reaches this list again.
  while (effects.count > 0) delete effects.removeAt(effects.count - 1);
}

EEffect* EElement::findEffect(int key) {
  for (int i = 0; i < effects.count; i++)
    if (!effects.data[i]->finished && effects.data[i]->key == key) return effects.data[i];
  return nullptr;
}

}  // namespace NSMatch3
