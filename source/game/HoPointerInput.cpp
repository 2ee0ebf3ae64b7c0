// The content's pointer and input step: the activity flags and the active scene, who gets the click (HUD or
// scene, by layer), dragging, Escape, the right click on a held thing, miss-clicks and their penalty, the miss
// handling after the script passes, the HUD's per-tick update, the hover sounds and the wheel signals.
#include <cstdio>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoTextInput.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "game/HoContent.h"
#include "game/HoContentConfig.h"
#include "game/HoInventoryItem.h"
#include "game/HoPointerInput.h"
#include "platform/KInput.h"
#include "script/HoScriptCommandsSupportScene.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

// Sets the raised flag of the signal under the interned name in the given context; with a null
// context nothing is raised. The script pass reads these flags later.
void raiseSignal(HoScriptContext* context, const char* signalName) {
  if (context) context->getSignal(HoApplication::intern(signalName))->raised = 1;
}

// The function of that name of the scene's script when it has a body; null otherwise.
HoScriptFunction* sceneFunction(HoScene* scene, const char* name) {
  // Yields null when the scene, its script context, the active string table or the name's entry in
  // that table is missing. The name is only looked up, never added, so a name the table does not
  // already hold never finds a function.
  HoScriptContext* context = scene ? scene->scriptContext : nullptr;
  HoStringTable* strings = HoStringTable::active();
  const char* interned = context && strings ? strings->lookup(name) : nullptr;
  HoScriptFunction* function = interned ? context->functions.find(interned) : nullptr;
  // A function that exists but has no body counts as absent, so callers fall back or skip the
  // call.
  return hasBody(function) ? function : nullptr;
}

// A null scene is never a hidden-object scene.
bool isHiddenObjectScene(HoScene* scene) { return scene && (scene->kindFlags & kSceneHiddenObject); }

// The low bound is tested first, e.g. clampTo(130, 80, 120) gives 120 and clampTo(50, 80, 120)
// gives 80.
float clampTo(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

// The region's extent along one axis: from position - size x pivot to position + (1 - pivot) x size.
void regionExtent(const EValue& position, const EValue& size, const EValue& pivot, float* low, float* high) {
  // A position or size that is not a number counts as 0, and a missing pivot as 0.5 (centred).
  // Example: position 100, size 40, pivot 0.5 gives 80..120; pivot 0 gives 100..140.
  const float p = position.kind == EValueKind::Number ? position.number : 0.0f;
  const float s = size.kind == EValueKind::Number ? size.number : 0.0f;
  const float f = pivot.kind == EValueKind::Number ? pivot.number : 0.5f;
  *low = p - s * f;
  *high = p + (1.0f - f) * s;
}

}  // namespace

// ---- activity and active scene ------------------------------------------------------------------------

void HoPointerInput::updateActiveScene() {
  // Turns the counts gathered since the last call into this tick's flags. Waiting is any busy
  // count; blocked is busy beyond the transitions, any blocking task or any flight. Example: one
  // running transition gives busy 1 and transitions 1, so the script waits but is not blocked.
  HoScriptState& state = content->scriptState;
  state.waiting = state.busyCount > 0;
  content->blocked = state.busyCount > content->transitionCount || state.taskBlockingCount > 0 || content->flightCount > 0;
  content->tasksBlocking = state.taskBlockingCount > 0;
  // The counters restart from zero here and are refilled during the tick. A non-idle transition
  // and each mini-scene that is not fully open seed them at once, so they hold the next tick too.
  state.busyCount = content->transitionCount = state.taskBlockingCount = content->flightCount = 0;
  if (content->transitionState != EContent::kIdle) state.busyCount = content->transitionCount = 1;
  for (EArray<EMiniSceneInfo*, 0>* list : {&content->lowerMiniScenes, &content->upperMiniScenes})
    for (int i = 0; i < list->count; i++)
      if (list->data[i]->state != EMiniSceneInfo::kOpen) state.busyCount++;
  // The topmost mini-scene takes input; the main scene only when no mini-scene is open.
  HoScene* active = content->miniScenes.topMiniScene();
  if (!active) active = content->mainScene;
  if (active != content->activeScene) {
    // The old scene's videos keep playing only when the new scene has nonBlocking set to the
    // number 1.
    if (content->activeScene && !isNumberOne(active ? &active->nonBlocking : nullptr)) content->activeScene->pauseVideos();
    if (active) active->resumeVideos();
  }
  // Called every tick, not only on a change, so the script's copy and the global value always
  // match content->activeScene.
  setActiveScene(active);
  HoScriptContext* global = content->scriptState.globalContext;
  // Each tick raises exactly one of "waiting" and "idle", plus "always".
  raiseSignal(global, state.waiting ? "waiting" : "idle");
  raiseSignal(global, "always");
}

void HoPointerInput::setActiveScene(HoScene* active) {
  content->activeScene = active;
  content->scriptState.activeScene = active;
  // The "##active_scene" global is resolved once and cached; while it does not exist the lookup is
  // retried on every call.
  if (!content->globals.activeSceneValue) content->globals.activeSceneValue = content->globalValue("##active_scene");
  if (content->globals.activeSceneValue) content->globals.activeSceneValue->setPointer(EValueKind::Scene, active);
}

// ---- the pointer step ---------------------------------------------------------------------------------

bool HoPointerInput::runSceneInput(HoScene* scene) {
  EPointerState& pointer = content->pointer;
  if (!scene) return false;
  // eventMarking is set only for the duration of the scene's own input pass. The result tells
  // whether the scene consumed the input; a null scene consumes nothing.
  pointer.eventMarking = 1;
  const bool consumed = scene->processInput();
  pointer.eventMarking = 0;
  return consumed;
}

// Order matters. The per-tick slots are cleared first, then the pointer is read and the hooks run.
// After that come the left click, the generic click, dragging and Escape, and only then is the
// input routed to the HUD or the scene.
void HoPointerInput::processPointer() {
  EPointerState& pointer = content->pointer;
  HoApplication* application = content->application;
  // Last tick's slots go; the drag record itself stays until its drop.
  pointer.clicked = 0;
  pointer.useAttempt = 0;
  pointer.previousTopElement = pointer.topElement;
  pointer.lookTarget = pointer.lookClicked = pointer.pickTarget = pointer.pickClicked = nullptr;
  pointer.itemTarget = pointer.itemClicked = pointer.useTarget = pointer.useClicked = nullptr;
  pointer.gotoTarget = pointer.gotoClicked = pointer.slideTarget = pointer.slideClicked = nullptr;
  pointer.furtherTargets[0] = pointer.furtherTargets[1] = pointer.furtherClicked[0] = pointer.furtherClicked[1] = nullptr;
  pointer.moveCandidate = pointer.hoveredElement = pointer.clickedElement = nullptr;
  pointer.topElement = pointer.hoverEnterElement = pointer.hoverLeaveElement = nullptr;
  pointer.dragStartElement = pointer.draggingElement = pointer.dragDropElement = nullptr;
  pointer.usedItem = nullptr;
  pointer.offeredItem = nullptr;
  pointer.useConsumed = 0;
  content->inventory.setHover(nullptr, nullptr);
  pointer.dropTargets.count = 0;

  // The screen offsets turn mouse coordinates into content coordinates before any hook or scene
  // sees them.
  pointer.x = static_cast<float>(mouseX()) + screenOffsetX;
  pointer.y = static_cast<float>(mouseY()) + screenOffsetY;
  // The first hook that returns false ends the whole step. The pointer values are then not
  // published and a pending click stays unread in the application.
  for (int i = 0; i < inputHooks.count; i++)
    if (!inputHooks.data[i]->processPointer(content)) return;
  if (pointerXValue) pointerXValue->setNumber(pointer.x);
  if (pointerYValue) pointerYValue->setNumber(pointer.y);
  content->inventory.updateInventorySlide();

  HoScene* active = content->getActiveScene();
  // The press flag is consumed so the click counts once. Any click also drops the focus of the
  // active scene's focused text input.
  if (application && application->buttonsPressed[0]) {
    application->buttonsPressed[0] = 0;
    pointer.clicked = 1;
    if (active)
      if (ESceneElement* focused = active->findFocusedTextInput(); focused && focused->textInput)
        focused->textInput->focused = 0;
  }
  sendGenericClick();
  updateDraggedElement();
  processEscape();

  if (!content->scriptState.waiting) {
    // A layer that is not a number counts as 0. Above 1 the scene gets the input first. Example:
    // at layer 2, a scene that consumes it keeps the HUD out, and otherwise the HUD runs alone. At
    // layers 0 or 1 the HUD goes first and the scene runs only if the HUD claims nothing.
    const int layer = active && active->layer.kind == EValueKind::Number ? roundToInt(active->layer.number) : 0;
    const bool sceneFirst = layer > 1;
    if (!(sceneFirst && runSceneInput(active))) {
      const bool hudRuns = content->mainScene && content->isHudShown() && active && active->showsInventory();
      const bool claimed = hudRuns && processHudInput();
      if (!claimed && !sceneFirst) runSceneInput(active);
    }
  } else if (pointer.clicked) {
    // While the script waits, a click is not routed at all. It only calls on_dummy_click of the
    // active scene, or else that of the game scene.
    HoScriptFunction* dummy = sceneFunction(active, "on_dummy_click");
    if (!dummy) dummy = sceneFunction(content->systemScenes.gameScene, "on_dummy_click");
    if (dummy) dummy->call(true, nullptr);
  }
  // With an element taken, the click is cleared before checkOverclick, so clicks that place a
  // taken element never count as misses.
  if (content->takenElement) pointer.clicked = 0;
  checkOverclick();
  // Hover enter and leave are set only on the tick the top element changes, and stay null
  // otherwise.
  if (pointer.topElement != pointer.previousTopElement) {
    pointer.hoverEnterElement = pointer.topElement;
    pointer.hoverLeaveElement = pointer.previousTopElement;
  }
}

void HoPointerInput::sendGenericClick() {
  EPointerState& pointer = content->pointer;
  if (!pointer.clicked || !content->scriptState.globalContext) return;
  HoScriptFunction* hook = definedGlobalFunction(content->scriptState.globalContext, "on_generic_click");
  if (!hook) return;
  // topElement was already cleared this tick, so the element under the pointer is last tick's. A
  // taken element takes precedence, and with neither the hook gets -1.
  ESceneElement* element = content->takenElement ? content->takenElement : pointer.previousTopElement;
  if (!element) {
    const EValue none = EValue::makeNumber(-1);
    hook->callWithArgument(&none);
    return;
  }
  if (HoScriptFunction* indexCallback = sceneFunction(element->scene, "callback_send_pointer_index")) {
    // Before the hook, the element's scene may receive its pointer index, with 255 passed as -1.
    const EValue index = EValue::makeNumber(element->pointerIndex == 255 ? -1.0f : element->pointerIndex);
    indexCallback->callWithArgument(&index);
  }
  const EValue value = EValue::makePointer(EValueKind::Element, element);
  hook->callWithArgument(&value);
}

void HoPointerInput::updateDraggedElement() {
  EPointerState& pointer = content->pointer;
  HoApplication* application = content->application;
  ESceneElement* element = pointer.dragElement;
  if (!element) return;
  // dragValues[0] counts the ticks of the drag. Letting go of the left button ends it and sets
  // dragDropElement for that one tick.
  pointer.dragValues[0] += 1;
  if (!application || !application->buttonsDown[0]) {
    pointer.dragDropElement = element;
    pointer.dragElement = nullptr;
    return;
  }
  // dragValues[1] marks that the start was already reported, so dragStartElement is set on the
  // first held tick only.
  if (pointer.dragValues[1] == 0) {
    pointer.dragValues[1] = 1;
    pointer.dragStartElement = element;
  }
  pointer.draggingElement = element;
  ESceneElement* region = element->forcedBounder;
  // Without a bounding region the element is reported as dragged but never moved here.
  if (!region) return;
  float left, right, top, bottom;
  regionExtent(region->x, region->transform.w, region->transform.pivotX, &left, &right);
  regionExtent(region->y, region->transform.h, region->transform.pivotY, &top, &bottom);
  // dragStart[2] and [3] are the offsets from the pointer to the element.
  const float wantedX = pointer.x + pointer.dragStart[2], wantedY = pointer.y + pointer.dragStart[3];
  float x = wantedX, y = wantedY;
  // Type 0 clamps both axes in region coordinates. Types 1 and 3 move along one axis, made
  // relative to the parent, and keep the other as it is. Type 2 passes the unclamped position to
  // forced_x/forced_y and pre_process_move. Any other type leaves the element unforced. Example,
  // type 1: region 80..120, wanted 130, parent x 50 gives x 70.
  switch (element->movingType) {
    case 0:
      x = clampTo(wantedX, left, right);
      y = clampTo(wantedY, top, bottom);
      break;
    case 1:
      x = clampTo(wantedX, left, right) - (element->parent ? numberOf(element->parent->x) : 0.0f);
      y = numberOf(element->y);
      break;
    case 2: {
      ENamedValue* forcedX = element->properties.get(HoApplication::intern("forced_x"), true);
      ENamedValue* forcedY = element->properties.get(HoApplication::intern("forced_y"), true);
      if (forcedX) forcedX->value.setNumber(x);
      if (forcedY) forcedY->value.setNumber(y);
      if (HoScriptFunction* hook = sceneFunction(element->scene, "pre_process_move")) {
        const EValue value = EValue::makePointer(EValueKind::Element, element);
        hook->callWithArgument(&value);
      }
      break;
    }
    case 3:
      x = numberOf(element->x);
      y = clampTo(wantedY, top, bottom) - (element->parent ? numberOf(element->parent->y) : 0.0f);
      break;
    default:
      return;
  }
  // The position flag makes forced.x and forced.y override the element's own position.
  element->forces.position = 1;
  element->forced.x = x;
  element->forced.y = y;
}

void HoPointerInput::processEscape() {
  HoApplication* application = content->application;
  // Escape is ignored while the script waits and is consumed once handled. The taken element and
  // held item are dropped before on_escape runs, so the script finds nothing held.
  if (content->scriptState.waiting || !application || !application->keysPressed[HoApplication::KEY_ESCAPE]) return;
  application->keysPressed[HoApplication::KEY_ESCAPE] = 0;
  if (ESceneElement* held = content->takenElement) {
    held->untake();
    content->takenElement = nullptr;
  }
  content->setHeldItem(nullptr);
  HoScriptFunction* escape = sceneFunction(content->getActiveScene(), "on_escape");
  if (!escape) escape = sceneFunction(content->systemScenes.gameScene, "on_escape");
  if (escape) escape->call(true, nullptr);
}

bool HoPointerInput::processHudInput() {
  EPointerState& pointer = content->pointer;
  HoApplication* application = content->application;
  HoScene* active = content->getActiveScene();
  // "#no_hud_input" equal to 1 on the main or the active scene skips the HUD and returns false, so
  // the scene still gets the input.
  if (isNumberOne(sceneScriptValue(content->mainScene, "#no_hud_input")) || isNumberOne(sceneScriptValue(active, "#no_hud_input")))
    return false;
  runSceneInput(content->systemScenes.overHudScene);
  runSceneInput(content->hudScene);
  // A right click while something is held is consumed and drops the held item. A taken element
  // also runs the generic right-click function before it is untaken.
  if ((content->heldItem() || content->takenElement) && application && application->buttonsPressed[1]) {
    application->buttonsPressed[1] = 0;
    content->setHeldItem(nullptr);
    if (ESceneElement* held = content->takenElement) {
      if (hasBody(genericRightClickFunction)) genericRightClickFunction->call(true, nullptr);
      held->untake();
      content->takenElement = nullptr;
    }
  }
  content->inventory.processInventoryBarInput(pointer.clickedElement);
  // The slots were cleared at the start of the step, so this reports only what the over-HUD, HUD
  // and inventory passes set this tick; any of them keeps the scene from running after the HUD.
  return pointer.lookTarget || pointer.pickTarget || pointer.useTarget || pointer.gotoTarget || pointer.moveCandidate || pointer.topElement || content->inventory.hovered();
}

void HoPointerInput::checkOverclick() {
  EPointerState& pointer = content->pointer;
  HoApplication* application = content->application;
  HoScene* active = content->getActiveScene();
  const bool somethingUnder = pointer.lookTarget || pointer.pickTarget || pointer.useTarget || pointer.itemTarget ||
                              pointer.topElement || pointer.gotoTarget;
  // A click with nothing under the pointer raises dummy_click even in scenes that count no misses.
  if (pointer.clicked && active && !somethingUnder) raiseSignal(active->scriptContext, "dummy_click");
  if (content->mainScene && isNumberOne(sceneScriptValue(content->mainScene, "#singleplay"))) return;
  const HoContentConfig config(application);
  // Times are in hundredths of a second, counted per tick: the default timeout of 0.2 gives a
  // 20-tick window.
  const int32_t window = roundToInt(config.number("hud.overclick.timeout", 0.2f) * 100);
  if (overclickWindow > 0) {
    overclickWindow--;
    // When the window runs out with misses counted, one miss is forgotten and the window restarts,
    // so the count leaks away one per window.
    if (overclickWindow == 0 && overclickCount > 0) {
      overclickCount--;
      overclickWindow = window;
    }
  }
  // The penalty counts down only while not paused. Each tick it is at 2 or more, it adds to
  // busyCount, so the next tick's updateActiveScene makes the script wait and input is held for
  // the whole penalty.
  if (!(content->globals.pausedValue && content->globals.pausedValue->kind == EValueKind::Number && content->globals.pausedValue->number >= 1) && penaltyCountdown > 0) {
    if (penaltyCountdown >= 2) content->scriptState.busyCount++;
    penaltyCountdown--;
  }
  if (content->scriptState.waiting || !active) return;
  // Misses count only in hidden-object scenes or in scenes whose "#has_overclick" is a number
  // above 0.
  if (!isHiddenObjectScene(active)) {
    const EValue* overclick = sceneScriptValue(active, "#has_overclick");
    if (!(overclick && overclick->kind == EValueKind::Number && overclick->number > 0)) return;
  }
  if (somethingUnder) {
    if (pointer.clicked) overclickCount = 0;
    return;
  }
  if (!pointer.clicked) return;
  // A miss counts only within the window of the previous miss and above limit_y. Example: with
  // limit 3, the first quick miss only opens the window and the fourth triggers. The penalty then
  // clears the click, runs the punishment and sets a countdown of 20 × 100 = 2000 ticks. A missing
  // limit reads as 0, so any counted miss triggers.
  if (overclickWindow > 0 && pointer.y < config.number("hud.overclick.limit_y", 1300.0f)) {
    overclickCount++;
    const EValue* limit = sceneScriptValue(content->systemScenes.gameScene, "##overclick_limit");
    if (overclickCount >= roundToInt(limit ? limit->number : 0.0f)) {
      pointer.clicked = 0;
      overclickCount = 0;
      penaltyCountdown = roundToInt(config.number("hud.overclick.pause", 20.0f) * 100);
      if (hasBody(active->hoPunishment)) active->hoPunishment->call(true, nullptr);
      content->scriptState.busyCount++;
    }
  }
  // Every missed click, counted or not, restarts the window.
  overclickWindow = window;
}

// ---- after the script passes --------------------------------------------------------------------------

void HoPointerInput::processMiss() {
  EPointerState& pointer = content->pointer;
  HoApplication* application = content->application;
  // Runs only after a use attempt. A use click with an element taken just drops it. Any click that
  // hit a target, an ongoing drag or a click on an element while one is taken is not a miss
  // either.
  if (!pointer.useAttempt) return;
  bool handled = false;
  if (content->takenElement && pointer.useClicked) {
    content->takenElement->untake();
    content->takenElement = nullptr;
    handled = true;
  }
  if (handled || pointer.lookClicked || pointer.pickClicked || pointer.gotoClicked || pointer.slideClicked ||
      pointer.useClicked || pointer.dragElement || (pointer.clickedElement && content->takenElement))
    return;
  // A click on the inventory panel never counts as a miss.
  if (content->inventory.panel() && content->inventory.panel()->hitTest(pointer.x, pointer.y)) return;
  HoInventoryItem* item = HoInventoryItem::of(content->heldItem());
  // With no source element the held item flies back from the pointer to its slot.
  if (item) content->pickings.startPickingAnimation(HoPickingAnimation::kBackToSlot, nullptr, item, nullptr);
  if (hasBody(invalidUseFunction)) {
    if (item) {
      // The invalid-use function receives the key "<item>_miss". When a localized text exists for
      // "<item>_miss_<target>", it receives that instead. Example: "key" used on "door" gives
      // "key_miss_door" when that text exists, else "key_miss".
      const char* itemName = item->getName() ? item->getName() : "";
      std::string key = std::string(itemName) + "_miss";
      if (pointer.itemClicked && pointer.itemClicked->name) {
        const std::string withTarget = key + "_" + pointer.itemClicked->name;
        if (application && application->getLocalizedText(withTarget.c_str(), 1)) key = withTarget;
      }
      const EValue value = EValue::makeText(HoApplication::intern(key.c_str()));
      invalidUseFunction->callWithArgument(&value);
    } else {
      invalidUseFunction->callWithArgument(nullptr);
    }
  }
  // The held item and any taken element are dropped after the call, whatever the script did.
  content->setHeldItem(nullptr);
  if (ESceneElement* held = content->takenElement) {
    held->untake();
    content->takenElement = nullptr;
  }
}

void HoPointerInput::updateHud() {
  EPointerState& pointer = content->pointer;
  // Paused means everything but the tooltip timers stands still. Item fades are skipped while the
  // main scene is a hidden-object scene.
  if (!isNumberOne(content->globals.pausedValue)) {
    if (content->isHudShown() && content->getActiveScene()) {
      if (!isHiddenObjectScene(content->mainScene)) content->inventory.updateItemFades();
      content->pickings.updatePickingAnimations();
      content->hudTexts.updateMessage();
    }
    // The penalty emitter follows the pointer and is stepped with 2 while the penalty runs, with 0
    // afterwards.
    if (HoParticleSystemInstance* penalty = penaltyEmitter) {
      penalty->positionX = pointer.x;
      penalty->positionY = pointer.y;
      penalty->step(penaltyCountdown > 0 ? 2 : 0);
    }
    content->particles.updateParticles();
  }
  content->hudTexts.stepTooltipTimers();
}

void HoPointerInput::raiseWheelSignals() {
  HoApplication* application = content->application;
  HoScene* active = content->getActiveScene();
  if (!application || !active) return;
  // Only the sign of the wheel matters, so at most one of the two signals is raised.
  if (application->wheel > 0) raiseSignal(active->scriptContext, "mouse_wheel_up");
  if (application->wheel < 0) raiseSignal(active->scriptContext, "mouse_wheel_down");
}

// ---- the element passes of the hover sounds -----------------------------------------------------------

template <class F>
void HoPointerInput::forEachElementInPlay(F operation) {
  // The scenes are visited in a fixed order: game, main, lower mini-scenes, HUD (only while
  // shown), inventory, upper mini-scenes, over-HUD, system messages, pointers.
  auto visit = [&operation](HoScene* scene) {
    if (!scene) return;
    for (int i = 0; i < scene->elements.count; i++) operation(scene->elements.data[i]);
  };
  visit(content->systemScenes.gameScene);
  visit(content->mainScene);
  for (int i = 0; i < content->lowerMiniScenes.count; i++) visit(content->lowerMiniScenes.data[i]->scene);
  if (content->isHudShown()) visit(content->hudScene);
  visit(content->systemScenes.inventoryScene);
  for (int i = 0; i < content->upperMiniScenes.count; i++) visit(content->upperMiniScenes.data[i]->scene);
  visit(content->systemScenes.overHudScene);
  visit(content->systemScenes.systemMessagesScene);
  visit(content->pointersScene);
}

// The hover sounds of the elements in play: every target to 0 before the input pass sets those of the
// hovered elements, then every volume a step toward its target.
void HoPointerInput::resetHoverSounds() {
  forEachElementInPlay([](ESceneElement* element) { element->stopHoverSound(); });
}

void HoPointerInput::stepHoverSounds() {
  forEachElementInPlay([](ESceneElement* element) { element->updateHoverSound(); });
}

// ---- hooks, miss-clicks and the penalty ---------------------------------------------------------------

void HoPointerInput::removeInputHook(HoInputHook* hook) {
  // Every occurrence of the hook is removed. Scanning from the end means the shift never skips an
  // entry, and the other hooks keep their order.
  for (int i = inputHooks.count - 1; i >= 0; i--)
    if (inputHooks.data[i] == hook) {
      for (int j = i + 1; j < inputHooks.count; j++) inputHooks.data[j - 1] = inputHooks.data[j];
      inputHooks.count--;
    }
}

void HoPointerInput::resetMissClicks(bool withPenalty) {
  // The penalty countdown survives unless it is asked to go too.
  overclickCount = 0;
  if (withPenalty) penaltyCountdown = 0;
}

void HoPointerInput::startPenaltyParticles(ESceneElement* punishment) {
  // The emitter comes from the particle pools each call and is started on the punishment element;
  // updateHud then keeps it at the pointer.
  penaltyEmitter = content->particles.pools()->take(nullptr);
  penaltyEmitter->start(punishment, false, 0, nullptr, 0, 0, -1.0f);
}

// ---- the held element ---------------------------------------------------------------------------------

bool HoPointerInput::dropTakenElementOfScene(HoScene* scene) {
  // Returns true whenever something is held, even when it belongs to another scene and stays
  // taken. It returns false only when nothing is held.
  ESceneElement* held = content->takenElement;
  if (!held) return false;
  HoSceneElementHoInfo* record = held->hoInfo;
  // An element belongs to the scene directly or through the element of its hoInfo record.
  const bool ofScene = held->scene == scene || (record && record->element && record->element->scene == scene);
  if (ofScene) {
    held->untake();
    content->takenElement = nullptr;
  }
  return true;
}
