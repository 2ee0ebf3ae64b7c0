// Element events: how a task's element answers the pointer in the probe pass, what it offers the hint
// search in the hint pass, and the blocks that run in the normal pass when the player's action of the tick
// hit it. Also "on", "execute_immediately" and the platform questions.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "SceneObjects/HoScene.h"
#include "commands/HoScriptCommands.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"
#include "core/HoStringTable.h"
#include "game/HoContent.h"
#include "game/HoInventoryItem.h"
#include "platform/KSystem.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptCommandsSupportScene.h"
#include "script/HoScriptContext.h"

namespace {

// Rounds of the timed-closure step one "execute_immediately" may run before it gives up.
constexpr int kMaxImmediateRounds = 10000;

// The pass is chosen in scopeOf from the state's flags. Each event below then does one of three
// things: in Probe it marks what the element answers to, in Hint it offers the element to the hint
// search, and in Normal it runs its block when the element was hit this tick.
enum class Pass { Probe, Hint, Normal };

// What every element event needs: the pass, the current task and its element, the content.
struct EventScope {
  HoScriptState* state = nullptr;
  HoScriptTask* task = nullptr;
  ESceneElement* element = nullptr;
  HoContent* content = nullptr;
  // Normal is the default, so a scope whose state has neither probe flag set counts as the normal
  // pass.
  Pass pass = Pass::Normal;
};

// Returns false when there is no current task or the task has no element; content and pass then
// keep their defaults. cmdOnHint ignores this result and checks only the task, so it also works
// for tasks without an element.
bool scopeOf(HoScriptContext* context, EventScope* scope) {
  scope->state = context->state();
  scope->task = scope->state->currentTask;
  scope->element = scope->task ? scope->task->element : nullptr;
  if (!scope->element) return false;
  scope->content = HoContent::of(context->owner);
  // elementProbe is tested before hintProbe, so when both flags are set the pass is Probe.
  scope->pass = scope->state->elementProbe ? Pass::Probe : scope->state->hintProbe ? Pass::Hint : Pass::Normal;
  return true;
}

// Any value that is not a number counts as 0, so an unset flag property reads as off.
int roundedNumber(const EValue& value) { return value.kind == EValueKind::Number ? roundToInt(value.number) : 0; }

// An element counts as shown when it is visible, or when it is hidden but its proActive value
// rounds to a non-zero number.
bool isShown(ESceneElement* element) { return element->visible || roundedNumber(element->proActive) != 0; }
bool isNoHint(ESceneElement* element) { return roundedNumber(element->noHint) != 0; }
bool isTask(HoScriptTask* task) { return task->isTask != 0; }

bool showHints(HoScriptContext* context) {
  // Reads the global ##show_hint. Only a value that rounds above 0 enables hints; cmdOnGoto also
  // treats the value 2 as a distinct level.
  EValue* value = context->globalContext()->getVariable(HoApplication::intern("##show_hint"))->value;
  return roundedNumber(*value) > 0;
}

// Parameter p rounded half away from zero; the fallback when it is not a number.
int roundedParameter(HoScriptContext* context, HoScriptCommand* command, int p, int fallback) {
  EValue* value = readParameter(context, command, p);
  // Not-a-number, infinities and magnitudes above 1e6 fall back, so roundToInt only ever sees a
  // bounded value. For example, 2e6 yields the fallback.
  if (!value || value->kind != EValueKind::Number || !std::isfinite(value->number) || std::fabs(value->number) > 1.0e6f)
    return fallback;
  return roundToInt(value->number);
}

// The index is stored as uint8_t, so the usual fallback of -1 is kept as 255 by the unsigned
// conversion.
void setPointerIndex(ESceneElement* element, int index) { element->pointerIndex = static_cast<uint8_t>(index); }

void offerHint(EventScope& scope, ESceneElement* element, HoInventoryItem* item = nullptr) {
  // Without content the offer is dropped. The item defaults to null for offers that concern only
  // the element.
  if (scope.content) scope.content->hints().addHintCandidate(element, item);
}

// The task runs the block: running, the block, then the event's end.
void taskRun(HoScriptContext* context, HoScriptCommand* command, HoScriptTask* task, int p) {
  // The task is marked running before the block, so the block sees it running; endEvent runs only
  // after the block returns.
  task->setState(kTaskRunning);
  command->runBlockArg(context, p, true);
  task->endEvent();
}

// Unlike taskRun, this leaves the task's state untouched. Goto, move, hover and the other pointer
// events use it.
void plainRun(HoScriptContext* context, HoScriptCommand* command, int p) { command->runBlockArg(context, p, true); }

bool buttonHeld() {
  HoApplication* application = HoApplication::instance();
  // Only button 0 is checked. Without an application instance it reports the button as not held.
  return application && application->buttonsDown[0];
}

// The element answers with a flag and the pointer index of parameter 1 (probe pass, shown elements).
void answer(HoScriptContext* context, HoScriptCommand* command, EventScope& scope, uint8_t EElementBehaviour::*flag) {
  // Hidden elements set neither the behaviour flag nor the pointer index.
  if (!isShown(scope.element)) return;
  scope.element->behaviour.*flag = 1;
  setPointerIndex(scope.element, roundedParameter(context, command, 0, -1));
}

bool startsWith(const char* text, const char* prefix) {
  // A null text never matches; an empty prefix matches any non-null text.
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// ---- on_slide -----------------------------------------------------------------------------------

void makeSlideArrows(HoScriptContext* context, HoSlideRecord* record) {
  // Copies already in the scene under the e__arrow_ names serve as templates first. The over_hud
  // scene's arrow_empty and arrow_full are used only when neither copy exists.
  HoScene* scene = context->scene;
  if (!scene) return;
  ESceneElement* empty = scene->findElement(HoApplication::intern("e__arrow_empty_"));
  ESceneElement* full = scene->findElement(HoApplication::intern("e__arrow_full_"));
  if (!empty && !full) {
    HoContent* content = HoContent::of(context->owner);
    HoScene* overHud = content ? content->systemScenes.overHudScene : nullptr;
    empty = overHud ? overHud->findElement(HoApplication::intern("arrow_empty")) : nullptr;
    full = overHud ? overHud->findElement(HoApplication::intern("arrow_full")) : nullptr;
  }
  // On failure the record keeps null arrows. cmdOnSlide creates the record only once, so it does
  // not call this again and returns early on every later step.
  if (!empty || !full) {
    context->reportError("There is no arrows in over_hud", nullptr, 0);
    return;
  }
  ESceneElement* copies[2] = {scene->createElement(empty, "e__arrow_empty_"),
                              scene->createElement(full, "e__arrow_full_")};
  for (ESceneElement* copy : copies) {
    // Both copies are pushed 10000 back in z, with a non-number z treated as 0 (z 5 becomes
    // -9995). They start hidden and are shown by cmdOnSlide in the probe pass.
    copy->z.setNumber((copy->z.kind == EValueKind::Number ? copy->z.number : 0.0f) - 10000.0f);
    copy->visible = 0;
  }
  // The full arrow is made a child of the empty arrow through both its parent pointer and its
  // parent value.
  copies[1]->parent = copies[0];
  copies[1]->parentValue.setPointer(EValueKind::Element, copies[0]);
  record->emptyArrow = copies[0];
  record->fullArrow = copies[1];
}

void setFullArrow(HoSlideRecord* record, float value) {
  // x2 receives the fill ratio, which cmdOnSlide keeps between 0 and 1. Nothing is written when
  // the property address comes back null.
  if (EValue* x2 = record->fullArrow->getPropertyAddress(HoApplication::intern("x2"), true)) x2->setNumber(value);
}

}  // namespace

// ---- element events -----------------------------------------------------------------------------

void cmdOnHint(HoScriptContext* context, HoScriptCommand*) {
  EventScope scope;
  scopeOf(context, &scope);
  // Acts only in the hint pass and only for real tasks.
  if (!scope.task || scope.pass != Pass::Hint || !isTask(scope.task) || !scope.content) return;
  // When an offer without element or item returns 0, the task is recorded in hintTasks; addUnique
  // keeps it there once.
  if (scope.content->hints().addHintCandidate(nullptr, nullptr) == 0) scope.content->hintTasks.addUnique(scope.task);
}

void cmdOnLook(HoScriptContext* context, HoScriptCommand* command) {
  EventScope scope;
  if (!scopeOf(context, &scope)) return;
  ESceneElement* e = scope.element;
  switch (scope.pass) {
    case Pass::Probe: answer(context, command, scope, &EElementBehaviour::lookable); break;
    case Pass::Hint: {
      if (!isShown(e) || isNoHint(e)) break;
      // Outside a glitter probe, elements named mg_ or dia_ do not offer themselves. They queue a
      // visit to the scene in their goto_scene property instead.
      if ((startsWith(e->name, "mg_") || startsWith(e->name, "dia_")) && !scope.state->glitterProbe) {
        ENamedValue* property = e->getProperty(HoApplication::intern("goto_scene"), false);
        HoScene* target = property ? property->value.asScene() : nullptr;
        if (target && scope.content) {
          // An element outside the active scene, found while a portal is being scanned, files the
          // visit under that portal rather than under itself.
          const bool viaPortal = e->scene != scope.content->activeScene && scope.content->hintScanningPortal;
          scope.content->hints().queueHintVisit(viaPortal ? scope.content->hintPortal : e, target, false);
        }
      } else if (isTask(scope.task) && (showHints(context) || scope.state->glitterProbe)) {
        offerHint(scope, e);
      }
      break;
    }
    case Pass::Normal:
      // Block parameter 1 runs as the task's action only when this element is the one look-clicked
      // this tick.
      if (scope.content && scope.content->pointer.lookClicked == e) taskRun(context, command, scope.task, 1);
      break;
  }
}

void cmdOnPick(HoScriptContext* context, HoScriptCommand* command) {
  EventScope scope;
  if (!scopeOf(context, &scope)) return;
  ESceneElement* e = scope.element;
  switch (scope.pass) {
    case Pass::Probe: answer(context, command, scope, &EElementBehaviour::pickable); break;
    case Pass::Hint:
      // Hint offers here need a shown element, a real task and hints switched on.
      if (isShown(e) && isTask(scope.task) && showHints(context)) offerHint(scope, e);
      break;
    case Pass::Normal:
      // Block parameter 1 runs only when this element is the one pick-clicked this tick.
      if (scope.content && scope.content->pointer.pickClicked == e) taskRun(context, command, scope.task, 1);
      break;
  }
}

void cmdOnUse(HoScriptContext* context, HoScriptCommand* command) {
  EventScope scope;
  if (!scopeOf(context, &scope)) return;
  ESceneElement* e = scope.element;
  // Parameter 0 names either an inventory item or another scene element that is dragged onto this
  // one.
  EValue* thing = readParameter(context, command, 0);
  HoInventoryItem* item = thing ? HoInventoryItem::of(thing->asInventoryItem()) : nullptr;
  ESceneElement* source = thing ? thing->asElement() : nullptr;
  // These marks on a source element are made in every pass, before the pass is known.
  if (source) {
    source->useSource = 1;
    source->behaviour.clickable = 1;
    source->useTarget = e;
  }
  // With neither an item nor an element there is nothing to use, so no pass does anything.
  if (!item && !source) return;
  HoContent* content = scope.content;
  switch (scope.pass) {
    case Pass::Probe:
      if (!isShown(e)) break;
      // In the probe pass an item records this element as a target (once), and an element source
      // makes this element a drop target.
      if (item) item->boundElements.addUnique(e);
      if (source) {
        e->itemTarget = 1;
        if (content) content->pointer.dropTargets.add(e);
      }
      break;
    case Pass::Hint: {
      if (!isShown(e) || isNoHint(e) || !isTask(scope.task)) break;
      if (item) {
        if (item->kind == kItemPlus) {
          const EValue& disable = static_cast<HoPlusInventoryItem*>(item)->disableSceneValue;
          // A plus item offers a hint only when its disableSceneValue is the number 1.
          if (!disable.isNumber(1)) break;
        }
        if (!showHints(context)) break;
        if (!scope.state->glitterProbe) {
          const bool picked = item->isPicked();
          const bool used = item->used.kind == EValueKind::Number && item->used.number != 0;
          // Outside a glitter probe, the item must be picked, not yet used, and its count must
          // equal its total count.
          if (!picked || used || roundedNumber(item->count) != roundedNumber(item->totalCount)) break;
        }
        offerHint(scope, e, item);
      } else if (source->visible) {
        // An element source offers itself, except during a portal scan with a known portal, when
        // the target element is offered instead.
        offerHint(scope, content && content->hintScanningPortal && content->hintPortal ? e : source);
      }
      break;
    }
    case Pass::Normal: {
      if (!content) break;
      const bool hovered = content->pointer.useTarget == e, dropped = content->pointer.useClicked == e;
      // Hovering or dropping on this element sets its pointer index from parameter 1.
      if (hovered || dropped) setPointerIndex(e, roundedParameter(context, command, 1, -1));
      const bool matches = (item && content->pointer.usedItem == item) || (source && content->takenElement == source);
      // A drop of the expected item or taken element runs block 2 as the task's action and marks
      // the use as consumed.
      if (dropped && matches) {
        taskRun(context, command, scope.task, 2);
        content->pointer.useConsumed = 1;
      } else if (!content->heldItem() &&
                 (content->pointer.itemClicked == e || (dropped && content->takenElement != source))) {
        if (HoScriptFunction* hook = definedGlobalFunction(context, "on_generic_dummy_use")) {
          HoScene* scene = context->scene;
          HoScene* named = scene && scene->ownerScene ? scene->ownerScene : scene;
          HoScriptTask* root = scope.task->parent ? scope.task->parent : scope.task;
          // The message key joins the owning scene's full name, "_dummy_use_" and the root task's
          // name. For example, scene "hall" and task "door" give "hall_dummy_use_door". When no
          // localized text exists for the key, "msg_dummy_use" is passed instead.
          std::string key = named && named->fullName ? named->fullName : "";
          key += "_dummy_use_";
          key += root->name ? root->name : "";
          HoApplication* application = HoApplication::instance();
          const char* localized = application ? application->getLocalizedText(key.c_str(), 1) : nullptr;
          EValue argument = EValue::makeText(HoApplication::intern(localized ? key.c_str() : "msg_dummy_use"));
          hook->callWithArgument(&argument);
        }
        // The use is consumed even when no on_generic_dummy_use function is defined.
        content->pointer.useConsumed = 1;
      } else if (hovered) {
        // A hover without a match only records the offered item, which is null for an element
        // source.
        content->pointer.offeredItem = item;
      }
      break;
    }
  }
}

void cmdOnDummyUse(HoScriptContext* context, HoScriptCommand* command) {
  EventScope scope;
  // Fires only in the normal pass, when nothing is held and the element was clicked with an item.
  if (!scopeOf(context, &scope) || scope.pass != Pass::Normal || !scope.content) return;
  if (scope.content->heldItem() || scope.content->pointer.itemClicked != scope.element) return;
  EValue* unique = context->globalContext()->getVariable(HoApplication::intern("##unique_dummy"))->value;
  // When ##unique_dummy is not a number, or is exactly 1, the block runs with messages as usual.
  if (unique->kind != EValueKind::Number || unique->number == 1.0f) {
    plainRun(context, command, 0);
    return;
  }
  // Otherwise the block runs with messages suppressed, the previous flag is restored, and then
  // on_unique_dummy is called.
  const bool saved = scope.state->messagesSuppressed;
  scope.state->messagesSuppressed = true;
  plainRun(context, command, 0);
  scope.state->messagesSuppressed = saved;
  if (HoScriptFunction* hook = definedGlobalFunction(context, "on_unique_dummy")) hook->call(true, nullptr);
}

void cmdOnGoto(HoScriptContext* context, HoScriptCommand* command) {
  EventScope scope;
  if (!scopeOf(context, &scope)) return;
  ESceneElement* e = scope.element;
  HoContent* content = scope.content;
  switch (scope.pass) {
    case Pass::Probe: answer(context, command, scope, &EElementBehaviour::gotoable); break;
    case Pass::Hint: {
      if (!isShown(e) || isNoHint(e) || !showHints(context) || !content) break;
      // During a portal scan with a known portal, queued visits are filed under the portal instead
      // of this element.
      ESceneElement* record = content->hintScanningPortal && content->hintPortal ? content->hintPortal : e;
      EValue* level = context->globalContext()->getVariable(HoApplication::intern("##show_hint"))->value;
      // Hint level 2 offers the goto element itself. Otherwise a zoom zone scene is always queued,
      // and a portal scene is queued only outside glitter probes and only if it has not been
      // visited yet.
      if (roundedNumber(*level) == 2) {
        offerHint(scope, e);
      } else if (e->zoomZoneScene) {
        content->hints().queueHintVisit(record, e->zoomZoneScene, true);
      } else if (e->portalScene && !scope.state->glitterProbe && !content->hints().hintVisited(e->portalScene)) {
        content->hints().queueHintVisit(record, e->portalScene, false);
      }
      break;
    }
    case Pass::Normal:
      // Block parameter 1 runs without touching the task's state.
      if (content && content->pointer.gotoClicked == e) plainRun(context, command, 1);
      break;
  }
}

// Plain-run events of the normal pass that fire when the element is in one slot of the tick.
namespace {
// slot is a member of EPointerState, so one helper serves every event that only compares a pointer
// slot with the element.
void runWhenInSlot(HoScriptContext* context, HoScriptCommand* command, ESceneElement* EPointerState::*slot, int p) {
  EventScope scope;
  if (!scopeOf(context, &scope) || scope.pass != Pass::Normal || !scope.content) return;
  if (scope.content->pointer.*slot == scope.element) plainRun(context, command, p);
}
}  // namespace

void cmdOnStartMove(HoScriptContext* c, HoScriptCommand* m) {
  runWhenInSlot(c, m, &EPointerState::dragStartElement, 0);
}
// Also run by the element itself when its drag ends (`ESceneElement::fireOnEndMove`, the event element).
void cmdOnEndMove(HoScriptContext* context, HoScriptCommand* command) {
  EventScope scope;
  if (!scopeOf(context, &scope) || scope.pass != Pass::Normal || !scope.content) return;
  // Either the drop slot of the tick or the event element set by the element itself runs block 0.
  if (scope.content->pointer.dragDropElement == scope.element || scope.content->pointer.eventElement == scope.element)
    plainRun(context, command, 0);
}
void cmdOnHover(HoScriptContext* c, HoScriptCommand* m) { runWhenInSlot(c, m, &EPointerState::hoverEnterElement, 0); }
void cmdOnHovering(HoScriptContext* c, HoScriptCommand* m) { runWhenInSlot(c, m, &EPointerState::topElement, 0); }
void cmdOnMouseOut(HoScriptContext* c, HoScriptCommand* m) {
  runWhenInSlot(c, m, &EPointerState::hoverLeaveElement, 0);
}

void cmdOnMove(HoScriptContext* context, HoScriptCommand* command) {
  EventScope scope;
  if (!scopeOf(context, &scope)) return;
  ESceneElement* e = scope.element;
  if (scope.pass == Pass::Probe) {
    if (!isShown(e)) return;
    e->behaviour.movable = 1;
    e->moveTarget = elementParameter(context, command, 0);
    // The drag pointer index falls back to 0 and is stored as an int, unlike the answer pointer
    // index from parameter 2, which falls back to -1.
    e->dragPointerIndex = roundedParameter(context, command, 1, 0);
    setPointerIndex(e, roundedParameter(context, command, 2, -1));
  } else if (scope.pass == Pass::Normal && scope.content && scope.content->pointer.draggingElement == e) {
    plainRun(context, command, 3);
  }
}

void cmdOnRotate(HoScriptContext* context, HoScriptCommand*) {
  EventScope scope;
  // Only the flag is set; this command has no block to run.
  if (scopeOf(context, &scope) && scope.pass == Pass::Probe && isShown(scope.element))
    scope.element->behaviour.rotatable = 1;
}

void cmdOnClick(HoScriptContext* context, HoScriptCommand* command) {
  EventScope scope;
  if (!scopeOf(context, &scope)) return;
  ESceneElement* e = scope.element;
  switch (scope.pass) {
    case Pass::Probe: answer(context, command, scope, &EElementBehaviour::clickable); break;
    case Pass::Hint:
      if (isShown(e) && !isNoHint(e) && isTask(scope.task) && showHints(context)) offerHint(scope, e);
      break;
    case Pass::Normal:
      // Block parameter 1 runs as the task's action only when this element was clicked this tick.
      if (scope.content && scope.content->pointer.clickedElement == e) taskRun(context, command, scope.task, 1);
      break;
  }
}

void cmdOnPressed(HoScriptContext* context, HoScriptCommand* command) {
  EventScope scope;
  if (!scopeOf(context, &scope) || scope.pass != Pass::Normal || !scope.content) return;
  // The element must be under the pointer at the moment of the click.
  if (scope.content->pointer.topElement != scope.element || !scope.content->pointer.clicked) return;
  taskRun(context, command, scope.task, 1);
  // Remembering the pressed element lets cmdOnReleased fire for this element only.
  scope.content->pointer.pressedElement = scope.element;
}

void cmdOnReleased(HoScriptContext* context, HoScriptCommand* command) {
  EventScope scope;
  if (!scopeOf(context, &scope) || scope.pass != Pass::Normal || !scope.content) return;
  HoApplication* application = HoApplication::instance();
  if (scope.content->pointer.pressedElement != scope.element || !application) return;
  // Fires on the release edge only: button 0 is up now but was down on the previous tick.
  if (application->buttonsDown[0] || !application->buttonsPrevious[0]) return;
  taskRun(context, command, scope.task, 1);
  // Clearing the slot makes the release fire once per press.
  scope.content->pointer.pressedElement = nullptr;
}

void cmdOnSlide(HoScriptContext* context, HoScriptCommand* command) {
  HoScriptState* state = context->state();
  HoScriptTask* task = state->currentTask;
  if (!task) return;
  // Direction b is folded into [0, 360); for example, -90 becomes 270.
  float b = std::fmod(numberParameter(context, command, 0, 0), 360.0f);
  if (b < 0) b += 360.0f;
  const float distance = numberParameter(context, command, 1, gameConfigurationNumber("slide.distance", 200));
  float f = std::fmod(numberParameter(context, command, 2, gameConfigurationNumber("slide.angle.offset", 30)), 360.0f);
  if (f < 0) f += 360.0f;
  // The half-width is capped at 90, so the window spans at most 180 degrees.
  if (f > 90) f = 90;
  float low = b - f, high = b + f;
  // A window starting below 0 is moved up by 360. For example, b 10 and f 30 give 340..400 instead
  // of -20..40.
  if (low < 0) low += 360.0f, high += 360.0f;
  const float pointerValue = numberParameter(context, command, 3, 4);
  // The pointer index is truncated, and falls back to 4 when it is not finite or is too large.
  const int pointerIndex = std::isfinite(pointerValue) && std::fabs(pointerValue) < 1.0e6f ? static_cast<int>(pointerValue) : 4;

  // The record and its arrow copies are made on the first call only.
  if (!task->slide) {
    task->slide = std::make_unique<HoSlideRecord>();
    makeSlideArrows(context, task->slide.get());
  }
  HoSlideRecord* record = task->slide.get();
  // Every step needs both arrows.
  if (!record->emptyArrow || !record->fullArrow) return;
  ESceneElement* empty = record->emptyArrow;
  ESceneElement* full = record->fullArrow;
  empty->behaviour.slidable = 1;
  ESceneElement* e = task->element;
  if (!e) return;
  // The empty arrow fades in once per record.
  if (!record->shown) {
    empty->fade(true, 30, true, nullptr);
    record->shown = 1;
  }
  // On every call the empty arrow is placed on the element and turned to b.
  empty->x = e->x;
  empty->y = e->y;
  setPointerIndex(empty, pointerIndex);
  empty->angle.setNumber(b - 360.0f);

  HoContent* content = HoContent::of(context->owner);
  // In the hint pass the task's element, not the arrow, is offered to the search.
  if (state->hintProbe) {
    if (isShown(empty) && !isNoHint(empty) && isTask(task) && showHints(context) && content)
      content->hints().addHintCandidate(e, nullptr);
    return;
  }
  // The drag itself is tracked only in the probe pass, so block 4 also runs from the probe pass.
  if (!state->elementProbe || !content) return;
  empty->visible = full->visible = 1;
  // Letting go of the button empties the arrow and ends the gesture.
  if (!buttonHeld()) {
    setFullArrow(record, 0);
    record->progress = record->target = 0;
    record->active = 0;
    return;
  }
  const float px = content->pointer.x, py = content->pointer.y;
  // A gesture starts only with a click on the empty arrow; its start point is the origin for the
  // angle and the distance.
  if (!record->active) {
    if (content->pointer.clicked && empty->hitTest(px, py)) {
      record->active = 1;
      record->startX = px;
      record->startY = py;
    }
    if (!record->active) return;
  }
  // The y difference is negated, so a drag to the right reads as 0 degrees and a drag upward as
  // 90.
  float w = static_cast<float>(-std::atan2(py - record->startY, px - record->startX) * 180.0 / M_PI);
  // For a window that wraps, every angle is moved up by 360 to meet it. In the 340..400 example, a
  // drag right reads 360 and lies inside the window.
  if (high > 360.0f) {
    w += 360.0f;
  } else if (w < 0) {
    w += 360.0f;
  }
  if (low <= w && w <= high) {
    const float dx = px - record->startX, dy = py - record->startY;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Short of the distance the fill is d / distance; for example, d 50 over 200 gives 0.25.
    if (d < distance) {
      const float ratio = d / distance;
      setFullArrow(record, ratio);
      // progress and target are set equal below. Only the decay outside the window drops progress
      // under target, so after re-entering the window the fill climbs back by 0.01 per call.
      if (record->target > record->progress && record->target != 0) {
        record->progress += 0.01f;
        setFullArrow(record, record->progress);
      } else {
        record->progress = record->target = ratio;
      }
    } else {
      // Reaching the distance fills the arrow, fades both arrows out and runs block 4.
      setFullArrow(record, 1);
      empty->fade(false, 20, true, nullptr);
      full->fade(false, 20, true, nullptr);
      plainRun(context, command, 4);
    }
  } else if (record->progress > 0.01f) {
    record->progress -= 0.01f;
    setFullArrow(record, record->progress);
  } else {
    setFullArrow(record, 0);
  }
}

// ---- other commands -----------------------------------------------------------------------------

void cmdOn(HoScriptContext* context, HoScriptCommand* command) {
  EValue* value = readParameter(context, command, 0);
  HoScriptSignal* signal = value ? value->asSignal() : nullptr;
  // Block 1 runs only for a signal that has fired and whose active value rounds above 0.
  if (signal && signal->hasFired() && roundedNumber(signal->active) > 0) plainRun(context, command, 1);
}

void cmdExecuteImmediately(HoScriptContext* context, HoScriptCommand* command) {
  // Closures at or past this count are the ones the block adds.
  const int before = context->timedClosures.count;
  command->runBlockArg(context, 0, false);
  int rounds = 0;
  // Each round sets the countdown of every new closure to 0 and updates the timed closures, until
  // their count falls back to where it was before the block.
  while (context->timedClosures.count > before) {
    if (++rounds > kMaxImmediateRounds) {
      // The static flag limits the message to once per process, even though later calls can still
      // stop at the limit.
      static bool logged = false;
      if (!logged) {
        logged = true;
        char text[160];
        std::snprintf(text, sizeof text,
                      "ERROR: execute_immediately stopped after %d rounds of timed work that starts itself again",
                      kMaxImmediateRounds);
        logError("%s", text);
      }
      break;
    }
    for (int i = before; i < context->timedClosures.count; i++)
      if (HoScriptClosure* closure = context->timedClosures[i]) closure->countdown = 0;
    context->updateTimedClosures();
  }
}

// Both commands only send a fixed text to the context's error hook.
void cmdZqjRate(HoScriptContext* context, HoScriptCommand*) { context->toErrorHook("ZQJ rate game"); }
void cmdZqjTellFriend(HoScriptContext* context, HoScriptCommand*) { context->toErrorHook("ZQJ Tell a friend"); }

void cmdIosNetworkState(HoScriptContext* context, HoScriptCommand* command) {
  // Network state is always reported as 1.
  if (EValue* out = writeParameter(context, command, 0)) out->setNumber(1.0f);
}

