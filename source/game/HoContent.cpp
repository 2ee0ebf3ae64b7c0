/*
 * Builds, classifies and tears down the scene registry of one content pack, and bridges lower
 * layers to its scenes, scripts, pointer input and save writer. The constructor reads flags
 * through HoContentConfig and fetches the unload helper. readScenesConfig first creates the global
 * "game" scene, then creates one scene per scenes.cfg line, nesting each under the nearest earlier
 * scene whose folder contains it. For a generated content it only records a tree and builds the
 * common trees and the trees of listed scene names. createScene turns a scene's path and name into
 * kind flags and mirrors them as script properties.
 */
#include "game/HoContent.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "SceneObjects/HoTextInput.h"
#include "SceneObjects/SceneTypeResolver.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoResourceManager.h"
#include "core/HoScriptVariable.h"
#include "core/HoSound.h"
#include "core/HoStringTable.h"
#include "core/HoTexture.h"
#include "game/HoContentConfig.h"
#include "game/HoInventoryItem.h"
#include "game/HoSceneHo.h"
#include "game/HoSceneIho.h"
#include "platform/KSystem.h"
#include "script/HoProfileVariables.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptObjectSaveManager.h"
#include "script/HoScriptSignal.h"

// The one program-wide state object; every HoContent reads and writes this same instance.
HoProgramWide HoContent::programWide;

// ---- content kind -------------------------------------------------------------------------------------

int EContentType::kindOf(const char* contentName) {
  if (!contentName) return 0;
  // The 32-character bound covers the whole word and its terminator, so only an exact name
  // matches: "mainx" differs from "main" at the fifth character and gives 0.
  if (std::strncmp(contentName, "main", 32) == 0) return 10;
  if (std::strncmp(contentName, "se", 32) == 0) return 20;
  if (std::strncmp(contentName, "ce", 32) == 0) return 30;
  return 0;
}

EContentType::EContentType(const char* contentName) : kind(kindOf(contentName)) {
  // snprintf cuts names of 32 characters or more to 31; with a null name the buffer stays zeroed
  // and the kind is 0.
  if (contentName) std::snprintf(name, sizeof name, "%s", contentName);
}

// ---- construction -------------------------------------------------------------------------------------

HoContent::HoContent(HoApplication* owner, const char* folderName, const char* contentName) : EContent(owner) {
  name = HoApplication::intern(contentName);
  folder = HoApplication::intern(folderName);
  // Without a name contentType stays null, and the destructor's delete of it does nothing.
  if (contentName) contentType = new EContentType(contentName);
  for (EArray<HoScene*, 0>* list : {&scenes, &loadedScenes}) list->setGrowBy(10);
  for (EArray<EMiniSceneInfo*, 0>* list : {&lowerMiniScenes, &upperMiniScenes}) list->setGrowBy(10);
  tickables.setGrowBy(10);
  overlays.setGrowBy(10);
  inventoryItems.setGrowBy(10);

  const HoContentConfig config(owner);
  // Only a positive setting turns a flag on: 0, negative or missing values all give 0.
  // numberOfNeighbors is taken as read, defaulting to 1.
  lazyLoad = config.integer("lazy_load", 0) > 0 ? 1 : 0;
  singleScene = config.integer("single_scene", 0) > 0 ? 1 : 0;
  numberOfNeighbors = config.integer("number_of_neighbors", 1);
  xmlSaves = config.integer("serialization.xml", 0) > 0 ? 1 : 0;
  if (owner && owner->resourceManager) {
    char path[260];
    // A null folder yields "data//unload_helper.cfg"; snprintf cuts paths longer than 259
    // characters.
    std::snprintf(path, sizeof path, "data/%s/unload_helper.cfg", folder ? folder : "");
    // No acquire is called here, unlike the scenes list in readScenesConfig; without an
    // application or resource manager the helper stays null.
    unloadHelper = owner->resourceManager->getConfiguration(path, false);
  }
  loaded = 0;
}

// Teardown order matters: whatever can reach scenes, items or scripts is stopped or released
// before the scene objects are deleted at the end.
HoContent::~HoContent() {
  // The application keeps the forced-full-screen function of the content in play; none of a content gone.
  if (application && forcedFullscreenFunction && application->forcedFullscreenFunction == forcedFullscreenFunction)
    application->forcedFullscreenFunction = nullptr;
  // Every queued script-object store is written before the content's objects go.
  HoScriptObjectSaveManager::drainQueue();
  // Every queued save file is written before the scenes the jobs name go.
  writer.stop();
  // The save document goes only after the writer has stopped, and is nulled so later steps never
  // see the freed pointer.
  delete saveDocument;
  saveDocument = nullptr;
  if (mainScene) {
    // A system main scene only pauses its videos here; releaseResidentScenes below may release its
    // resources.
    if (mainScene->kindFlags & kSceneSystem) mainScene->pauseVideos();
    else mainScene->releaseResources();
  }
  if (currentMusic) {
    // The music stops before its resource use is dropped, and the pointer is cleared.
    currentMusic->stop();
    if (application && application->resourceManager) application->resourceManager->release(currentMusic);
    currentMusic = nullptr;
  }
  particles.releaseTransientEffects();
  // Does nothing unless residentAcquired is set.
  releaseResidentScenes();
  // Closures of every scene go before any scene: a closure leaves holders in other scenes' scripts.
  for (int i = 0; i < scenes.count; i++)
    if (scenes.data[i]) scenes.data[i]->pendingClosures.deleteAll();
  delete contentType;
  contentType = nullptr;
  lowerMiniScenes.deleteAll();
  upperMiniScenes.deleteAll();
  // Items unload their pictures and frame scenes' resources: before the scenes go.
  inventory.forgetItems();
  // The held item is cleared before the item objects are deleted on the next line.
  setHeldItem(nullptr);
  for (int i = 0; i < inventoryItems.count; i++) delete inventoryItems.data[i];
  // The count is reset so the list keeps no freed pointers until its storage is freed below.
  inventoryItems.count = 0;
  // A scene's destruction walks the content's scenes for the ones it owns: a deleted one leaves the list.
  for (int i = scenes.count - 1; i >= 0; i--) {
    // Walking from the end deletes scenes in reverse creation order: sub-scenes are created after
    // their owners, so they go first.
    HoScene* scene = scenes.data[i];
    scenes.data[i] = nullptr;
    delete scene;
  }
  // Only storage is freed here; tickables and overlays are not deleted.
  scenes.freeStorage();
  loadedScenes.freeStorage();
  tickables.freeStorage();
  overlays.freeStorage();
  inventoryItems.freeStorage();
}

void HoContent::releaseResidentScenes() {
  // The flag is cleared first, so a second call does nothing.
  if (!residentAcquired) return;
  residentAcquired = 0;
  for (int i = 0; i < scenes.count; i++) {
    HoScene* scene = scenes.data[i];
    // Only system scenes that are not locked on open release their resources.
    if (scene && (scene->kindFlags & kSceneSystem) && !scene->isLockedOnOpen()) scene->releaseResources();
  }
}

// ---- scene registry -----------------------------------------------------------------------------------

namespace {

bool startsWith(const char* text, const char* prefix) {
  // False when either string is null; an empty prefix matches any text.
  return text && prefix && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The name is exactly the word, or begins with the word and '_'.
bool namedOrPrefixed(const char* text, const char* word) {
  const size_t length = std::strlen(word);
  // For the word "ho", "ho" and "ho_cave" match, but "hole" and "iho" do not. The text must not be
  // null.
  return std::strncmp(text, word, length) == 0 && (text[length] == 0 || text[length] == '_');
}

void setSceneProperty(HoScene* scene, const char* property, bool on) {
  // The property is set to 1 or 0 only when the lookup returns a value.
  if (ENamedValue* value = scene->properties.get(HoApplication::intern(property), true))
    value->value.setNumber(on ? 1.0f : 0.0f);
}

}  // namespace

const char* scenePathTail(const char* path) {
  // Skips the first two segments: "a/b/c/d" gives "c/d"; a path with fewer than two slashes is
  // returned whole, and null gives "".
  const char* first = path ? std::strchr(path, '/') : nullptr;
  const char* second = first ? std::strchr(first + 1, '/') : nullptr;
  return second ? second + 1 : (path ? path : "");
}

uint32_t sceneKindOfName(const char* localName) {
  // "zz_" and "mg_" need the underscore. The words below use namedOrPrefixed, so "ho_x" is
  // hidden-object, while "iho_x" fails "ho" and reaches its own check.
  if (startsWith(localName, "zz_")) return kSceneZoomZone;
  if (startsWith(localName, "mg_")) return kSceneMiniGame;
  if (namedOrPrefixed(localName, "ho")) return kSceneHiddenObject;
  if (namedOrPrefixed(localName, "iho")) return kSceneInteractiveHiddenObject;
  if (namedOrPrefixed(localName, "mho")) return kSceneZoomZone | kSceneHiddenObject;
  if (namedOrPrefixed(localName, "kho")) return kSceneKho;
  if (namedOrPrefixed(localName, "dia")) return kSceneDialogue;
  // A name matching no word gives 0, leaving the path's flags alone.
  return 0;
}

HoScene* HoContent::createScene(const char* path, HoScene* owner, const char* sceneName, bool forceResident) {
  // The resolver picks the scene's class; a null result means nothing is created or registered.
  HoScene* scene = SceneTypeResolver::instance()->resolve(HoApplication::intern(sceneName), this);
  if (!scene) return nullptr;
  scene->fileName = HoApplication::intern(sceneName);
  scene->localNameValue.setText(scene->fileName);
  if (owner) {
    char full[260];
    // A sub-scene's full name is the owner's full name, '_', then its own: owner "room" and name
    // "ho" give "room_ho". This full name is what findScene matches.
    std::snprintf(full, sizeof full, "%s_%s", owner->fullName ? owner->fullName : "", sceneName);
    scene->fullName = HoApplication::intern(full);
    scene->ownerScene = owner;
    scene->parentSceneValue.setPointer(EValueKind::Scene, owner);
  } else {
    scene->fullName = scene->fileName;
  }
  scene->nameValue.setText(scene->fullName);
  scene->folder = HoApplication::intern(path);

  const HoContentConfig config(application);
  const char* tail = scenePathTail(path);
  uint32_t flags = 0;
  bool resident = false;
  // A tail starting with the common prefix makes the scene resident. With custom system scenes on
  // and a non-empty system list, it stays resident only if its full path is listed exactly.
  if (startsWith(tail, config.text("scenes.paths.common", "common/"))) {
    resident = true;
    HoConfiguration* system = application ? application->systemScenesConfiguration : nullptr;
    if (config.integer("scenes.custom_system_scenes", 0) == 1 && system && system->values.count > 0) {
      resident = false;
      for (int i = 0; i < system->values.count && !resident; i++)
        resident = std::strcmp(system->values.data[i]->getText(), path) == 0;
    }
  }
  // forceResident overrides the checks above, as it does for the global "game" scene.
  if (forceResident) resident = true;
  // With custom system scenes on, every non-resident scene is marked not to acquire resources on
  // entry.
  if (config.integer("scenes.custom_system_scenes", 0) == 1 && !resident) scene->noAcquireOnEntry = 1;
  if (resident) flags |= kSceneSystem;
  if (startsWith(tail, config.text("scenes.paths.gameplay", "data/scenes/"))) flags |= kSceneGameplay;
  // Cut scenes count as gameplay too.
  if (startsWith(tail, config.text("scenes.paths.cutscenes", "data/cutscenes/")))
    flags |= kSceneCutScene | kSceneGameplay;
  // Inventory scenes are zoom zones, so they never become locations; the plus flag also keeps them
  // from being lazy.
  if (startsWith(tail, config.text("scenes.paths.inventory", "data/inventory/"))) flags |= kSceneZoomZone | kScenePlus;
  // Name kinds apply only to gameplay sub-scenes. The owner's property of the file name, when
  // present, is pointed at the new scene.
  if (owner && (flags & kSceneGameplay)) {
    const uint32_t byName = sceneKindOfName(scene->fileName);
    if (byName) {
      // The interactive kind is the scene class's own flag.
      flags |= byName & ~kSceneInteractiveHiddenObject;
      if (ENamedValue* link = owner->properties.get(scene->fileName, true))
        link->value.setPointer(EValueKind::Scene, scene);
    }
  }
  // A top-level scene that is not a zoom zone is a location.
  if (!owner && !(flags & kSceneZoomZone)) flags |= kSceneLocation;
  // The flags are ORed onto the ones the scene class set.
  scene->kindFlags |= flags;

  // The properties mirror the combined flags, including the interactive flag the class sets
  // itself.
  const uint32_t kinds = scene->kindFlags;
  setSceneProperty(scene, "is_system", kinds & kSceneSystem);
  setSceneProperty(scene, "is_gameplay", kinds & kSceneGameplay);
  setSceneProperty(scene, "is_zoom_zone", kinds & kSceneZoomZone);
  setSceneProperty(scene, "is_mini_game", kinds & kSceneMiniGame);
  setSceneProperty(scene, "is_ho", kinds & kSceneHiddenObject);
  setSceneProperty(scene, "is_iho", kinds & kSceneInteractiveHiddenObject);
  setSceneProperty(scene, "is_kho", kinds & kSceneKho);
  setSceneProperty(scene, "is_dia", kinds & kSceneDialogue);
  setSceneProperty(scene, "is_plus", kinds & kScenePlus);
  setSceneProperty(scene, "is_cutscene", kinds & kSceneCutScene);

  if (kinds & (kSceneSystem | kScenePlus)) scene->lazy = 0;
  // This runs on every creation, so "inventory_plus" is made non-lazy again once it is registered.
  if (HoScene* plus = findScene(HoApplication::intern("inventory_plus"))) plus->lazy = 0;
  // The registry owns every created scene; the destructor deletes them.
  scenes.add(scene);
  return scene;
}

// One scenes.cfg line of a generated content.
struct SceneFound {
  const char* name;
  const char* folder;
  // The nearest earlier record whose folder contains this one's, or null for a top-level record.
  SceneFound* parent;
  // Set once createSceneTree has made this scene, so each tree is built at most once.
  uint8_t created;
  // Only the storage of this list is freed; the records are deleted through the flat list.
  EArray<SceneFound*, 0> children;
};

namespace {

// The first record up the chain from `from` whose folder is a proper folder prefix of `folder`.
template <class T, class FolderOf, class ParentOf>
T* findOwner(T* from, const char* folder, FolderOf folderOf, ParentOf parentOf) {
  // Walks up from the latest record through its parents. For folder "data/a/b", candidate "data/a"
  // matches but "data/ab" does not.
  for (T* candidate = from; candidate; candidate = parentOf(candidate)) {
    const char* candidateFolder = folderOf(candidate);
    const size_t length = candidateFolder ? std::strlen(candidateFolder) : 0;
    // A null or empty candidate folder never matches; an equal folder is not a proper prefix.
    if (length && std::strncmp(folder, candidateFolder, length) == 0 && folder[length] == '/') return candidate;
  }
  return nullptr;
}

}  // namespace

void HoContent::createSceneTree(SceneFound* found, HoScene* owner) {
  // The parent is created first, so each child gets its owner and prefixed full name.
  HoScene* scene = createScene(found->folder, owner, found->name, false);
  found->created = 1;
  for (int i = 0; i < found->children.count; i++) createSceneTree(found->children.data[i], scene);
}

void HoContent::readScenesConfig() {
  const EGeneratedContentInfo* generated = application ? application->generatedContents.find(name) : nullptr;
  // The forced-resident "game" scene is created first. Its script context becomes the global
  // context that globalValue, callGlobalFunction and saveVersion read.
  systemScenes.gameScene = createScene("data", nullptr, "game", true);
  if (systemScenes.gameScene) scriptState.globalContext = systemScenes.gameScene->scriptContext;
  // Without a resource manager only the game scene exists.
  if (!application || !application->resourceManager) return;
  char path[260];
  std::snprintf(path, sizeof path, "data/%s/scenes.cfg", folder ? folder : "");
  HoResourceManager* manager = application->resourceManager;
  HoConfiguration* list = manager->getConfiguration(path, false);
  manager->acquire(list);
  EArray<SceneFound*, 0> found;
  found.setGrowBy(10);
  std::string missing;
  HoScene* previous = nullptr;
  SceneFound* previousFound = nullptr;
  for (int i = 0; i < list->values.count; i++) {
    char line[260];
    // The line is copied so it can be split at its last '/': "data/scenes/room/ho" gives folder
    // "data/scenes/room" and name "ho". Lines without '/' are skipped.
    std::snprintf(line, sizeof line, "%s", list->values.data[i]->getText());
    char* slash = std::strrchr(line, '/');
    if (!slash) continue;
    *slash = 0;
    const char* sceneName = slash + 1;
    if (!generated) {
      HoScene* owner = findOwner(
          previous, line, [](HoScene* s) { return s->folder; }, [](HoScene* s) { return s->ownerScene; });
      // previous moves only when a scene is created, so a failed line never becomes an owner.
      if (HoScene* scene = createScene(line, owner, sceneName, false)) previous = scene;
      // Only whether the file is there: the scene reads and checks it when it loads.
      if (!sceneFileExists(line, sceneName)) {
        const std::string label = std::string(line) + "/" + sceneName;
        logError("ERROR: no scene file %s.scene (listed in %s)", label.c_str(), path);
        // The summary stops growing at 200 characters; each missing file is still logged in full.
        if (missing.size() < 200) missing += (missing.empty() ? "" : ", ") + label + ".scene";
      }
    } else {
      // Records are only collected here; no scene exists until the selection below.
      SceneFound* record = new SceneFound{HoApplication::intern(sceneName), HoApplication::intern(line), nullptr, 0, {}};
      record->parent = findOwner(
          previousFound, line, [](SceneFound* s) { return s->folder; }, [](SceneFound* s) { return s->parent; });
      // A top-level record joins no children list.
      if (record->parent) record->parent->children.add(record);
      found.add(record);
      previousFound = record;
    }
  }
  manager->release(list);
  // The first content of a start cannot play without its scene files.
  if (!missing.empty() && !application->currentContent) {
    char reason[512];
    std::snprintf(reason, sizeof reason, "%s names missing scene files: %s", path, missing.c_str());
    reportStartFailure(reason);
  }
  // A non-generated content is complete: the loop created all its scenes.
  if (!generated) return;

  // Climbs to the top-most record and builds its whole tree, unless that tree was already built.
  auto createTop = [this](SceneFound* record) {
    while (record->parent) record = record->parent;
    if (!record->created) createSceneTree(record, nullptr);
  };
  if (const EContentInfo* common = application->contents.find(HoApplication::intern("common"))) {
    char prefix[260];
    std::snprintf(prefix, sizeof prefix, "data/%s", common->path ? common->path : "");
    for (int i = 0; i < found.count; i++)
      if (startsWith(found.data[i]->folder, prefix)) createTop(found.data[i]);
  }
  // Each listed scene: the tree of the first scene of that name, from its top-most owner.
  for (int n = 0; n < generated->sceneNames.count; n++)
    for (int i = 0; i < found.count; i++)
      if (found.data[i]->name == generated->sceneNames.data[n]) {
        // Only the first record of that name is used; names are compared as interned pointers.
        createTop(found.data[i]);
        break;
      }
  // Each record's children storage is freed, then the records go through the flat list.
  for (int i = 0; i < found.count; i++) found.data[i]->children.freeStorage();
  found.deleteAll();
}

void HoContent::loadScenes() {
  // All scenes exist before the role scenes are looked up.
  readScenesConfig();
  // Each role is null when no scene has that full name.
  auto special = [this](const char* sceneName) { return findScene(HoApplication::intern(sceneName)); };
  systemScenes.imagesScene = special("images");
  hudScene = special("hud");
  systemScenes.overHudScene = special("over_hud");
  systemScenes.systemMessagesScene = special("system_messages");
  systemScenes.journalScene = special("journal");
  systemScenes.particlesScene = special("particles");
  systemScenes.inventoryScene = special("inventory_scene");
  pointersScene = special("pointers");
  if (systemScenes.particlesScene) {
    // The particles scene becomes resident and non-lazy, whatever its path.
    systemScenes.particlesScene->kindFlags |= kSceneSystem;
    systemScenes.particlesScene->lazy = 0;
  }
}

HoScene* HoContent::findScene(const char* sceneName) {
  // Pointers are compared, so the name must be interned. A sub-scene is found by its full name,
  // such as "room_ho".
  if (!sceneName) return nullptr;
  for (int i = 0; i < scenes.count; i++)
    if (scenes.data[i] && scenes.data[i]->fullName == sceneName) return scenes.data[i];
  return nullptr;
}

void HoContent::setMainScene(HoScene* scene) {
  mainScene = scene;
  // The root is the scene's direct owner, else the scene itself; only one level is climbed.
  HoScene* root = scene && scene->ownerScene ? scene->ownerScene : scene;
  scriptState.mainScene = scene;
  scriptState.rootScene = root;
  // Each cell is looked up on first use and cached. A missing cell stays null and is looked up
  // again on the next call.
  if (!globals.mainSceneValue) globals.mainSceneValue = globalValue("##main_scene");
  if (!globals.rootSceneValue) globals.rootSceneValue = globalValue("##root_scene");
  if (globals.mainSceneValue) globals.mainSceneValue->setPointer(EValueKind::Scene, scene);
  if (globals.rootSceneValue) globals.rootSceneValue->setPointer(EValueKind::Scene, root);
}

EValue* HoContent::globalValue(const char* valueName) {
  HoScriptContext* global = scriptState.globalContext;
  HoScriptVariable* variable = global ? global->getVariable(HoApplication::intern(valueName)) : nullptr;
  // Null when there is no global context, or the variable or its value is missing.
  return variable ? variable->value : nullptr;
}

HoInventoryItem* HoContent::findInventoryItem(const char* itemName) {
  if (!itemName) return nullptr;
  // Also compares pointers, so itemName must be interned.
  for (int i = 0; i < inventoryItems.count; i++)
    if (inventoryItems.data[i] && inventoryItems.data[i]->getName() == itemName) return HoInventoryItem::of(inventoryItems.data[i]);
  return nullptr;
}

EArray<HoScene*, 0>* HoContent::getLoadedScenes() {
  // The list is rebuilt on each call into the same member, so an earlier returned list changes
  // too.
  loadedScenes.count = 0;
  for (int i = 0; i < scenes.count; i++)
    if (scenes.data[i] && scenes.data[i]->linked) loadedScenes.add(scenes.data[i]);
  return &loadedScenes;
}

HoProfileVariables* HoContent::getProfileVariables(int index) {
  return profiles.slot(index);
}

bool HoContent::isHudShown() {
  if (!mainScene) return false;
  const EValue& noHud = mainScene->noHud;
  // Anything other than a number shows the HUD; only a non-zero number hides it.
  return noHud.kind != EValueKind::Number || noHud.number == 0;
}

HoScene* HoContent::getActiveScene() { return activeScene ? activeScene : mainScene; }

void HoContent::raiseInActiveScene(const char* signalName) {
  HoScene* scene = getActiveScene();
  HoScriptContext* script = scene ? scene->getScriptContext() : nullptr;
  if (!script) return;
  // Only marks the signal raised. Nothing happens if the scene, its script or the signal is
  // missing.
  if (HoScriptSignal* signal = script->getSignal(HoApplication::intern(signalName))) signal->raised = 1;
}

void HoContent::callGlobalFunction(const char* functionName) {
  HoScriptContext* script = scriptState.globalContext;
  if (script) script->getFunction(HoApplication::intern(functionName))->call(true, nullptr);
}

void HoContent::queueZipData(ZipData* job) {
  if (!job) return;
  // The writer starts on the first queued job, under the content's name.
  if (!writer.isStarted()) writer.start(name);
  writer.queue(job);
}

void HoContent::callScriptFunction(HoScriptFunction* function) {
  if (function) function->call(true, nullptr);
}

void HoContent::showLoadingPercentage(float percentage) {
  HoScene* scene = getActiveScene();
  HoScriptContext* script = scene ? scene->getScriptContext() : nullptr;
  HoScriptVariable* variable = script ? script->getVariable(HoApplication::intern("#e_content_loading_percentage")) : nullptr;
  // Nothing is set when the active scene's script lacks "#e_content_loading_percentage".
  if (variable && variable->value) variable->value->setNumber(percentage);
}

bool HoContent::sendToFocusedTextInput(KWindowEvent* event) {
  HoScene* scene = getActiveScene();
  ESceneElement* element = scene ? scene->findFocusedTextInput() : nullptr;
  // False when no element has focus or it has no text input, so the caller can route the event
  // elsewhere.
  if (!element || !element->textInput) return false;
  element->textInput->onEvent(event);
  return true;
}

void HoContent::resetMissClicks(bool withPenalty) {
  pointerInput.resetMissClicks(withPenalty);
}

int HoContent::saveVersion() {
  HoScriptContext* script = scriptState.globalContext;
  // Without a global script the version is 1. A missing or non-number "#SAVE_VERSION" gives 0, and
  // a number is truncated: 2.9 gives 2.
  if (!script) return 1;
  HoScriptVariable* version = script->getVariable("#SAVE_VERSION");
  const EValue* value = version ? version->value : nullptr;
  return value && value->kind == EValueKind::Number ? static_cast<int>(value->number) : 0;
}

bool HoContent::isUnfinishedHiddenObjectScene(HoScene* scene) {
  // False for a null scene and for scenes without a hidden-object list.
  return scene && scene->hasHiddenObjectList() && !scene->isHiddenObjectFinished();
}

void HoContent::bindIhoPieces(HoScene* ihoScene, HoScene* scene) {
  // Does nothing unless HoSceneIho::of gives an interactive scene.
  if (HoSceneIho* interactive = HoSceneIho::of(ihoScene)) interactive->bindIhoPieces(scene);
}

ESceneElement* HoContent::heldPictureElement(ESceneElement* held) {
  HoSceneElementHoInfo* record = held ? held->hoInfo : nullptr;
  const bool hiddenObject = held && held->scene && (held->scene->kindFlags & kSceneHiddenObject);
  // In a hidden-object scene, a record with a picked partner shows that partner. In any other
  // case, including a null record, the held element itself is returned.
  return hiddenObject && record && record->picked ? record->picked : held;
}

void HoContent::acquireTakenElementImage() {
  ESceneElement* shown = heldPictureElement(takenElement);
  HoRenderable* picture = shown ? shown->renderable : nullptr;
  // Returns when there is nothing to show or a texture is already held, so at most one use is
  // taken at a time.
  if (!picture || !application || !application->resourceManager || takenTexture) return;
  takenTexture = picture->getTexture();
  if (takenTexture) application->resourceManager->acquire(takenTexture);
}

void HoContent::releaseTakenElementImage() {
  // The pointer is cleared even without a resource manager.
  if (!takenTexture) return;
  if (application && application->resourceManager) application->resourceManager->release(takenTexture);
  takenTexture = nullptr;
}

void HoContent::collectPreloadFiles(EArray<const char*, 0>* list) {
  for (int i = 0; i < scenes.count; i++)
    if (scenes.data[i]) scenes.data[i]->collectPreloadFiles(list);
  // The task list is added only with XML saves, only when the file exists, and only once: its
  // interned path is compared by pointer with the entries already listed.
  if (!xmlSaves) return;
  char path[260];
  std::snprintf(path, sizeof path, "data/%s/tasks_data.xml", folder ? folder : "");
  // full receives makeDataPath's result for the existence check; the list gets the short interned
  // path.
  char full[1024];
  if (!pathExists(makeDataPath(path, full))) return;
  const char* interned = HoApplication::intern(path);
  for (int i = 0; i < list->count; i++)
    if (list->data[i] == interned) return;
  list->add(interned);
}
