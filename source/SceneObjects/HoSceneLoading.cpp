// HoScene: loading, linking, initialising and unloading a scene and its lazily loaded tree, its resources
// and the life events its script sees.
#include <cstdio>
#include <cstring>
#include <string>

#include "SceneObjects/EScriptEvent.h"
#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneCamera.h"
#include "core/EContent.h"
#include "core/ENamedIndex.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoConfiguration.h"
#include "core/HoConfigurationValue.h"
#include "core/HoStringTable.h"
#include "host/system/HostClock.h"
#include "platform/KSystem.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptContext.h"

namespace {

// Points a script variable of the scene at a cell of the scene.
void bindVariable(HoScriptContext* context, const char* name, EValue* cell) {
  // The script variable's value becomes the scene's own cell, so the script and the scene then
  // read and write the same EValue.
  if (HoScriptVariable* variable = context->getVariable(name, cell)) variable->value = cell;
}

// Runs a pass of the script runtime over every script of a scene tree, in pre-order, when it is linked.
void forEachScript(ETree<HoScene>& tree, void (HoScriptContext::*pass)()) {
  tree.forEach(pass, &HoScene::scriptContext);
}

}  // namespace

// The name is interned through the active string table first; a name the table does not know
// returns null without searching the scenes.
HoScene* HoScene::findContentScene(const char* sceneName) {
  if (!content || !sceneName) return nullptr;
  const char* interned = HoStringTable::active()->lookup(sceneName);
  return interned ? content->findScene(interned) : nullptr;
}

// Resources were acquired, and either the scene is not loading at runtime or it is the content's
// pointers scene.
bool HoScene::holdsElementResources() {
  return resourcesAcquired && (!isRuntimeLoading() || (content && content->pointersScene == this));
}

// runtimeLoadingOverride wins; otherwise the script variable "#runtime_loading" decides, and a
// scene without a script context is never runtime loading.
bool HoScene::isRuntimeLoading() {
  if (runtimeLoadingOverride) return true;
  if (!scriptContext) return false;
  const HoScriptVariable* variable = scriptContext->findVariable(HoStringTable::active()->lookup("#runtime_loading"));
  const EValue* value = variable ? variable->value : nullptr;
  return isNumberOne(value);
}

// ---- loading and linking ---------------------------------------------------------------------------

void HoScene::loadAndLink() {
  // The counts are taken before any backdrop file is read into the same lists, so the root offsets
  // below apply only to the scene's own elements and tracks.
  readSceneFile(folder, fileName);
  const int ownElements = elements.count;
  const int ownTracks = tracks.count;

  // A zoom zone without its own backdrop borrows the shared one of its background's size.
  bool backdropRead = false;
  if ((kindFlags & kSceneZoomZone) && !elements.find(HoStringTable::active()->lookup("BACKDROP"))) {
    if (ESceneElement* background = elements.find(HoStringTable::active()->lookup("BACKGROUND"))) {
      char backdropName[64];
      // The backdrop name comes from the background's rounded base size: 1024.4 by 768.6 gives
      // "zz_1024_769".
      std::snprintf(backdropName, sizeof backdropName, "zz_%d_%d", roundToInt(background->baseWidth),
                    roundToInt(background->baseHeight));
      if (HoScene* backdrop = findContentScene(backdropName)) {
        readSceneFile(backdrop->folder, backdrop->fileName);
        char path[260];
        const int length = std::snprintf(path, sizeof path, "%s/%s.script", backdrop->folder ? backdrop->folder : "",
                                         backdropName);
        // The script path is used only when it fits the buffer; the backdrop counts as read even
        // when its script is skipped.
        if (scriptContext && length > 0 && length < static_cast<int>(sizeof path))
          scriptContext->loadScriptFile(path, scriptContext->topLevelBlock, backdropName);
        backdropRead = true;
      }
    }
  }

  // Parents: an element named as its own parent gets none.
  ENamedIndex<ESceneElement> byName;
  for (int i = 0; i < elements.count; i++) {
    ESceneElement* element = elements.data[i];
    if (!element->parentName) continue;
    ESceneElement* parentElement = byName.find(elements, element->parentName);
    element->parent = parentElement == element ? nullptr : parentElement;
  }

  // Update list: parentless elements, then children of listed elements until nothing changes, then the
  // rest (parent cycles) in element-list order.
  updateList.freeStorage();
  // Example: with A parentless, C a child of A and B a child of C, the list becomes A, C, B. A
  // pair of elements that are each other's parent is never placed by the loop and is appended
  // last.
  for (int i = 0; i < elements.count; i++) elements.data[i]->placed = 0;
  auto place = [this](ESceneElement* element) {
    element->placed = 1;
    updateList.add(element);
  };
  for (int i = 0; i < elements.count; i++)
    if (!elements.data[i]->parent) place(elements.data[i]);
  for (bool added = true; added;) {
    added = false;
    for (int i = 0; i < elements.count; i++) {
      ESceneElement* element = elements.data[i];
      if (!element->placed && element->parent && element->parent->placed) {
        place(element);
        added = true;
      }
    }
  }
  for (int i = 0; i < elements.count; i++)
    if (!elements.data[i]->placed) place(elements.data[i]);
  changedTracksPending = 1;

  // The scene's own parentless elements and their tracks move with the borrowed backdrop's root.
  ESceneElement* root = backdropRead ? elements.find(HoStringTable::active()->lookup("BACKGROUND_ROOT")) : nullptr;
  if (root) {
    // Parentless elements get the root's x and y, while children keep positions relative to their
    // parent. Every own element gets the root's z: (10,10,0) under a root at (100,50,5) becomes
    // (110,60,5).
    const float rootX = root->x.number, rootY = root->y.number, rootZ = root->z.number;
    for (int i = 0; i < ownElements; i++) {
      ESceneElement* element = elements.data[i];
      if (!element->parent) {
        element->x.setNumber(element->x.number + rootX);
        element->y.setNumber(element->y.number + rootY);
      }
      element->z.setNumber(element->z.number + rootZ);
    }
    for (int i = 0; i < ownTracks; i++) {
      ESceneElementProperty* track = tracks.data[i];
      ESceneElement* element = track->element;
      float offset = 0;
      // Keyframes of a track on a shifted property get the same offset, so the animation runs from
      // the new base; tracks on other properties are left alone.
      if (track->target == &element->z)
        offset = rootZ;
      else if (!element->parent && track->target == &element->x)
        offset = rootX;
      else if (!element->parent && track->target == &element->y)
        offset = rootY;
      else
        continue;
      for (int k = 0; k < track->count; k++) track->values[k] += offset;
    }
  }
  linked = 1;
}

// Needs a linked scene. The initializing flag stays set while elements, groups and script bindings
// are set up, and through the first update and track refresh. The camera is created once and bound
// again on each call.
void HoScene::initialize() {
  initializing = 1;
  if (!camera) camera = new HoSceneCamera(this);
  camera->bind();
  mainGroupValue.setPointer(EValueKind::Group, &mainGroup);

  for (int i = 0; i < elements.count; i++) elements.data[i]->initialize();
  ENamedIndex<ESceneElement> byName;  // built at the first crop or mask group
  for (int i = 0; i < groups.count; i++) groups.data[i]->linkCropAndMask(&byName);

  initialized = 1;
  if (HoScriptContext* context = scriptContext) {
    bindVariable(context, "#zoom_scale", &zoomScale);
    bindVariable(context, "#zoom_alpha", &zoomAlpha);
    bindVariable(context, "#e_inventory_ho_w", &inventoryHoW);
    const struct {
      const char* name;
      EValue* cell;
      float value;
    } settings[] = {{"#no_inventory", &noInventory, 0}, {"#no_pointer", &noPointer, 0}, {"#no_hud", &noHud, 0},
                    {"#layer", &layer, 0},            {"#open_time", &openTime, 0.5f}, {"#close_time", &closeTime, 0.5f},
                    {"#non_blocking", &nonBlocking, 0}};
    // Each binding is followed by a default that overwrites the cell: 0.5 for the open and close
    // times and 0 for the others.
    for (const auto& setting : settings) {
      bindVariable(context, setting.name, setting.cell);
      setting.cell->setNumber(setting.value);
    }
    float fade = 1.0f;
    HoConfiguration* configuration = HoApplication::gameConfiguration();
    // "scenes.background_fade" from the game configuration replaces the default fade of 1 when it
    // is present.
    if (HoConfigurationValue* configured = configuration ? configuration->find("scenes.background_fade") : nullptr)
      fade = configured->number;
    bindVariable(context, "#background_fade", &backgroundFade);
    backgroundFade.setNumber(fade);
    bindVariable(context, "#background_music", &backgroundMusic);
    bindVariable(context, "#background_music_random_seek", &backgroundMusicRandomSeek);
  }

  // The update and track refresh run after the bindings, so they see the defaults above; script
  // tasks are generated only after that.
  update();
  refreshTracks();

  for (int i = 0; i < elements.count; i++) elements.data[i]->generateScriptTasks();

  initializing = 0;
  if (scriptContext) hoPunishment = scriptContext->getFunction("ho_punishment");
  initializedOnce = 1;
  // The main-menu record is created only for the scene named "main_menu", and only once.
  if (fullName && std::strcmp(fullName, "main_menu") == 0 && !mainMenuRecord) mainMenuRecord = new HoSceneMainMenu();
  if (ownerScene && (ownerScene->kindFlags & kSceneInteractiveHiddenObject) && content)
    content->bindIhoPieces(ownerScene, this);
}

// Particle instances are returned before the pool reset, since that reset destroys the elements
// that hold them. A new, empty script context takes the old one's place, so the scene still has
// one after unloading.
void HoScene::unload() {
  profileReferences.deleteAll();
  // Running particle instances go back to the content's free list with the element pool.
  for (int i = 0; i < elements.count; i++) {
    elements.data[i]->releaseParticleInstance();
    elements.data[i]->releaseFadingParticles();
  }
  // Elements own lists, records and closures; the pool's reset below destroys them.
  updateList.freeStorage();
  tracks.freeStorage();
  elements.freeStorage();
  missingSceneLinks.clear();
  groups.freeStorage();
  mainGroup.members.freeStorage();
  openTime.clear();
  closeTime.clear();
  backgroundMusic.clear();
  backgroundMusicRandomSeek.clear();
  hoPunishment = nullptr;
  resetPools();
  delete camera;
  camera = nullptr;
  delete scriptContext;
  scriptContext = new HoScriptContext(content, this);
}

void HoScene::markTree(ETree<HoScene>* node) {
  // Only lazy scenes that are not yet loaded are added. Setting loaded first stops a scene from
  // being added twice, and the owned scenes of a skipped scene are not walked.
  if (!lazy || loaded) return;
  loaded = 1;
  ETree<HoScene>* child = node->addChild(this);
  if (!content) return;
  for (int i = 0; i < content->scenes.count; i++) {
    HoScene* scene = content->scenes.data[i];
    if (scene && scene != this && scene->ownerScene == this) scene->markTree(child);
  }
}

// Does nothing until the content itself is loaded; an owned scene loads through its root, so the
// whole tree is always loaded together.
void HoScene::ensureLoaded() {
  if (content && !content->loaded) return;
  if (ownerScene) {
    getRootScene()->ensureLoaded();
    return;
  }
  ETree<HoScene> tree;
  markTree(&tree);
  if (tree.children.count == 0) return;
  HoScene* mainBefore = content ? content->mainScene : nullptr;
  HoScene* activeBefore = content ? content->activeScene : nullptr;

  // Each pass runs over the whole tree before the next begins: script files, scene files and
  // links, initialisation, compilation, init blocks, then saved state.
  forEachScript(tree, &HoScriptContext::loadScriptsThunk);
  tree.forEach(&HoScene::loadAndLink);
  tree.forEach(&HoScene::afterLink);
  tree.forEach(&HoScene::initialize);
  forEachScript(tree, &HoScriptContext::compileScripts);
  forEachScript(tree, &HoScriptContext::runInitBlocks);
  tree.forEach(&HoScene::restoreSavedState);

  if (content) {
    // The active scene goes back with the script value bound to it; the main scene sets its own.
    content->activeScene = activeBefore;
    if (HoScriptContext* script = scriptContext) {
      script->state()->activeScene = activeBefore;
      script->globalContext()->getVariable("##active_scene")->value->setPointer(EValueKind::Scene, activeBefore);
    }
    content->setMainScene(mainBefore);
  }
  forEachScript(tree, &HoScriptContext::rebindFunctionReferences);
}

void HoScene::restoreSavedState() {
  HoSaveDocument* document = content ? content->saveDocument : nullptr;
  if (!document || !content->xmlSaves) return;
  // The save writer thread holds the flag while it writes this scene's file.
  if (saving.load(std::memory_order_acquire)) {
    logMessage("Tryed loading while saving: %s", fullName ? fullName : "");
    while (saving.load(std::memory_order_acquire)) hostSleepMs(10);
  }
  // The scene's own document, read again from its file, is the node the scene's state loads from.
  const pugi::xml_node kept = document->current();
  pugi::xml_document* sceneDocument = document->sceneDocument(fullName);
  document->setCurrent(sceneDocument ? sceneDocument->child("Scene") : pugi::xml_node());
  if (document->current()) document->serializeScene(this);
  // The save document's current node is put back afterwards, so a save or load that was running
  // carries on where it was.
  document->setCurrent(kept);
}

void HoScene::unloadTree() {
  if (!loaded) return;
  HoScene* root = getRootScene();
  if (content) {
    for (int i = 0; i < content->scenes.count; i++) {
      HoScene* other = content->scenes.data[i];
      // Scripts in other scene trees drop their function references into this scene before it is
      // unloaded.
      if (other && other->getRootScene() != root && other->scriptContext)
        other->scriptContext->detachFunctionReferences(other->scriptContext->topLevelBlock, this);
    }
    for (int i = 0; i < content->scenes.count; i++) {
      HoScene* owned = content->scenes.data[i];
      if (owned && owned != this && owned->ownerScene == this) owned->unloadTree();
    }
  }
  // Closures listed with this scene are freed without running; each leaves its script's lists.
  while (pendingClosures.count > 0) {
    HoScriptClosure* closure = pendingClosures.removeAt(pendingClosures.count - 1);
    delete closure;
  }
  // Resources are released while the scene is still loaded; loaded is cleared before unload, and
  // linked after it.
  release();
  loaded = 0;
  unload();
  linked = 0;
}

// ---- resources --------------------------------------------------------------------------------------

namespace {

// The scenes of the content that this scene owns and that follow its resources: not locked on open, and
// a zoom zone or not a gameplay scene.
template <class F>
void forEachFollowingScene(HoScene* scene, F function) {
  EContent* content = scene->content;
  if (!content) return;
  for (int i = 0; i < content->scenes.count; i++) {
    HoScene* owned = content->scenes.data[i];
    // Owned scenes that lock on open are skipped, since those acquire and release their own
    // resources.
    if (!owned || owned == scene || owned->ownerScene != scene || owned->isLockedOnOpen()) continue;
    if ((owned->kindFlags & kSceneZoomZone) || !(owned->kindFlags & kSceneGameplay)) function(owned);
  }
}

}  // namespace

void HoScene::acquireResources() {
  if (lazy && !loaded) ensureLoaded();
  if (scriptContext) {
    const HoScriptVariable* fadeTo =
        scriptContext->findVariable(HoStringTable::active()->lookup("#e_fade_to_scene"));
    // A fade target must be a location other than this scene that has not acquired its resources
    // yet; it is acquired now and remembered, so releaseResources can let it go later.
    HoScene* target = fadeTo && fadeTo->value && fadeTo->value->kind == EValueKind::Scene ? fadeTo->value->asScene() : nullptr;
    if (target && target != this && (target->kindFlags & kSceneLocation) && !target->resourcesAcquired) {
      target->acquireResources();
      fadeToScene = target;
    }
  }
  resourcesAcquired = 1;
  // Set just before the test, since holdsElementResources requires it.
  if (holdsElementResources())
    for (int i = 0; i < elements.count; i++) elements.data[i]->acquireResources();
  if (scriptContext && scriptContext->topLevelBlock) scriptContext->topLevelBlock->preloadSounds(scriptContext);
  forEachFollowingScene(this, [](HoScene* owned) { owned->acquireResources(); });
}

void HoScene::releaseResources() {
  const bool runtime = isRuntimeLoading();
  // While loading at runtime, only elements that actually acquired resources release them, and
  // this runs even when the scene flag is clear.
  if (resourcesAcquired || runtime) {
    for (int i = 0; i < elements.count; i++) {
      ESceneElement* element = elements.data[i];
      if (!runtime || element->resourcesAcquired) element->releaseResources();
    }
    resourcesAcquired = 0;
    if (scriptContext) scriptContext->releaseSounds();
  }
  forEachFollowingScene(this, [](HoScene* owned) { owned->releaseResources(); });
  // The fade target is cleared before it is released, and it is kept when it is the content's
  // target scene.
  if (fadeToScene && fadeToScene->resourcesAcquired && !(content && content->targetScene == fadeToScene)) {
    HoScene* target = fadeToScene;
    fadeToScene = nullptr;
    target->releaseResources();
  }
}

void HoScene::acquire() {
  if (lazy && !loaded) ensureLoaded();
  // Resources on demand are acquired once, with resourcesHeld recording it; otherwise a scene
  // acquires on each call only when it locks on open.
  if (onDemandResources && !resourcesHeld) {
    acquireResources();
    resourcesHeld = 1;
  } else if (isLockedOnOpen()) {
    acquireResources();
  }
}

void HoScene::release() {
  if (onDemandResources) {
    if (resourcesHeld) {
      releaseResources();
      resourcesHeld = 0;
    }
  } else if (isLockedOnOpen() || isRuntimeLoading()) {
    releaseResources();
  }
}

// ---- life events ------------------------------------------------------------------------------------

namespace {

void clearHoverGlow(HoScene* scene) {
  for (int i = 0; i < scene->elements.count; i++) {
    ESceneElement* element = scene->elements.data[i];
    // Only renderable elements have their highlight cleared.
    if (element->renderable) element->highlight = 0;
  }
}

// Leaving or closing: the script's timed closures run now; the elements' pending completions are run
// (closed) or dropped (leave).
void endPendingWork(HoScene* scene, bool runCompletions) {
  // leavingFlag stays set while the timed closures and the elements' completions run, and is
  // cleared afterwards.
  scene->leavingFlag = 1;
  if (scene->scriptContext) scene->scriptContext->flushTimedClosures();
  for (int i = 0; i < scene->elements.count; i++) {
    if (runCompletions)
      scene->elements.data[i]->runPendingClosures();
    else
      scene->elements.data[i]->dropPendingClosures();
  }
  scene->leavingFlag = 0;
}

}  // namespace

void HoScene::enter() {
  // Resources are acquired before the "enter" signal, so the script's handler sees them; elements
  // partway through their time start again from 0.
  acquire();
  if (camera) camera->reset();
  raiseSignal("enter");
  for (int i = 0; i < elements.count; i++)
    if (elements.data[i]->currentTime > 0) elements.data[i]->currentTime = 0;
  clearHoverGlow(this);
  if (mainMenuRecord) mainMenuRecord->leaving = 0;
}

void HoScene::leaving() {
  raiseSignal("leaving");
  if (mainMenuRecord) mainMenuRecord->leaving = 1;
}

void HoScene::leave() {
  // Resources are released before the "leave" signal, pending completions are dropped without
  // running, and the held item is cleared.
  release();
  raiseSignal("leave");
  endPendingWork(this, false);
  if (content) content->setHeldItem(nullptr);
}

void HoScene::open() {
  acquire();
  raiseSignal("open");
  clearHoverGlow(this);
}

void HoScene::closed() {
  // closingScene is cleared first; pending completions then run, unlike leave, where they are
  // dropped.
  if (content) content->closingScene = nullptr;
  release();
  raiseSignal("closed");
  endPendingWork(this, true);
}
