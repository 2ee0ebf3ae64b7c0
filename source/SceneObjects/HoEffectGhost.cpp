// The ghost effect: the element vanishes or appears with two glowing copies of itself.
#include <algorithm>
#include <cstring>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffectKinds.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "script/HoScriptContext.h"

namespace {

// A copy of a still or frame-animated picture (the same texture and sheet, or the same animation file);
// null for the other kinds.
HoRenderable* copyRenderable(HoRenderable* source) {
  if (!source) return nullptr;
  // Scene image: the copy loads the same picture by name and takes its columns, rows, start frame,
  // frame rate and delay, so it plays the same frames at the same pace.
  if (source->type == HO_RENDERABLE_SCENE_IMAGE) {
    auto* from = static_cast<HoSceneImage*>(source);
    auto* copy = new HoSceneImage();
    copy->load(from->name);
    copy->columns = from->columns;
    copy->rows = from->rows;
    copy->startFrame = from->startFrame;
    copy->frameRate = from->frameRate;
    copy->delay = from->delay;
    return copy;
  }
  // Animated image: the same folder and file, and the source's current animation, if any, selected
  // by name.
  if (source->type == HO_RENDERABLE_ANIMATED_IMAGE) {
    auto* from = static_cast<HoAnimatedImage*>(source);
    auto* copy = new HoAnimatedImage();
    copy->load(from->folder, from->fileName);
    if (from->current) copy->selectAnimation(from->current->name);
    return copy;
  }
  return nullptr;
}

// A glowing copy: its picture's uses are taken and given back by its effect alone, whatever the scene's
// resource passes and draws do with the elements of its lists.
class GhostElement : public ESceneElement {
 public:
  explicit GhostElement(ESceneElement* source) : ESceneElement(source) {}
  // Empty overrides keep the scene's resource passes from taking or giving back the picture's
  // uses; only hold and letGo reach the base versions.
  void acquireResources() override {}
  void releaseResources() override {}
  void hold() { ESceneElement::acquireResources(); }
  void letGo() { ESceneElement::releaseResources(); }
};

// A copy of the element placed in its scene, scaled by its forced scale, with its own picture.
ESceneElement* makeGhost(ESceneElement* source, HoRenderable* picture) {
  auto* ghost = new GhostElement(source);
  ghost->renderable = picture;
  ghost->placed = 1;
  ghost->forces.scaleX = 1;
  ghost->forces.scaleY = 1;
  // Only a source with a scene puts the ghost in its element and update lists; the destructor
  // takes it out of both.
  if (HoScene* scene = source->scene) {
    scene->elements.add(ghost);
    scene->updateList.add(ghost);
  }
  return ghost;
}

}  // namespace

HoEffectGhost* HoEffectGhost::create(ESceneElement* e, int ghostMode, float seconds, bool busyFlag) {
  if (!e || !e->renderable) return nullptr;
  HoRenderable* first = copyRenderable(e->renderable);
  if (!first) return nullptr;
  HoRenderable* second = copyRenderable(e->renderable);
  auto* effect = new HoEffectGhost(e, ghostMode, seconds, busyFlag);
  effect->ghosts[0] = makeGhost(e, first);
  ESceneElement* ghost = effect->ghosts[0];
  // Only the first ghost gets this warp; the second is made from it afterwards, not from the
  // element.
  ghost->warp.columns = 10, ghost->warp.speedX = 10, ghost->warp.amplitudeX = 1;
  ghost->warp.rows = 10, ghost->warp.speedY = 10, ghost->warp.amplitudeY = 1;
  ghost->warp.shading = 0, ghost->warp.shadingColour = 0;
  effect->ghosts[1] = makeGhost(ghost, second);
  for (ESceneElement* g : effect->ghosts) {
    // Both ghosts start at an a of 0; the fade steps in update raise and lower it.
    g->renderable->blendKind = 2;
    g->a.setNumber(0);
  }
  // If the scene already holds its resources, the ghosts' uses are taken now, because later passes
  // skip them; ghostResourcesHeld makes the destructor give them back.
  if (e->scene && e->scene->resourcesHeld) {
    for (ESceneElement* g : effect->ghosts) {
      static_cast<GhostElement*>(g)->hold();
      g->resourcesAcquired = 1;
    }
    effect->ghostResourcesHeld = 1;
  }

  // Each step spreads a total over the duration in ticks, and 0 ticks gives 0. A scale of 1 over
  // 0.5 seconds is 50 ticks, so in mode 1 the element loses 0.01 a tick and ends at 0.5.
  const float d = static_cast<float>(effect->duration);
  const auto perTick = [d](float total) { return d > 0 ? total / d : 0.0f; };
  const float sx = effect->savedScaleX, sy = effect->savedScaleY;
  if (ghostMode == 1) {
    // Vanish: the element fades out and shrinks to half scale while the first ghost grows by the
    // full scale and the second by a tenth of it.
    e->fade(false, static_cast<int32_t>(effect->duration), true, nullptr);
    effect->elementScaleStepX = perTick(-sx / 2), effect->elementScaleStepY = perTick(-sy / 2);
    effect->ghostScaleStepX[0] = perTick(sx), effect->ghostScaleStepY[0] = perTick(sy);
    effect->ghostScaleStepX[1] = perTick(sx / 10), effect->ghostScaleStepY[1] = perTick(sy / 10);
    effect->angleStep = -10;
    // Over 0.5 seconds the ghosts gain 0.025 a tick while fading in and lose 0.01 while fading
    // out.
    effect->fadeInStep = 0.05f * seconds, effect->fadeOutStep = -0.02f * seconds;
  } else {
    // Any mode other than 1 appears: the element starts at an a of 0 and half scale and grows
    // back, while the ghosts shrink to the saved scale from 2 and 1.1 times it.
    e->visible = 1;
    for (ESceneElement* g : effect->ghosts) g->visible = 1;
    e->a.setNumber(0);
    e->forced.scaleX = sx / 2, e->forced.scaleY = sy / 2;
    effect->elementScaleStepX = perTick(sx / 2), effect->elementScaleStepY = perTick(sy / 2);
    effect->ghosts[0]->forced.scaleX = 2 * sx, effect->ghosts[0]->forced.scaleY = 2 * sy;
    effect->ghostScaleStepX[0] = perTick(-sx), effect->ghostScaleStepY[0] = perTick(-sy);
    effect->ghosts[1]->forced.scaleX = 1.1f * sx, effect->ghosts[1]->forced.scaleY = 1.1f * sy;
    effect->ghostScaleStepX[1] = perTick(-sx / 10), effect->ghostScaleStepY[1] = perTick(-sy / 10);
    effect->angleStep = 10;
    effect->fadeInStep = 0.02f * seconds, effect->fadeOutStep = -0.05f * seconds;
  }
  return effect;
}

HoEffectGhost::HoEffectGhost(ESceneElement* e, int ghostMode, float seconds, bool busyFlag)
    : HoEffect(e, HO_EFFECT_GHOST), mode(ghostMode), busy(busyFlag ? 1 : 0) {
  duration = ticksOf(seconds);
  savedScaleX = numberOf(e->sx);
  savedScaleY = numberOf(e->sy);
  halfScaleX = savedScaleX / 2;
  halfScaleY = savedScaleY / 2;
  e->forces.scaleX = 1;
  e->forces.scaleY = 1;
  e->forced.scaleX = savedScaleX;
  e->forced.scaleY = savedScaleY;
}

HoEffectGhost::~HoEffectGhost() {
  HoScene* scene = element ? element->scene : nullptr;
  // Each ghost leaves the scene's lists before it is deleted, gives back its uses only if create
  // took them, and its picture copy is deleted with it.
  for (ESceneElement*& ghost : ghosts) {
    if (!ghost) continue;
    if (scene) {
      scene->elements.removeValue(ghost);
      scene->updateList.removeValue(ghost);
    }
    if (ghostResourcesHeld) static_cast<GhostElement*>(ghost)->letGo();
    delete ghost->renderable;
    ghost->renderable = nullptr;
    delete ghost;
    ghost = nullptr;
  }
}

void HoEffectGhost::update() {
  HoEffect::update();
  if (!element) return;
  // When done, scale forcing is turned off and the scale saved at construction is written back.
  if (done) {
    element->forces.scaleX = 0;
    element->forces.scaleY = 0;
    element->sx.setNumber(savedScaleX);
    element->sy.setNumber(savedScaleY);
    return;
  }
  if (busy && script) script->state()->busyCount++;
  const float progress = static_cast<float>(count) / static_cast<float>(duration);
  for (ESceneElement* ghost : ghosts) {
    ghost->x = element->x;
    ghost->y = element->y;
  }
  ghosts[1]->angle = element->angle;
  // The first ghost is offset from the element's angle by angleStep times the progress left. In
  // mode 1 at progress 0.5 it is 5 degrees below and meets the element at the end.
  ghosts[0]->angle.setNumber(numberOf(element->angle) + angleStep - angleStep * progress);
  element->forced.scaleX += elementScaleStepX;
  element->forced.scaleY += elementScaleStepY;
  for (int i = 0; i < 2; i++) {
    ghosts[i]->forced.scaleX += ghostScaleStepX[i];
    ghosts[i]->forced.scaleY += ghostScaleStepY[i];
  }
  // p is the progress in percent. Mode 1 fades the ghosts in up to 20 and out above 50. Otherwise
  // they fade in up to 50 and out above 80 while the element's a rises by 1/duration a tick. With
  // 50 ticks, mode 1 fades in on ticks 0 to 10 and out from tick 26.
  const float p = progress * 100;
  float change = 0;
  if (mode == 1) {
    if (p <= 20) change = fadeInStep;
    if (p > 50) change = fadeOutStep;
  } else {
    element->a.setNumber(numberOf(element->a) + 1.0f / static_cast<float>(duration));
    if (p <= 50) change = fadeInStep;
    if (p > 80) change = fadeOutStep;
  }
  if (change != 0)
    for (ESceneElement* ghost : ghosts) ghost->a.setNumber(numberOf(ghost->a) + change);
}
