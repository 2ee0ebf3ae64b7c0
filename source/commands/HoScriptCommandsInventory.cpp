// Inventory, navigation and task commands: "pick", "use", "untake", "inventory_state", "goto",
// "goto_clean", "check_location_tasks", the mini-scene commands, "clone_element", "force_inherit_z",
// "disable", "enable", "complete", the temporary disabling of tasks and actions, "task_add" and
// "get_tasks_for_scene".
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "commands/HoScriptCommands.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "game/HoContent.h"
#include "game/HoInventoryBar.h"
#include "game/HoInventoryItem.h"
#include "script/HoScriptCommand.h"
#include "script/HoScriptCommandSupport.h"
#include "script/HoScriptFunction.h"
#include "script/HoScriptSignal.h"
#include "script/HoScriptTask.h"

namespace {

// Returns null when the context is null and otherwise resolves the content through the context's
// owner; commands test the result before touching content-level state.
HoContent* contentOf(HoScriptContext* context) { return context ? HoContent::of(context->owner) : nullptr; }

// Interns the value's text and looks it up in the given content, so the same name can be resolved
// against either the running content or one being loaded. Yields null when the content, the value
// or its text is missing.
HoScene* sceneNamed(HoContent* content, const EValue* value) {
  const char* text = value ? value->asText() : nullptr;
  return content && text ? content->findScene(HoApplication::intern(text)) : nullptr;
}

// Falls back to the global application instance when the content has no application of its own.
HoApplication* applicationOf(HoContent* content) {
  return content && content->application ? content->application : HoApplication::instance();
}

}  // namespace

// ---- inventory ----------------------------------------------------------------------------------------

void cmdPick(HoScriptContext* context, HoScriptCommand* command) {
  // An inventory-item argument is picked directly with no hook, no hand-over and no flight
  // animation. Only scene elements go through the rest of the command.
  EValue* first = readParameter(context, command, 0);
  if (!first) return;
  if (HoInventoryItem* item = HoInventoryItem::of(first->asInventoryItem())) {
    item->pick(1, 0);
    return;
  }
  ESceneElement* element = first->asElement();
  if (!element) return;
  element->markChanged();
  HoContent* content = contentOf(context);
  // The script-defined e_on_pick function, when the global context has one, runs with the
  // element's value before any animation starts.
  if (HoScriptContext* global = context->globalContext()) {
    if (HoScriptFunction* hook = global->functions.find(HoApplication::intern("e_on_pick")))
      hook->callWithArgument(element->getValue());
  }
  EValue* second = readParameter(context, command, 1);
  // The item linked to the element's inventory decides the flight: an item means fly to the item,
  // a journal flag means fly to the journal, and otherwise the element is handed over to a second
  // element.
  HoInventoryItem* item = HoInventoryItem::of(element->inventory.asInventoryItem());
  int32_t flight;
  if (item) {
    element->visible = 0;
    // The element is hidden on every pick, but pickedOnce lets the flight to the item start only
    // the first time.
    if (element->pickedOnce) return;
    element->pickedOnce = 1;
    flight = HoPickingAnimation::kToItem;
  } else if (element->journal) {
    flight = HoPickingAnimation::kToJournal;
    element->visible = 0;
  } else {
    // Hand-over case: the second parameter must be an element with hoInfo. The element is picked
    // only when handOverEntry reports success, and no flight animation starts here.
    ESceneElement* other = second ? second->asElement() : nullptr;
    if (!other || !other->hoInfo) return;
    other->markChanged();
    if (HoSceneElementHoInfo::handOverEntry(other, element)) element->pick();
    return;
  }
  // A signal passed as the second parameter goes to the animation together with the element and
  // its item.
  if (content)
    content->pickings.startPickingAnimation(flight, element, item, second ? second->asSignal() : nullptr);
}

// Takes the item from parameter 0, or else the pointer's used item. It subtracts an amount from
// both count and maxCount.
void cmdUse(HoScriptContext* context, HoScriptCommand* command) {
  EValue* first = readParameter(context, command, 0);
  HoContent* content = contentOf(context);
  HoInventoryItem* item = first ? HoInventoryItem::of(first->asInventoryItem()) : nullptr;
  if (!item && content) item = HoInventoryItem::of(content->pointer.usedItem);
  if (!item) return;
  const EValue* amount = readParameter(context, command, 1);
  const int c = roundToInt(numberOf(item->count));
  const int m = roundToInt(numberOf(item->maxCount));
  // A missing or non-numeric amount counts as 1.
  const int n = amount && amount->kind == EValueKind::Number ? roundToInt(amount->number) : 1;
  // The amount is clamped to 0..count, e.g. count 3, maxCount 5, amount 4 gives d = 3, count 0 and
  // maxCount 2, so the item is removed. With count 2, maxCount 2 and amount 2 both reach 0, and
  // use() wins over remove().
  const int d = n < 0 ? 0 : std::min(c, n);
  item->count.setNumber(static_cast<float>(c - d));
  item->maxCount.setNumber(static_cast<float>(m - d));
  if (m - d == 0)
    item->use();
  else if (c - d == 0)
    item->remove();
}

// First returns any element taken from the scene, then releases the held item. The held item is
// cleared whether or not it animates back.
void cmdUntake(HoScriptContext* context, HoScriptCommand* command) {
  HoContent* content = contentOf(context);
  if (!content) return;
  if (ESceneElement* taken = content->takenElement) {
    taken->untake();
    content->takenElement = nullptr;
  }
  if (HoInventoryItem* item = HoInventoryItem::of(content->heldItem())) {
    const EValue* back = readParameter(context, command, 0);
    // Only a parameter equal to one makes the held item fly back to its slot; any other value
    // drops it without animation.
    if (isNumberOne(back))
      content->pickings.startPickingAnimation(HoPickingAnimation::kBackToSlot, nullptr, item, nullptr);
    content->setHeldItem(nullptr);
  }
}

// Truncates the number and accepts only slide states 0 to 3; other values are ignored. For
// example, 2.7 becomes 2, and -0.5 becomes -0, which passes the range test as 0.
void cmdInventoryState(HoScriptContext* context, HoScriptCommand* command) {
  HoContent* content = contentOf(context);
  const EValue* value = readParameter(context, command, 0);
  if (!content || !value || value->kind != EValueKind::Number) return;
  const float state = std::trunc(value->number);
  if (state >= 0 && state <= 3) content->inventory.setSlideState(static_cast<int32_t>(state));
}

// ---- navigation ---------------------------------------------------------------------------------------

void cmdGoto(HoScriptContext* context, HoScriptCommand* command) {
  // The target comes from a scene argument, or from an element in this order: its goto_scene
  // property, its portal scene, then its own hoScene. A name is resolved only when none of these
  // give a scene.
  HoContent* content = contentOf(context);
  if (!content) return;
  HoApplication* application = applicationOf(content);
  EValue* first = readParameter(context, command, 0);
  HoScene* target = first ? first->asScene() : nullptr;
  ESceneElement* source = nullptr;
  if (ESceneElement* element = first ? first->asElement() : nullptr) {
    source = element;
    ENamedValue* property = element->getProperty(HoApplication::intern("goto_scene"), false);
    if (property && property->value.asScene()) {
      target = property->value.asScene();
    } else if (element->portalScene) {
      target = element->portalScene;
      // Through a back portal the element is not passed on as the source of the transition.
      if (element->backPortal) source = nullptr;
    } else {
      target = element->hoScene;
    }
  }
  const EValue* contentName = readParameter(context, command, 1);
  // A content change starts only when nothing is loaded yet and parameter 1 names the content. The
  // loaded content is read again below rather than reused.
  if (application && !application->loadedContent.load() && contentName && contentName->asText())
    application->startContentChange(contentName->asText());
  if (target) {
    content->gotoScene(target, source);
    return;
  }
  HoContent* loading = application ? HoContent::of(application->loadedContent.load()) : nullptr;
  if (loading) {
    const EValue* force = readParameter(context, command, 2);
    // An existing target scene in the loading content is kept unless parameter 2 is a non-zero
    // number, which forces the name to overwrite it.
    if (!loading->targetScene || (force && force->kind == EValueKind::Number && force->number != 0))
      loading->targetScene = sceneNamed(loading, first);
    // With content loading, the current content is told to go to no scene, and the loading
    // content's targetScene carries the destination.
    content->gotoScene(nullptr, nullptr);
    return;
  }
  if (HoScene* named = sceneNamed(content, first)) content->gotoScene(named, source);
}

// Three cases: a scene argument with nothing loading targets that scene in this content; a loading
// content resolves the argument by name there; otherwise parameter 0 and a content name, both as
// text, are needed to start a content change first.
void cmdGotoClean(HoScriptContext* context, HoScriptCommand* command) {
  HoContent* content = contentOf(context);
  if (!content) return;
  HoApplication* application = applicationOf(content);
  EValue* first = readParameter(context, command, 0);
  HoContent* loading = application ? HoContent::of(application->loadedContent.load()) : nullptr;
  HoScene* target = nullptr;
  HoContent* listOwner = content;
  if ((first && first->asScene()) || loading) {
    if (loading) {
      target = sceneNamed(loading, first);
      loading->targetScene = target;
      listOwner = loading;
    } else {
      target = first->asScene();
    }
  } else {
    const EValue* contentName = readParameter(context, command, 1);
    if (!first || !first->asText() || !contentName || !contentName->asText()) return;
    if (application) application->startContentChange(contentName->asText());
    // The loaded content is read again after startContentChange. The name resolves against it if
    // one is present, or else against the current content.
    loading = application ? HoContent::of(application->loadedContent.load()) : nullptr;
    listOwner = loading ? loading : content;
    target = sceneNamed(listOwner, first);
    if (loading) loading->targetScene = target;
  }
  // The rebuild deletes script contexts: it waits until the script passes of this tick are over.
  content->cleanRebuild.requestCleanRebuild(target, listOwner, loading != nullptr);
}

// The scene comes from parameter 1 as a scene or as a name. A missing scene is reported, but the
// check still runs with the scene that was found.
void cmdCheckLocationTasks(HoScriptContext* context, HoScriptCommand* command) {
  HoContent* content = contentOf(context);
  EValue* result = writeParameter(context, command, 0);
  EValue* second = readParameter(context, command, 1);
  HoScene* scene = second ? second->asScene() : nullptr;
  if (!scene) scene = sceneNamed(content, second);
  if (!scene) context->reportError("input scene is invalid or missing!", nullptr, 0);
  if (content) content->hints().checkLocationTasks(result, scene);
}

// ---- mini-scenes --------------------------------------------------------------------------------------

namespace {

// The scene to open is tried in this order: scene value, scene name, the element's zoomZoneScene,
// then the scene named like the element. Nothing happens if all of these fail.
void openScene(HoScriptContext* context, HoScriptCommand* command, bool transparent) {
  HoContent* content = contentOf(context);
  EValue* first = readParameter(context, command, 0);
  if (!content || !first) return;
  HoScene* scene = first->asScene();
  ESceneElement* source = first->asElement();
  if (!scene && first->asText()) scene = sceneNamed(content, first);
  if (!scene && source) {
    scene = source->zoomZoneScene;
    if (!scene && source->name) scene = content->findScene(source->name);
  }
  if (!scene) return;
  // A drag in progress ends here: the opened scene takes the input from now on.
  if (ESceneElement* dragged = content->pointer.draggingElement) {
    content->pointer.draggingElement = nullptr;
    dragged->fireOnEndMove();
  }
  // When the topmost element changed, the previous one is recorded as the element to receive
  // hover-leave.
  if (content->pointer.previousTopElement != content->pointer.topElement)
    content->pointer.hoverLeaveElement = content->pointer.previousTopElement;
  // Only an opaque mini-scene marks the calling scene's tracks dirty.
  if (!transparent && context->scene) context->scene->tracksDirty = 1;
  content->miniScenes.openMiniScene(scene, source, transparent);
}

}  // namespace

void cmdOpen(HoScriptContext* context, HoScriptCommand* command) { openScene(context, command, false); }
void cmdOpenTransparent(HoScriptContext* context, HoScriptCommand* command) { openScene(context, command, true); }

void cmdClose(HoScriptContext* context, HoScriptCommand* command) {
  HoContent* content = contentOf(context);
  if (!content) return;
  const EValue* first = readParameter(context, command, 0);
  // A missing argument passes a null scene to closeMiniScene.
  content->miniScenes.closeMiniScene(first ? first->asScene() : nullptr, -1);
}

void cmdCloseAllScenes(HoScriptContext* context, HoScriptCommand*) {
  if (HoContent* content = contentOf(context)) content->miniScenes.closeAllMiniScenes();
}

// ---- elements -----------------------------------------------------------------------------------------

void cmdCloneElement(HoScriptContext* context, HoScriptCommand* command) {
  // The clone is created in the calling script's scene, not necessarily in the source's scene.
  EValue* first = readParameter(context, command, 0);
  const EValue* second = readParameter(context, command, 1);
  ESceneElement* source = first ? first->asElement() : nullptr;
  const char* name = second ? second->asText() : nullptr;
  if (!source || !name || !context->scene) return;
  source->markChanged();
  // The name is cut to at most 255 characters; a 300-character name keeps its first 255.
  context->scene->createElement(source, std::string(name, std::min<size_t>(std::strlen(name), 255)).c_str());
}

void cmdForceInheritZ(HoScriptContext* context, HoScriptCommand* command) {
  EValue* first = readParameter(context, command, 0);
  ESceneElement* element = first ? first->asElement() : nullptr;
  if (!element) return;
  // Sets the depth entry of the element's parent flags and marks the element changed.
  element->parentFlags[PARENT_DEPTH] = 1;
  element->markChanged();
}

// ---- tasks --------------------------------------------------------------------------------------------

namespace {

// The task comes from parameter 0, or else from the state's current task. An element in parameter
// 1 selects the first sub-task bound to that element, unless it is the task's own element; with no
// match the task itself is changed.
void setTaskState(HoScriptContext* context, HoScriptCommand* command, int32_t state) {
  EValue* first = readParameter(context, command, 0);
  HoScriptTask* task = first ? first->asTask() : nullptr;
  if (!task) task = context->state()->currentTask;
  if (!task) return;
  EValue* second = readParameter(context, command, 1);
  if (ESceneElement* element = second ? second->asElement() : nullptr) {
    if (element != task->element)
      for (int i = 0; i < task->subTasks.count; i++)
        if (task->subTasks.data[i]->element == element) {
          task = task->subTasks.data[i];
          break;
        }
  }
  task->setState(state);
  if (context->scene) context->scene->markChanged();
}

// Every task (or action) of the scene's script and each of its sub-tasks.
template <class Op>
void forEachTaskOf(HoScene* scene, bool tasks, Op op) {
  HoScriptContext* script = scene ? scene->scriptContext : nullptr;
  if (!script) return;
  for (int i = 0; i < script->tasks.count; i++) {
    HoScriptTask* task = script->tasks.data[i];
    if ((task->isTask != 0) != tasks) continue;
    op(task);
    for (int s = 0; s < task->subTasks.count; s++) op(task->subTasks.data[s]);
  }
}

void disableTemporarily(HoScriptContext* context, HoScriptCommand* command, bool tasks) {
  EValue* first = readParameter(context, command, 0);
  forEachTaskOf(first ? first->asScene() : nullptr, tasks, [](HoScriptTask* task) {
    // Only enabled entries are disabled and flagged, so disabled or completed ones are left alone
    // and are not re-enabled later.
    if (task->state != kTaskEnabled) return;
    task->state = kTaskDisabled;
    task->temporarilyDisabled = 1;
  });
}

void enableTemporarilyDisabled(HoScriptContext* context, HoScriptCommand* command, bool tasks) {
  EValue* first = readParameter(context, command, 0);
  forEachTaskOf(first ? first->asScene() : nullptr, tasks, [](HoScriptTask* task) {
    // The flag is always cleared, but the state goes back to enabled only if the entry is still
    // disabled. An entry completed in the meantime stays completed.
    if (!task->temporarilyDisabled) return;
    if (task->state == kTaskDisabled) task->state = kTaskEnabled;
    task->temporarilyDisabled = 0;
  });
}

}  // namespace

void cmdDisable(HoScriptContext* context, HoScriptCommand* command) { setTaskState(context, command, kTaskDisabled); }
void cmdEnable(HoScriptContext* context, HoScriptCommand* command) { setTaskState(context, command, kTaskEnabled); }

// Autosave is requested only for single-scene content, after the task state is set.
void cmdComplete(HoScriptContext* context, HoScriptCommand* command) {
  setTaskState(context, command, kTaskCompleted);
  HoContent* content = contentOf(context);
  if (!content || !content->singleScene) return;
  if (context->scene) context->scene->markChanged();
  content->saves.requestAutosave();
}

void cmdTmpDisableAllTasks(HoScriptContext* context, HoScriptCommand* command) {
  disableTemporarily(context, command, true);
}
void cmdEnableTmpDisabledTasks(HoScriptContext* context, HoScriptCommand* command) {
  enableTemporarilyDisabled(context, command, true);
}
void cmdTmpDisableAllActions(HoScriptContext* context, HoScriptCommand* command) {
  disableTemporarily(context, command, false);
}
void cmdEnableTmpDisabledActions(HoScriptContext* context, HoScriptCommand* command) {
  enableTemporarilyDisabled(context, command, false);
}

// Parameter 1 may be an element, a group whose members are all passed on, or an array whose
// non-element cells are skipped. Each element goes to findSubTask.
void cmdTaskAdd(HoScriptContext* context, HoScriptCommand* command) {
  EValue* first = readParameter(context, command, 0);
  HoScriptTask* task = first ? first->asTask() : nullptr;
  EValue* second = readParameter(context, command, 1);
  if (!task || !second) return;
  if (ESceneElement* element = second->asElement()) {
    // Only a single element argument is marked changed.
    element->markChanged();
    task->findSubTask(element);
  } else if (ESceneGroup* group = second->asGroup()) {
    for (int i = 0; i < group->members.count; i++) task->findSubTask(group->members.data[i]);
  } else if (EValueArray* array = second->getArray()) {
    for (int i = 0; i < array->count; i++)
      if (ESceneElement* element = array->data[i] ? array->data[i]->asElement() : nullptr) task->findSubTask(element);
  }
}

// Appends, without clearing, to the array already in the result, or installs a new one from the
// result pools. The scene is parameter 1 or else the active scene.
void cmdGetTasksForScene(HoScriptContext* context, HoScriptCommand* command) {
  EValue* result = writeParameter(context, command, 0);
  if (!result) return;
  EValue* second = readParameter(context, command, 1);
  HoScene* scene = second ? second->asScene() : nullptr;
  if (!scene) scene = context->state()->activeScene;
  HoScriptContext* pools = resultPools(context, command, 0);
  EValueArray* array = result->getArray();
  if (!array) {
    array = pools->newArray();
    result->setPointer(EValueKind::Array, array);
  }
  HoScriptContext* script = scene ? scene->scriptContext : nullptr;
  // With no script, the result still holds its array, which is empty if it was just created.
  if (!script) return;
  for (int i = 0; i < script->tasks.count; i++) {
    HoScriptTask* task = script->tasks.data[i];
    // Only top-level entries flagged as tasks are listed; actions and sub-tasks are left out.
    if (!task->isTask) continue;
    EValue* cell = pools->allocateCells(1);
    cell->setPointer(EValueKind::Task, task);
    array->add(cell);
  }
}
