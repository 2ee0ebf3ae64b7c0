// A scene's input pass (which element the pointer is over and what role it plays), its draw pass (elements
// and particle systems in depth order through the camera) and the HUD item counters.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "SceneObjects/EInventoryItem.h"
#include "SceneObjects/ESceneDrawHooks.h"
#include "SceneObjects/ESceneMaskClip.h"
#include "SceneObjects/HoParticleSystem.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "core/EContent.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"
#include "core/HoDisplayState.h"
#include "core/HoGame.h"
#include "core/HoSound.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KWindow.h"
#include "platform/KWindowD3D9.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

// Prefers the game's window and falls back to the window bound in KGraphicD3D9 when there is no
// game or the game has no window; the result can be null, so every caller here checks it.
KWindow* sceneWindow() {
  if (HoGame* game = hoGame())
    if (game->window) return game->window;
  return KGraphicD3D9::boundWindow;
}

namespace {

// One entry of the draw list: an element or a particle instance with its integer depth.
struct DrawEntry {
  int kind;  // 0 element, 1 particle instance
  void* object;
  int32_t depth;
};

// Rebuilt every frame; its storage is kept.
std::vector<DrawEntry>& drawList() {
  static std::vector<DrawEntry> list;
  return list;
}

// Half-open on both axes: with a width of 1024, x = 0 is inside and x = 1024 is outside.
bool insideGameArea(float x, float y) { return x >= 0 && y >= 0 && x < screenWidth && y < screenHeight; }

bool isHiddenObjectScene(HoScene* scene) { return scene && (scene->kindFlags & kSceneHiddenObject); }

// With a game the view goes through the game's world view; only without a game is the window's
// view set directly.
void setView(float x, float y, float angle, float zoom) {
  if (HoGame* game = hoGame()) {
    game->setWorldView(x, y, angle, zoom);
    return;
  }
  if (KWindow* window = sceneWindow()) window->setView(x, y, angle, zoom, false);
}

// Clears both the window's clip region and the game's clipActive flag, so neither still clips
// after this call.
void disableClip() {
  if (KWindow* window = sceneWindow()) window->setClipRegion(false, 0, 0, 0, 0);
  if (HoGame* game = hoGame()) game->clipActive = false;
}

}  // namespace

void HoScene::screenToScene(float* x, float* y) {
  if (camera) camera->screenToScene(x, y);
}

// Builds one depth-sorted list of the group's elements (or the scene's elements when group is
// null) and the content's particle instances for this scene, then draws it through the camera's
// view. A pre-draw hook that returns false cancels the whole draw before anything is listed.
void HoScene::drawElements(float alphaValue, ESceneGroup* group, bool setWorldTransform) {
  drawAlpha = alphaValue;
  if (camera) camera->updateTransform();
  if (setWorldTransform && camera)
    setView(camera->getOffsetX(), -camera->getOffsetY(), camera->getAngle(), camera->getScale());
  disableClip();
  for (int i = 0; i < preDrawHooks.count; i++)
    if (auto* hook = static_cast<ESceneDrawHook*>(preDrawHooks.data[i]); hook && !hook->beforeDraw(this)) return;

  // Passed to every element's drawTransformed; it is the same test that makes
  // holdsElementResources false for a runtime-loading scene that is not the content's pointers
  // scene.
  const bool manage = isRuntimeLoading() && !(content && content->pointersScene == this);
  std::vector<DrawEntry>& list = drawList();
  list.clear();
  const EArray<ESceneElement*, 0>& members = group ? group->members : elements;
  for (int i = members.count - 1; i >= 0; i--) {
    ESceneElement* element = members.data[i];
    // The depth is z truncated toward zero, and a non-number z counts as 0: z = 2.7 gives 2 and z
    // = -2.7 gives -2.
    const float z = element->z.kind == EValueKind::Number ? element->z.number : 0.0f;
    list.push_back({0, element, static_cast<int32_t>(z)});
  }
  if (content) {
    // Kept between frames; grown when the scene has more instances than they hold.
    static std::vector<HoParticleSystemInstance*> instances(64);
    static std::vector<int32_t> depths(64);
    // The first query fills at most the current capacity, and the returned count can exceed it.
    // With 64 slots and 80 instances, both buffers grow to 80 and the query runs again; the clamp
    // below bounds the count to the buffer size in any case.
    int count =
        content->depthParticlesOfScene(this, instances.data(), depths.data(), static_cast<int>(instances.size()));
    if (count > static_cast<int>(instances.size())) {
      instances.resize(static_cast<size_t>(count));
      depths.resize(static_cast<size_t>(count));
      count = content->depthParticlesOfScene(this, instances.data(), depths.data(), count);
    }
    count = std::min(count, static_cast<int>(instances.size()));
    for (int i = 0; i < count; i++) list.push_back({1, instances[i], depths[i]});
  }
  // Greater depth is drawn first, so depth 10 is drawn before depth 3. std::sort is not stable, so
  // entries of equal depth have no guaranteed order.
  std::sort(list.begin(), list.end(), [](const DrawEntry& a, const DrawEntry& b) { return a.depth > b.depth; });
  HoApplication* application = HoApplication::instance();
  for (const DrawEntry& entry : list) {
    if (entry.kind == 0) {
      static_cast<ESceneElement*>(entry.object)->drawTransformed(alphaValue, manage, false);
    } else {
      // Flushing before each particle instance draws the batched elements listed ahead of it
      // first, which keeps the depth order between the two kinds.
      if (application) application->flushBatch();
      static_cast<HoParticleSystemInstance*>(entry.object)->draw(alphaValue, 0, false);
    }
  }
  if (application) application->flushBatch();
  // A crop that an element's draw turned on is ended once, after the whole list has been drawn.
  if (stencilUsed) {
    ESceneCrop::end();
    stencilUsed = 0;
  }
  if (content) content->drawParticlesOfScene(this);
  // A post-draw hook that returns false returns at once, which skips the final clip reset and the
  // view reset below.
  for (int i = 0; i < postDrawHooks.count; i++)
    if (auto* hook = static_cast<ESceneDrawHook*>(postDrawHooks.data[i]); hook && !hook->afterDraw(this)) return;
  disableClip();
  if (setWorldTransform) {
    if (HoGame* game = hoGame()) {
      // The game's world view goes back to offset 0,0, angle 0 and zoom 1.
      game->worldView[0] = 0, game->worldView[1] = 0, game->worldView[2] = 0, game->worldView[3] = 1;
    }
    if (KWindow* window = sceneWindow()) window->resetView();
  }
}

// When any owner up the chain is an interactive hidden-object scene, the nearest one marks its own
// elements instead and this scene marks nothing. An item with 3 elements and 2 found still marks
// its targets; at 3 found it does not.
void HoScene::markItemElements() {
  for (HoScene* owner = ownerScene; owner; owner = owner->ownerScene)
    if (owner->kindFlags & kSceneInteractiveHiddenObject) {
      owner->markItemElements();
      return;
    }
  for (int i = 0; i < elements.count; i++) {
    ESceneElement* element = elements.data[i];
    // The target of an object still to be found.
    HoSceneElementHoInfo* record = element->hoInfo;
    ESceneElement* object = record ? record->targetOf : nullptr;
    HoSceneElementHoInfo* objectRecord = object ? object->hoInfo : nullptr;
    if (objectRecord && objectRecord->item && objectRecord->item->foundCount < objectRecord->item->elements.count)
      element->itemTarget = 1;
  }
  if (!content) return;
  // Bound elements of unused inventory items are marked even when they belong to another scene;
  // processInput checks the scene only for the held item.
  for (int i = 0; i < content->inventoryItems.count; i++) {
    EInventoryItem* item = content->inventoryItems.data[i];
    if (!item || item->isUsed()) continue;
    const bool picked = item->isPicked();
    for (int j = 0; j < item->boundElements.count; j++) {
      ESceneElement* target = item->boundElements.data[j];
      if (!target) continue;
      target->itemTarget = 1;
      if (picked) target->pickedItemTarget = 1;
    }
  }
}

// Runs once per frame for this scene. It resets every element's behaviour marks, lets the script
// mark them again, resolves a held item or taken element against its targets, and then hit-tests
// the elements in list order to fill the pointer's target and clicked slots. Returns true when the
// pointer found something to act on, or when a missed click put back a taken element.
bool HoScene::processInput() {
  if (!content) return false;
  EContent* c = content;
  for (int i = 0; i < elements.count; i++) {
    ESceneElement* e = elements.data[i];
    e->behaviour = EElementBehaviour{};
    e->itemTarget = e->pickedItemTarget = 0;
    // 255 is the value every element starts from in each frame.
    e->pointerIndex = 255;
    HoSceneElementHoInfo* record = e->hoInfo;
    // Only an enabled, unfound hidden-object item or a text input is clickable before the script's
    // marking pass adds more.
    if ((record && record->item && record->item->enabled && !record->found) || e->textInput) e->behaviour.clickable = 1;
  }
  if (c->pointer.eventMarking && scriptContext) {
    // The element events only mark which elements answer which pointer action.
    HoScriptState* state = scriptContext->state();
    const bool probe = state->elementProbe;
    // The previous probe value is put back afterwards, so a pass that was already probing stays in
    // that state.
    state->elementProbe = true;
    scriptContext->runEventPass();
    state->elementProbe = probe;
  }
  // Cleared even when the scene has no script context, so the marking request lasts for a single
  // call.
  c->pointer.eventMarking = 0;
  if (c->hudScene == this) c->updateInventoryArrows();
  markItemElements();

  const float px = c->pointer.x, py = c->pointer.y;
  const bool click = c->pointer.clicked != 0;
  const bool inside = insideGameArea(px, py);
  bool hit = false;
  ESceneElement* held = c->takenElement;
  // A taken element without a held item: in a hidden-object scene it is matched against its own
  // target, in another scene it only blocks hits, and otherwise it is matched against the
  // pointer's drop targets.
  if (!c->heldItem() && held) {
    if (isHiddenObjectScene(this) && held->hoInfo) {
      ESceneElement* target = held->hoInfo->target;
      if (c->activeScene == this && target && target->scene == this && inside && target->visible &&
          target->hitTest(px, py)) {
        c->pointer.useTarget = target;
        held->updateTransform();
        // A click drops the taken element on its target and picks it up.
        if (click) {
          // Dropped on its target.
          c->pointer.useClicked = target;
          held->pick();
        }
        hit = true;
      }
    } else if (c->activeScene != this) {
      hit = true;
    } else if (inside) {
      for (int i = 0; i < c->pointer.dropTargets.count; i++) {
        ESceneElement* target = c->pointer.dropTargets.data[i];
        if (target && target->hitTest(px, py)) {
          c->pointer.useTarget = target;
          if (click) c->pointer.useClicked = target;
          hit = true;
          break;
        }
      }
    }
  } else if (c->heldItem() && (c->activeScene == this || c->hudScene == this) && inside) {
    EInventoryItem* item = c->heldItem();
    // The loop does not break: with several bound targets under the pointer, the last match in the
    // list owns useTarget and useClicked.
    for (int i = 0; i < item->boundElements.count; i++) {
      ESceneElement* target = item->boundElements.data[i];
      if (!target || target->scene != this || !target->hitTest(px, py)) continue;
      c->pointer.useTarget = target;
      hit = true;
      if (click) {
        c->pointer.useClicked = target;
        c->pointer.usedItem = item;
      }
    }
  }

  // A click that hit nothing puts back a held element of this scene.
  if (!hit && click && c->dropTakenElementOfScene(this)) return true;

  if (inside) {
    bool taken = hit, hoverGiven = false;
    // The loop ends early only when a target is taken and a hover sound has been given. Until
    // then, elements behind a taken one are still tested so that one of them can take the hover.
    for (int i = 0; i < elements.count && !(taken && hoverGiven); i++) {
      ESceneElement* e = elements.data[i];
      const bool proActive = e->proActive.kind == EValueKind::Number && e->proActive.number != 0;
      if (!e->visible && !proActive) continue;
      if (!e->hitTest(px, py)) continue;
      // The first visible or proActive element hit, in list order, becomes topElement, whatever
      // its role.
      if (!c->pointer.topElement) c->pointer.topElement = e;
      if (!hoverGiven && e->hover.sound) {
        e->hover.targetVolume = 1;
        e->hover.sound->hoverOwner = e;
        hoverGiven = true;
      }
      if (taken) continue;
      if (!e->behaviour.clickable) {
        ESceneElement** slot = nullptr;
        ESceneElement** twin = nullptr;
        // The order of these tests sets which role wins when an element has several: look, pick,
        // item target, slide, goto, then move or rotate.
        if (e->behaviour.lookable) {
          slot = &c->pointer.lookTarget, twin = &c->pointer.lookClicked;
        } else if (e->behaviour.pickable) {
          slot = &c->pointer.pickTarget, twin = &c->pointer.pickClicked;
        } else if (e->itemTarget) {
          c->pointer.hoveredElement = e;
          slot = &c->pointer.itemTarget, twin = &c->pointer.itemClicked;
        } else if (e->behaviour.slidable) {
          slot = &c->pointer.slideTarget, twin = &c->pointer.slideClicked;
        } else if (e->behaviour.gotoable) {
          c->pointer.hoveredElement = e;
          slot = &c->pointer.gotoTarget, twin = &c->pointer.gotoClicked;
        } else if (e->behaviour.movable || e->behaviour.rotatable) {
          c->pointer.hoveredElement = e;
          c->pointer.moveCandidate = e;
          if (click) {
            c->pointer.dragElement = e;
            c->pointer.dragStart[0] = px;
            c->pointer.dragStart[1] = py;
            // The drag keeps the pointer's start position and the element's offset from the
            // pointer: an element at x 300 with the pointer at 280 stores 20.
            c->pointer.dragStart[2] = e->x.number - px;
            c->pointer.dragStart[3] = e->y.number - py;
            c->pointer.dragValues[0] = c->pointer.dragValues[1] = c->pointer.dragValues[2] = 0;
          }
          taken = true;
          continue;
        } else {
          continue;  // no marks: the elements behind it may take the pointer
        }
        *slot = e;
        if (click) *twin = e;
        taken = true;
      } else {
        if (e->isActive()) c->pointer.hoveredElement = e;
        const bool hiddenObject = isHiddenObjectScene(this);
        // In a hidden-object scene an enabled item element also becomes the pick target, so the
        // pointer shows picking as well as plain hovering.
        if (hiddenObject && e->hoInfo && e->hoInfo->item && e->hoInfo->item->enabled) c->pointer.pickTarget = e;
        if (click) {
          c->pointer.clickedElement = e;
          if (hiddenObject && e->hoInfo) {
            e->takeOrPick();
          } else if (e->behaviour.takeable) {
            c->resetMissClicks(false);
            e->take();
          }
        }
        taken = true;
      }
    }
  }

  // Any click that reached a target, a further slot or a drag resets the miss-click count.
  if (c->pointer.lookClicked || c->pointer.pickClicked || c->pointer.useClicked || c->pointer.gotoClicked ||
      c->pointer.itemClicked || c->pointer.slideClicked || c->pointer.furtherClicked[0] ||
      c->pointer.furtherClicked[1] || c->pointer.dragElement)
    c->resetMissClicks(true);
  // A click while holding something outside the HUD scene counts as a use attempt, even if it hit
  // nothing.
  if (c->hudScene != this && (c->heldItem() || c->takenElement) && click) c->pointer.useAttempt = 1;
  if (c->pointer.lookTarget || c->pointer.pickTarget || c->pointer.useTarget || c->pointer.gotoTarget ||
      c->pointer.moveCandidate || c->pointer.itemTarget || c->pointer.slideTarget || c->pointer.furtherTargets[0] ||
      c->pointer.furtherTargets[1] || c->pointer.hoveredElement)
    return true;
  // A click that found no target anywhere calls the script's dummy-click function, if one is set.
  if (click && scriptContext && scriptContext->dummyClickFunction)
    scriptContext->dummyClickFunction->call(true, nullptr);
  return false;
}

// The counters are drawn by the content's inventory bar.
void HoScene::drawInventoryCounters() {
  if (content) content->drawInventoryBar();
}
