// "goto_clean": rebuilding a scene and its sub-scenes from their files, outside the script passes.
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "game/HoCleanRebuild.h"
#include "game/HoContent.h"
#include "game/HoInventoryItem.h"
#include "game/HoSceneHo.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptContext.h"

// This only records the request; a second request before the tick runs replaces the first.
void HoCleanRebuild::requestCleanRebuild(HoScene* target, HoContent* listOwner, bool whileLoading) {
  cleanTarget = target;
  cleanListOwner = listOwner ? listOwner : content;
  cleanWhileLoading = whileLoading ? 1 : 0;
  cleanRequested = 1;
}

void HoCleanRebuild::runCleanRebuild() {
  // The request is taken and cleared first, so a request made during the rebuild waits for the
  // next run.
  cleanRequested = 0;
  HoScene* target = cleanTarget;
  HoContent* owner = cleanListOwner ? cleanListOwner : content;
  const bool whileLoading = cleanWhileLoading != 0;
  cleanTarget = nullptr;
  cleanListOwner = nullptr;
  if (target) {
    // The set is the target plus the scenes whose owner is the target; their own sub-scenes are
    // not included.
    EArray<HoScene*, 0> set;
    set.add(target);
    for (int i = 0; i < owner->scenes.count; i++)
      if (owner->scenes.data[i]->ownerScene == target) set.add(owner->scenes.data[i]);
    auto inSet = [&set](HoScene* scene) {
      for (int i = 0; i < set.count; i++)
        if (set.data[i] == scene) return true;
      return false;
    };
    // Particle instances of the target's elements are released before the scene is unloaded.
    for (int i = 0; i < target->elements.count; i++) target->elements.data[i]->releaseParticleInstance();
    // Other scripts' references into the set become deferred references, bound again below.
    for (int i = 0; i < owner->scenes.count; i++) {
      HoScene* other = owner->scenes.data[i];
      if (inSet(other) || !other->scriptContext) continue;
      for (int s = 0; s < set.count; s++)
        other->scriptContext->detachFunctionReferences(other->scriptContext->topLevelBlock, set.data[s]);
    }
    // Nothing of the content may keep an element of the set.
    auto forget = [&inSet](ESceneElement*& element) {
      if (element && inSet(element->scene)) element = nullptr;
    };
    // Every listed pointer slot of the content is nulled when its element belongs to a scene of
    // the set.
    EPointerState& p = owner->pointer;
    for (ESceneElement** slot : {&owner->takenElement, &p.hoveredElement, &p.clickedElement, &p.lookTarget,
                                 &p.lookClicked, &p.pickTarget, &p.pickClicked, &p.itemTarget, &p.itemClicked,
                                 &p.useTarget, &p.useClicked, &p.gotoTarget, &p.gotoClicked, &p.slideTarget,
                                 &p.slideClicked, &p.moveCandidate, &p.dragElement, &p.interactionElement,
                                 &p.textFocusElement, &p.eventElement, &p.furtherTargets[0], &p.furtherTargets[1],
                                 &p.furtherClicked[0], &p.furtherClicked[1]})
      forget(*slot);
    // The transition and running pickings drop their elements from the set the same way.
    owner->transition.forEachHeldElement(forget);
    for (int i = 0; i < owner->pickings.running().count; i++)
      forget(owner->pickings.running().data[i]->sourceElement);
    // Every inventory item loses all its bound elements, not only those of the set.
    for (int i = 0; i < owner->inventoryItems.count; i++) owner->inventoryItems.data[i]->boundElements.count = 0;
    for (int i = 0; i < set.count; i++) {
      HoScene* scene = set.data[i];
      if (HoSceneHo* hidden = HoSceneHo::of(scene)) hidden->resetList();
      while (scene->pendingClosures.count > 0) delete scene->pendingClosures.removeAt(scene->pendingClosures.count - 1);
      scene->unload();  // forgets elements, groups and bound variables; a fresh script context
      scene->loadAndLink();
    }
    // Each phase runs over the whole set before the next, so init blocks run only after every
    // scene of the set has compiled its scripts.
    for (int i = 0; i < set.count; i++) set.data[i]->initialize();
    for (int i = 0; i < set.count; i++)
      if (set.data[i]->scriptContext) set.data[i]->scriptContext->loadScripts();
    for (int i = 0; i < set.count; i++)
      if (set.data[i]->scriptContext) set.data[i]->scriptContext->compileScripts();
    for (int i = 0; i < set.count; i++)
      if (HoScriptContext* script = set.data[i]->scriptContext) {
        // "#singleplay" is set to 1 before each scene's init blocks run.
        script->getVariable(HoApplication::intern("#singleplay"))->value->setNumber(1);
        script->runInitBlocks();
      }
    for (int i = 0; i < owner->scenes.count; i++)
      if (owner->scenes.data[i]->scriptContext) owner->scenes.data[i]->scriptContext->rebindFunctionReferences();
    set.freeStorage();
  }
  // The goto always happens, even without a target; while loading, it passes null instead of the
  // target.
  content->gotoScene(whileLoading ? nullptr : target, nullptr);
}
