/*
 * Implements the figure, which is a board node and a scene element at once. initFromTemplate and
 * cloneFrom fill a figure taken from the board's pool, including sub-figures drawn from the same
 * pool. reset empties a figure and pushes its sub-figures onto the board's free list. Each update
 * runs the sleep time, the animations, the pulse and the spring, the timeline, node effects and
 * children, and scene effects. It then updates the element with its cell-relative values briefly
 * turned into scene values, and updates the sub-figures last. Drawing lets self-drawing effects
 * replace the figure, clips it to its cell when the cell asks, and adds a light-wave pass.
 */
#include "minigames/match3/EFigure.h"

#include <cmath>

#include "SceneObjects/ESceneElementProperty.h"
#include "SceneObjects/ESceneMaskClip.h"
#include "SceneObjects/HoEffect.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoBuiltinNames.h"
#include "minigames/match3/EEffect.h"
#include "minigames/match3/EField.h"
#include "minigames/match3/ETable.h"

namespace N = HoBuiltinNames;

namespace NSMatch3 {

namespace {

constexpr float kPi = 3.14159265358979f;

// A named property of the template: 1 when missing, else 1 for a nonzero number and 0 for anything else.
float allowFlag(ESceneElement* templateElement, const char* name) {
  const ENamedValue* named = templateElement->properties.get(name, false);
  if (!named) return 1.0f;
  // Only a Number kind with a nonzero value counts as allowed; a string or a zero forbids.
  return named->value.kind == EValueKind::Number && named->value.number != 0 ? 1.0f : 0.0f;
}

// Templates whose children name each other as parents would make sub-figures without end.
constexpr int kMaxSubFigureDepth = 8;
// The counter is per thread, so nested builds on one thread share the depth limit.
thread_local int t_subFigureDepth = 0;

void flushBatch() {
  if (HoApplication* application = HoApplication::instance()) application->flushBatch();
}

}  // namespace

EFigure::EFigure() {
  elementType = kTypeFigure;
  animations.setGrowBy(10);
  subFigures.setGrowBy(10);
  allowDrop.setNumber(1);
  allowSelect.setNumber(1);
  allowMatch.setNumber(1);
  emitPulse.setNumber(0);
  sleepTime.setNumber(0);
}

EFigure::~EFigure() {
  animations.deleteAll();
  subFigures.freeStorage();
}

void EFigure::initFromTemplate(ESceneElement* templateElement, ETable* owner, bool addToDrawList) {
  board = owner;
  cell = nullptr;
  animations.deleteAll();
  // With no template, the scene comes from the board's own element.
  HoScene* home = templateElement ? templateElement->scene : owner->boardElement->scene;
  if (templateElement) {
    ESceneElement::attach(home, "");
    copyFrom(templateElement);
    if (home)
      for (int i = 0; i < home->tracks.count; i++) {
        ESceneElementProperty* track = home->tracks.data[i];
        // Each keyframe track of the scene that drives the template element becomes an animation
        // of this figure.
        if (track && track->element == templateElement) animations.add(new EElementAnimation(track));
      }
    allowDrop.setNumber(allowFlag(templateElement, N::allow_drop));
    allowMatch.setNumber(allowFlag(templateElement, N::allow_match));
    allowSelect.setNumber(allowFlag(templateElement, N::allow_select));
  } else {
    // No picture, no values of an earlier life.
    ESceneElement blank;
    blank.attach(home, "");
    copyFrom(&blank);
    allowDrop.setNumber(1);
    allowMatch.setNumber(1);
    allowSelect.setNumber(1);
  }
  selfValue.setPointer(EValueKind::Element, static_cast<ESceneElement*>(this));
  angle.setNumber(0);
  if (particleSystem) takeParticleInstance();
  emitPulse.setNumber(0);
  sleepTime.setNumber(0);
  pulseX = pulseY = 0;
  spring = true;
  busy = false;
  busyCounter = 0;
  // Example: template A has child B, which has child C. Building A raises the depth to 1 and makes
  // B; building B raises it to 2 and makes C. Past 8 levels no more sub-figures are made.
  if (templateElement && home && t_subFigureDepth < kMaxSubFigureDepth) {
    t_subFigureDepth++;
    for (int i = 0; i < home->elements.count; i++) {
      ESceneElement* child = home->elements.data[i];
      if (!child || child->parent != templateElement || child == templateElement) continue;
      EFigure* sub = owner->takeFigure();
      sub->initFromTemplate(child, owner, addToDrawList);
      // A sub-figure is linked as a node and as a scene child of this figure, but it is not added
      // to `children`. This figure's update and reset reach it through `subFigures`.
      sub->parentNode = this;
      sub->isSubFigure = true;
      sub->ESceneElement::parent = this;
      sub->parentValue.setPointer(EValueKind::Element, static_cast<ESceneElement*>(this));
      subFigures.add(sub);
    }
    t_subFigureDepth--;
  }
  if (addToDrawList) owner->liveFigures.add(this);
  // A top-level figure starts at x = y = 0, so its scene position comes only from what
  // placeAndUpdateElement adds.
  if (!ESceneElement::parent) {
    x.setNumber(0);
    y.setNumber(0);
  }
}

void EFigure::cloneFrom(EFigure* prototype, EFigure* pattern) {
  // The transform fields, including the parent link, are copied as one block.
  static_cast<ETransform&>(*this) = static_cast<const ETransform&>(*prototype);
  width = prototype->width;
  height = prototype->height;
  colourR = prototype->colourR;
  colourG = prototype->colourG;
  colourB = prototype->colourB;
  colourA = prototype->colourA;
  drawDepth = prototype->drawDepth;
  busy = false;
  busyCounter = 0;
  copyFrom(prototype);
  selfValue.setPointer(EValueKind::Element, static_cast<ESceneElement*>(this));
  matchId = prototype->matchId;
  board = prototype->board;
  allowDrop = prototype->allowDrop;
  allowSelect = prototype->allowSelect;
  allowMatch = prototype->allowMatch;
  visible = 1;
  if (particleSystem) takeParticleInstance();
  cell = nullptr;
  pulseX = pulseY = 0;
  spring = true;
  emitPulse.setNumber(0);
  sleepTime.setNumber(0);
  // Sub-figures come from the prototype first, then the pattern. Each clone is put on the draw
  // list without being asked.
  addSubFiguresOf(prototype);
  if (pattern) addSubFiguresOf(pattern);
}

void EFigure::addSubFiguresOf(EFigure* source) {
  for (int i = 0; i < source->subFigures.count; i++) {
    EFigure* original = source->subFigures.data[i];
    EFigure* sub = board->takeFigure();
    sub->cloneFrom(original, nullptr);
    sub->parentNode = this;
    sub->isSubFigure = true;
    sub->ESceneElement::parent = this;
    sub->parentValue.setPointer(EValueKind::Element, static_cast<ESceneElement*>(this));
    subFigures.add(sub);
    board->liveFigures.add(sub);
  }
}

void EFigure::reset(bool full) {
  if (full) animations.deleteAll();
  releaseParticleInstance();
  releaseFadingParticles();
  deleteEffects();
  // Script effects and completions of this life end with it.
  ESceneElement::effects.deleteAll();
  drawingEffect = nullptr;
  dropPendingClosures();
  for (int i = 0; i < subFigures.count; i++) {
    EFigure* sub = subFigures.data[i];
    // Removal repeats until none is left, so every copy of the sub-figure leaves the draw list.
    while (board && board->liveFigures.removeValue(sub)) {
    }
    sub->reset(full);
    // The isFree flag keeps a sub-figure from being pushed onto the free list twice.
    if (board && !sub->isFree) {
      sub->isFree = true;
      sub->nextFree = board->freeFigures;
      board->freeFigures = sub;
    }
  }
  // The count is zeroed, but the storage is kept for the next life.
  subFigures.count = 0;
  cell = nullptr;
  parentNode = nullptr;
  isSubFigure = false;
}

EValue* EFigure::getPropertyAddress(const char* member) {
  if (!member) return nullptr;
  if (member == N::row) return &rowValue;
  if (member == N::column) return &columnValue;
  if (member == N::isAllowedDrop) return &allowDrop;
  if (member == N::isAllowedSelect) return &allowSelect;
  if (member == N::isAllowedMatch) return &allowMatch;
  if (member == N::emit_pulse) return &emitPulse;
  if (member == N::sleep_time) return &sleepTime;
  // Sub-figure names are checked before the element's own members, so a sub-figure hides a member
  // of the same name.
  for (int i = 0; i < subFigures.count; i++)
    if (subFigures.data[i]->name == member) return &subFigures.data[i]->selfValue;
  return ESceneElement::getPropertyAddress(member);
}

void EFigure::update() {
  // This count keeps falling below zero; only a positive value marks the figure busy.
  if (sleepTime.kind == EValueKind::Number) {
    sleepTime.setNumber(sleepTime.number - 0.01f);
    if (sleepTime.number > 0) markBusy();
  }
  for (int i = 0; i < animations.count; i++) animations.data[i]->apply(this);
  // A pulse is a one-shot request: it goes to the board at the cell's column and row, then it is
  // cleared.
  if (emitPulse.kind == EValueKind::Number && emitPulse.number != 0) {
    if (cell && board) board->emitPulse(cell->column, cell->row, emitPulse.number, 0);
    emitPulse.setNumber(0);
  }
  if (spring) {
    posX += pulseX;
    posY += pulseY;
    // This is a damped spring towards offset 0. Example: posX 10 with pulse 0 gives pulse -1; the
    // next update gives posX 9 and pulse -1.8.
    pulseX = pulseX * 0.9f - posX * 0.1f;
    pulseY = pulseY * 0.9f - posY * 0.1f;
  }
  updateTimeline();
  EElement::updateEffects();
  for (int i = 0; i < children.count; i++) children.data[i]->update();
  busy = busyCounter > 0;
  busyCounter = 0;
  ESceneElement::updateEffects();
  placeAndUpdateElement();
  // The draw depth follows the element's z after its update.
  drawDepth = numberOf(z);
  for (int i = 0; i < subFigures.count; i++) subFigures.data[i]->update();
}

void EFigure::placeAndUpdateElement() {
  // Only a figure that hangs directly under the board or a cell is placed; sub-figures and
  // unlinked figures get the plain element update.
  const bool placed = parentNode && (parentNode->elementType == kTypeBoard || parentNode->elementType == kTypeCell);
  if (!placed) {
    updateState();
    ESceneElement::update();
    return;
  }
  float point[2] = {0, 0};
  if (parentNode->elementType == kTypeCell) {
    const EField* home = static_cast<const EField*>(parentNode);
    // The cell's slide offset is where the figure starts, so a sliding figure is drawn away from
    // its cell.
    point[0] = home->slideX;
    point[1] = home->slideY;
  }
  float scale[2] = {1.0f, 1.0f};
  float turn = 0;
  transformPoint(point, scale, &turn);
  // Scripts see the values relative to the cell; the element update sees them in the scene.
  const EValue savedX = x, savedY = y, savedSx = sx, savedSy = sy, savedAngle = angle;
  if (x.kind == EValueKind::Number) x.number += point[0];
  if (y.kind == EValueKind::Number) y.number += point[1];
  if (sx.kind == EValueKind::Number) sx.number *= scale[0];
  if (sy.kind == EValueKind::Number) sy.number *= scale[1];
  // The node chain gives radians, and the element angle is in degrees with the opposite sign.
  // Example: a turn of π/2 subtracts 90.
  if (angle.kind == EValueKind::Number) angle.number -= turn * 180.0f / kPi;
  updateState();
  ESceneElement::update();
  x = savedX;
  y = savedY;
  sx = savedSx;
  sy = savedSy;
  angle = savedAngle;
}

void EFigure::draw(float opacity) {
  // The scene parent's alpha value scales this figure's opacity.
  if (ESceneElement::parent) opacity *= numberOf(ESceneElement::parent->a);
  bool drawn = false;
  for (int i = 0; i < EElement::effects.count; i++)
    if (EElement::effects.data[i]->drawsItself) {
      EElement::effects.data[i]->draw(opacity);
      drawn = true;
    }
  const bool clipped = cell && cell->clip;
  if (clipped) {
    float q[8];
    cell->getLocalQuad(q);
    cell->transformQuad(q);
    flushBatch();
    // The cell's scene quad becomes the stencil mask for the figure.
    ESceneCrop::beginStencilMask(q);
  }
  if (!drawn) drawTransformed(opacity, false, true);
  if (cell && cell->lightCounter > 0 && renderable) {
    const float c = cell->lightCounter, half = cell->lightPeriod / 2;
    // The share rises from 0 to 1 as the counter climbs to half the period, then falls back to 0.
    // Example: period 10 with counter 8 gives 1 - 3/5 = 0.4; counter 3 gives 0.6.
    const float share = half != 0 ? (c >= half ? 1.0f - (c - half) / half : c / half) : 0.0f;
    const uint8_t mode = renderable->blendKind;
    // The second pass uses blend kind 2 at the share's opacity, and afterwards the renderable's
    // earlier kind is restored.
    renderable->blendKind = 2;
    drawTransformed(opacity * share, false, true);
    flushBatch();
    renderable->blendKind = mode;
  }
  if (clipped) {
    flushBatch();
    ESceneCrop::end();
  }
}

}  // namespace NSMatch3
