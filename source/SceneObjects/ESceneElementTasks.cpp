// ESceneElement: the script tasks an element's name implies (portals, inventory items, zoom zones,
// hidden-object and dialogue scenes), compiled into its scene's script; taking, picking and returning
// elements; the "on_end_move" event runner.
#include <cctype>
#include <cstring>
#include <string>

#include "SceneObjects/EInventoryItem.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "core/EContent.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoBuiltinNames.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "platform/KSystem.h"
#include "script/HoScriptCommand.h"
#include "script/HoScriptContext.h"

namespace {

// Byte limits that the composed names and texts are cut to or checked against.
constexpr size_t kNameLimit = 63;    // composed names
constexpr size_t kTextLimit = 259;   // formatted texts and the longer composed names
constexpr size_t kGotoNameLimit = 99;

bool startsWith(const char* text, const char* prefix) {
  // A null text never matches, while any non-null text starts with an empty prefix.
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool equals(const char* text, const char* other) { return text && std::strcmp(text, other) == 0; }

// R is exactly `kind` or begins with `kind` + "_".
bool isKind(const char* resource, const char* kind) {
  if (!resource) return false;
  const size_t length = std::strlen(kind);
  // For example, kind "ho" matches "ho" and "ho_big" but not "hod".
  return std::strncmp(resource, kind, length) == 0 && (resource[length] == '\0' || resource[length] == '_');
}

std::string cut(std::string text, size_t limit) {
  // Cuts by bytes, so a longer name is cut off instead of rejected.
  if (text.size() > limit) text.resize(limit);
  return text;
}

// A name pasted into script source must stay one token: printable ASCII without braces or ';'.
bool isPlainName(const char* name) {
  if (!name || !*name) return false;
  for (const char* c = name; *c; c++) {
    const unsigned char u = static_cast<unsigned char>(*c);
    // Control characters, space and bytes of 127 or above are rejected as well.
    if (u <= 32 || u >= 127 || u == '{' || u == '}' || u == ';') return false;
  }
  return true;
}

HoScene* parentOf(HoScene* scene) { return scene->parentSceneValue.asScene(); }

const char* nameOf(HoScene* scene) { return scene && scene->fullName ? scene->fullName : ""; }

void setSceneVariable(HoScene* scene, const char* name, EValueKind kind, void* pointer) {
  if (!scene || !scene->scriptContext) return;
  // The variable is set only when the scene script already declares it; nothing is created.
  if (HoScriptVariable* variable = scene->scriptContext->getVariable(name)) variable->value->setPointer(kind, pointer);
}

void setProperty(ESceneElement* element, const char* name, const EValue& value) {
  // getProperty with true creates the property when it is missing.
  if (ENamedValue* property = element->getProperty(name, true)) property->value = value;
}

// Compiles one generated text into the front of the scene script. A text that would be cut is refused.
bool compileGenerated(ESceneElement* element, const std::string& text, const char* label) {
  HoScene* scene = element->scene;
  // A text over 259 bytes is logged and not compiled. The false result lets callers skip
  // publishing the task.
  if (text.size() > kTextLimit) {
    logError("ERROR: script task of element %s too long, not generated", element->name);
    return false;
  }
  if (scene->generatedTexts) scene->generatedTexts->push_back(text);
  // The text is kept in generatedTexts when that list exists, then compiled into the top-level
  // block.
  if (scene->scriptContext) scene->scriptContext->compileText(text.c_str(), scene->scriptContext->topLevelBlock, label, true);
  return true;
}

std::string taskText(const char* keyword, const char* element, const char* body) {
  // For example, ("task", "dialog_a", "task_dialog") gives "task dialog_a $dialog_a { include
  // task_dialog }".
  return std::string(keyword) + " " + element + " $" + element + " { include " + body + " }";
}

std::string initTaskText(const char* element, const char* variable, const char* sceneName, const char* body) {
  // Builds a task whose init block sets #@.<variable> to c'<sceneName> before including the body.
  return std::string("task ") + element + " $" + element + " { \n init { \n set #@." + variable + " c'" + sceneName +
         " \n } \n include " + body + " \n }";
}

HoScriptTask* taskOf(ESceneElement* element) {
  HoScriptContext* context = element->scene->scriptContext;
  // The task is looked up by the element's name, so it is found only after its text was compiled.
  return context ? context->getTask(element->name) : nullptr;
}

void linkTask(ESceneElement* element, HoScene* target) {
  if (HoScriptTask* task = taskOf(element)) task->linkedScene = target;
}

}  // namespace

void ESceneElement::generateScriptTasks() {
  // Elements without a scene or a name get no tasks.
  if (!scene || !name) return;
  const char* e = name;
  const char* r = resourceName;
  // Names are pasted into script source, so they must be one plain token of at most 63 bytes;
  // otherwise nothing is generated.
  if (!isPlainName(e) || std::strlen(e) > kNameLimit) {
    logError("ERROR: element name %s cannot name a script task, none generated", e);
    return;
  }
  const uint32_t flags = scene->kindFlags;
  const bool location = flags & kSceneLocation;
  const bool hiddenObjectScene = flags & kSceneHiddenObject;
  HoScene* parentScene = parentOf(scene);
  const std::string sceneName = nameOf(scene);
  if (!isPlainName(sceneName.c_str())) {
    logError("ERROR: scene name %s cannot name a script task, none generated", sceneName.c_str());
    return;
  }

  // 1. An "iz_" element of a location.
  if (location && startsWith(e, "iz_")) {
    // The key uses the parent scene's name when there is a parent, e.g. parent "hall" and element
    // "iz_lamp" give "hall_iz_lamp".
    const std::string key = cut(std::string(parentScene ? nameOf(parentScene) : sceneName.c_str()) + "_" + e, kNameLimit);
    localizationName = HoApplication::intern(key.c_str());
    compileGenerated(this, taskText("action", e, "task_iz"), "inline task_iz");
  }

  // 2. An inventory item lying in the scene; "_" and two digits mark one part of a multi-part item.
  if (equals(r, "inventory")) {
    std::string itemName = e;
    const size_t length = itemName.size();
    // "key_02" is numbered and looks up "key"; "key_2" is not numbered and looks up "key_2".
    const bool numbered = length > 3 && itemName[length - 3] == '_' && std::isdigit(static_cast<unsigned char>(itemName[length - 2])) &&
                          std::isdigit(static_cast<unsigned char>(itemName[length - 1]));
    if (numbered) itemName.resize(length - 3);
    if (EInventoryItem* item = scene->findInventoryItem(HoApplication::intern(cut(itemName, kNameLimit).c_str()))) {
      inventory.setInventoryItem(item);
      // Unless the counts come from a file, each lying element raises the item's total and maximum
      // by one, so three parts make 3.
      if (!(scene->content && scene->content->countsFromFile)) {
        if (numbered) item->complex = true;
        const float counted = static_cast<float>(roundToInt(item->totalCount.number) + 1);
        item->totalCount.setNumber(counted);
        item->maxCount.setNumber(counted);
      }
    } else if (const EContent* content = scene->content; content && content->inventoryList) {
      // The element picks up nothing: the list that should name its item is missing or lacks it.
      if (content->inventoryListExists)
        logWarning("Warning: the inventory list %s has no item %s: the element %s of scene %s picks up nothing",
                   content->inventoryList, itemName.c_str(), e, sceneName.c_str());
      else
        logWarning("Warning: the inventory list %s does not exist: the element %s of scene %s picks up nothing",
                   content->inventoryList, e, sceneName.c_str());
    }
    // The inventory task is compiled even when no item was found.
    compileGenerated(this, taskText("task", e, "task_inventory"), "inline task_inventory");
  }

  // 3. A portal to the scene named by the rest of the name.
  if (startsWith(e, "portal_") && ((location && (flags & kSceneGameplay)) || (flags & kSceneZoomZone))) {
    // e + 7 skips "portal_"; the rest is the target scene's name. A missing target is recorded in
    // missingSceneLinks and gets no task.
    HoScene* target = scene->findContentScene(e + 7);
    portalScene = target;
    if (!target) scene->missingSceneLinks.push_back({this, e + 7});
    if (target) {
      EValue value;
      value.setPointer(EValueKind::Scene, target);
      setProperty(this, "portal_scene", value);
      static const struct {
        const char* kind;
        int pointer;
      } kPointers[] = {{"up", 2}, {"down", 7}, {"left", 6}, {"right", 3}, {"pick", 4}, {"back", 7}};
      // The resource name picks this portal's pointer_index from the table; "back" also marks the
      // element as a back portal.
      for (const auto& entry : kPointers) {
        if (!equals(r, entry.kind)) continue;
        value.setNumber(static_cast<float>(entry.pointer));
        setProperty(this, "pointer_index", value);
      }
      if (equals(r, "back")) backPortal = 1;
      compileGenerated(this, taskText("action", e, "task_portal"), "inline task_portal");
      // The task is linked after it is compiled so that taskOf can find it.
      linkTask(this, target);
    }
  }

  // 4-7. The hidden-object, dialogue, interactive and other hidden-object scenes of a location.
  if (location) {
    const struct {
      const char* kind;
      const char* variable;
      const char* body;
      const char* label;
      const char* taskVariable;
    } kScenes[] = {{"ho", "ho_scene", "task_ho", "inline task_ho", "#ho_task"},
                   {"dia", "dia_scene", "task_dia", "inline task_dia", "#dia_task"},
                   {"iho", "iho_scene", "task_iho", "inline task_ho", nullptr},
                   {"kho", "kho_scene", "task_kho", "inline task_ho", nullptr}};
    // Each matching kind composes "<scene>_<element>", e.g. scene "lib" and element "desk" give
    // "lib_desk". The init task is compiled even when that scene is missing, and only the "ho"
    // kind sets hoScene.
    for (const auto& entry : kScenes) {
      if (!isKind(r, entry.kind)) continue;
      const std::string composed = cut(sceneName + "_" + e, kNameLimit);
      HoScene* target = scene->findContentScene(composed.c_str());
      if (std::strcmp(entry.kind, "ho") == 0) hoScene = target;
      compileGenerated(this, initTaskText(e, entry.variable, composed.c_str(), entry.body), entry.label);
      if (!target) {
        scene->missingSceneLinks.push_back({this, composed});
        continue;
      }
      HoScriptTask* task = taskOf(this);
      // Only ho and dia publish the task in the target scene's #ho_task or #dia_task.
      if (entry.taskVariable) setSceneVariable(target, entry.taskVariable, EValueKind::Task, task);
      if (task) task->linkedScene = target;
    }
  }

  // 8. A zoom zone of this scene, else of its parent.
  if (startsWith(e, "zz_")) {
    // The zone is looked for in this scene's names first, then under the parent scene's name. A
    // missing zone is recorded under this scene's composed name.
    HoScene* target = scene->findContentScene(cut(sceneName + "_" + e, kTextLimit).c_str());
    if (!target && parentScene) target = scene->findContentScene(cut(std::string(nameOf(parentScene)) + "_" + e, kTextLimit).c_str());
    zoomZoneScene = target;
    if (!target) scene->missingSceneLinks.push_back({this, cut(sceneName + "_" + e, kTextLimit)});
    // A zone that resolves to this scene itself is not linked.
    if (target && target != scene) {
      // Inside a hidden-object scene, the zone takes this scene as its parent, which parentOf then
      // returns for the zone.
      if (hiddenObjectScene) target->parentSceneValue.setPointer(EValueKind::Scene, scene);
      EValue value;
      value.setPointer(EValueKind::Scene, target);
      setProperty(this, "zz_scene", value);
      // The task variable and link are set only when the task text was compiled.
      if (compileGenerated(this, taskText("task", e, "task_zz"), "inline task_zz")) {
        HoScriptTask* task = taskOf(this);
        setSceneVariable(target, "#zz_task", EValueKind::Task, task);
        if (task) task->linkedScene = target;
      }
    }
  }

  // 9. A hidden-object zoom zone.
  if (isKind(r, "mho")) {
    // Like a zoom zone, but looked up only in this scene. The target also becomes hoScene, and the
    // task is published as both #zz_task and #ho_task.
    HoScene* target = scene->findContentScene(cut(sceneName + "_" + e, kTextLimit).c_str());
    zoomZoneScene = target;
    if (!target) scene->missingSceneLinks.push_back({this, cut(sceneName + "_" + e, kTextLimit)});
    if (target && target != scene) {
      EValue value;
      value.setPointer(EValueKind::Scene, target);
      setProperty(this, "zz_scene", value);
      hoScene = target;
      if (compileGenerated(this, initTaskText(e, "ho_scene", nameOf(target), "task_mho"), "inline task_mho")) {
        HoScriptTask* task = taskOf(this);
        setSceneVariable(target, "#zz_task", EValueKind::Task, task);
        setSceneVariable(target, "#ho_task", EValueKind::Task, task);
        if (task) task->linkedScene = target;
      }
    }
  }

  // 10. A dialogue.
  if (startsWith(e, "dialog_")) compileGenerated(this, taskText("task", e, "task_dialog"), "inline task_dialog");

  // 11. A mini-game of a location.
  if (location && startsWith(e, "mg_")) {
    // Mini-game scene names are cut at 99 bytes.
    const std::string wanted = cut(sceneName + "_" + e, kGotoNameLimit);
    if (!scene->findContentScene(wanted.c_str())) scene->missingSceneLinks.push_back({this, wanted});
    if (HoScene* target = scene->findContentScene(wanted.c_str())) {
      EValue value;
      value.setPointer(EValueKind::Scene, target);
      setProperty(this, "goto_scene", value);
      linkTask(this, target);
    }
  }

  // 12. The hidden-object records of a hidden-object scene.
  if (hiddenObjectScene) {
    // Each "ho_" element needs a localization entry. The key stops at '|', e.g. parent "lib" and
    // element "ho_cup|2" give "lib_ho_cup", and a missing entry is only a warning.
    const bool listed = startsWith(e, "ho_");
    if (listed) {
      std::string key = parentScene ? std::string(nameOf(parentScene)) + "_" + e : std::string(e);
      const size_t bar = key.find('|');
      if (bar != std::string::npos) key.resize(bar);
      HoApplication* application = HoApplication::instance();
      if (!application || !application->getLocalizedText(key.c_str(), 1))
        logWarning("Missing localization for %s (element %s of scene %s)", key.c_str(), e, sceneName.c_str());
    }
    // Every ho_, picked_ho_ and target_ element of a hidden-object scene gets a record from the
    // scene's pool.
    if (listed || startsWith(e, "picked_ho_") || startsWith(e, "target_")) {
      HoSceneElementHoInfo* record = scene->hoInfoPool.take<HoSceneElementHoInfo>();
      record->init(this);
      hoInfo = record;
    }
  }
}

// ---- taking, picking, returning ---------------------------------------------------------------------

namespace {

// The scene script's function of that name when the script defines it.
HoScriptFunction* definedFunction(HoScene* scene, const char* name) {
  if (!scene || !scene->scriptContext) return nullptr;
  const char* interned = HoStringTable::active()->lookup(name);
  HoScriptFunction* function = interned ? scene->scriptContext->functions.find(interned) : nullptr;
  // A function that is declared but whose isDefined is not a nonzero number counts as undefined.
  return function && function->isDefined.kind == EValueKind::Number && function->isDefined.number != 0 ? function : nullptr;
}

// In a hidden-object scene: "#ho_found_object" := the element, then the call when the script defines the
// function. True when it was called.
bool callHoFunction(ESceneElement* element, const char* name) {
  HoScene* scene = element->scene;
  if (!scene || !(scene->kindFlags & kSceneHiddenObject)) return false;
  // #ho_found_object is set even when the function is not defined.
  setSceneVariable(scene, "#ho_found_object", EValueKind::Element, element);
  HoScriptFunction* function = definedFunction(scene, name);
  if (!function) return false;
  function->call(true, nullptr);
  return true;
}

void acquireTakenImage(EContent* content) {
  if (content) content->acquireTakenElementImage();
}

void releaseTakenImage(EContent* content) {
  if (content) content->releaseTakenElementImage();
}

}  // namespace

namespace {

// Steps 2 to 4 of taking: hidden at once with a short fade, the element taken before it returned, the
// picture held on the pointer.
void takeOntoPointer(ESceneElement* element) {
  EContent* content = element->scene ? element->scene->content : nullptr;
  element->fade(false, 5, true, nullptr);
  if (!content) return;
  // A different element already taken is untaken first, so only one element is held at a time;
  // then the taken image is acquired.
  if (content->takenElement && content->takenElement != element) content->takenElement->untake();
  content->takenElement = element;
  acquireTakenImage(content);
}

}  // namespace

void ESceneElement::take() {
  takeOntoPointer(this);
}

void ESceneElement::takeOrPick() {
  // Only elements of an enabled hidden-object item react, and the pick value and miss clicks are
  // reset before anything else.
  if (!hoInfo || !hoInfo->item || !hoInfo->item->enabled) return;
  if (EContent* content = scene ? scene->content : nullptr) {
    content->hoPickValue.setNumber(0);
    content->resetMissClicks(false);
  }
  // An element without a target is picked at once. One with a target is taken onto the pointer and
  // ho_take is called.
  if (!hoInfo->target) {
    pick();
    return;
  }
  takeOntoPointer(this);
  callHoFunction(this, "ho_take");
}

void ESceneElement::pick() {
  HoSceneElementHoInfo* record = hoInfo;
  // An element already found returns here, so picking it twice has no effect.
  if (!record || !record->item || record->found) return;
  EContent* content = scene ? scene->content : nullptr;
  record->foundTriggered = true;
  if (record->target && record->target->visible) {
    // Dropped on its target: the script places it; it is not found by this.
    if (content) {
      content->hoPlacedOnTarget = 1;
      releaseTakenImage(content);
      content->takenElement = nullptr;
    }
    visible = 0;
    callHoFunction(this, "ho_placed");
    return;
  }
  record->found = true;
  // foundIndex is given once, from the item's counter, e.g. the third element found gets 3.
  if (record->foundIndex == 0) record->foundIndex = ++record->item->foundOrderCounter;
  ESceneElement* partner = record->picked;
  if (partner && partner != this) partner->fade(true, 20, true, nullptr);
  if (partner && partner->hoInfo) {
    // The partner plays the found animation in front of everything.
    HoSceneElementHoInfo* animation = partner->hoInfo;
    animation->disappearing = true;
    animation->disappearTimer = -70;
    animation->disappearProgress = 0;
    animation->disappearMin[0] = animation->disappearMin[1] = 0;
    animation->disappearMax[0] = screenWidth;
    animation->disappearMax[1] = screenHeight;
  }
  // The record keeps the partner's z, and the partner is forced to one less than the depth of the
  // scene's first element.
  if (partner) {
    record->partnerDepth = numberOf(partner->z);
    partner->forces.z = 1;
    const float front = scene && scene->elements.count > 0 ? scene->elements.data[0]->depth : 0.0f;
    partner->forced.z = front - 1;
  }
  // changed is set only when ho_found was defined and called.
  if (callHoFunction(this, "ho_found")) changed = 1;
}

void ESceneElement::untake() {
  EContent* content = scene ? scene->content : nullptr;
  // The taken image is released first in both branches.
  releaseTakenImage(content);
  // A non-item element calls the content's untake function when it is defined, clears the taken
  // element and fades back in.
  if (!hoInfo || !hoInfo->item) {
    if (content && content->untakeFunction &&
        content->untakeFunction->isDefined.kind == EValueKind::Number && content->untakeFunction->isDefined.number != 0)
      content->untakeFunction->call(true, nullptr);
    if (content) content->takenElement = nullptr;
    fade(true, 5, true, nullptr);
    return;
  }
  // An item element fades back in, clears the taken element, then calls ho_untake.
  fade(true, 5, true, nullptr);
  if (content) content->takenElement = nullptr;
  callHoFunction(this, "ho_untake");
}

void ESceneElement::fireOnEndMove() {
  HoScriptContext* context = scene ? scene->scriptContext : nullptr;
  if (!context || !context->topLevelBlock) return;
  EContent* content = scene->content;
  // Handler names are compared by pointer with this interned name, so only the same interned
  // string matches.
  const char* eventName = HoStringTable::active()->lookup("on_end_move");
  EArray<HoScriptCommand*, 0>& commands = context->topLevelBlock->commands;
  for (int i = 0; i < commands.count; i++) {
    HoScriptCommand* definition = commands.data[i];
    if (!definition || !definition->description || definition->description->kind != kCommandTask) continue;
    if (definition->parameterCount() < 3) continue;
    HoScriptTask* task = definition->parameters[0].asTask();
    HoScriptBlock* body = definition->parameters[2].asBlock();
    if (!task || !body) continue;
    const int instances = task->subTasks.count;
    // A task without sub-tasks counts as its own single instance; otherwise each sub-task is tried
    // in turn.
    for (int k = 0; k < (instances > 0 ? instances : 1); k++) {
      HoScriptTask* instance = instances > 0 ? task->subTasks.data[k] : task;
      if (!instance) continue;
      context->setCurrentTask(instance);
      if (instance->element != this) continue;
      for (int j = 0; j < body->commands.count; j++) {
        HoScriptCommand* handler = body->commands.data[j];
        if (!handler || !handler->description || handler->description->name != eventName || !handler->description->handler)
          continue;
        // eventElement and currentCommand are set only for the duration of each handler call.
        if (content) content->pointer.eventElement = this;
        context->currentCommand = handler;
        handler->description->handler(context, handler);
        context->currentCommand = nullptr;
        if (content) content->pointer.eventElement = nullptr;
      }
    }
  }
  // The current task is reset even when no instance belonged to this element.
  context->setCurrentTask(nullptr);
}
