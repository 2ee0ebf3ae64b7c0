#include "SceneObjects/HoScene.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "SceneObjects/HoSceneCamera.h"
#include "SceneObjects/HoTextInput.h"
#include "core/EContent.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"
#include "core/HoBuiltinNames.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "script/HoScriptContext.h"

namespace N = HoBuiltinNames;

namespace {

// Stable sort of the element list by a key, ascending; `beforeFirstMove` runs once, before the list
// changes. True when the sort moved an element. An insertion sort, which costs one read per element on a
// list in order or nearly so (a tick's depth sort); past a budget of shifts (a list far out of order: a
// scene's first sort, many depths changed at once) the rest is left to a merge sort, which gives the same
// order. Not with a key that is not a number: no order holds then, and the insertion sort's answer (each
// such element stays where it is and no other passes it) is kept.
template <class Key, class Hook>
bool insertionSort(EArray<ESceneElement*, 0>& list, Key key, Hook beforeFirstMove) {
  bool moved = false;
  int64_t budget = 8 * static_cast<int64_t>(list.count) + 64;
  for (int i = 1; i < list.count; i++) {
    if (budget < 0) {
      auto notNumber = [&](ESceneElement* e) { return std::isnan(key(e)); };
      if (std::none_of(list.data, list.data + list.count, notNumber)) {
        std::stable_sort(list.data, list.data + list.count,
                         [&](ESceneElement* a, ESceneElement* b) { return key(a) < key(b); });
        return true;
      }
      budget = INT64_MAX;
    }
    // The list is in an order of its own, not the elements' order in memory: ask for the keys ahead.
    if (i + 16 < list.count) prefetchBytes(list.data[i + 16], 1);
    ESceneElement* moving = list.data[i];
    const float movingKey = key(moving);
    int j = i - 1;
    if (j < 0 || !(key(list.data[j]) > movingKey)) continue;
    if (!moved) beforeFirstMove();
    moved = true;
    while (j >= 0 && key(list.data[j]) > movingKey) {
      list.data[j + 1] = list.data[j];
      j--;
      budget--;
    }
    list.data[j + 1] = moving;
  }
  return moved;
}

}  // namespace

HoScene::HoScene(EContent* owner) : content(owner) {
  elements.setGrowBy(50);
  groups.setGrowBy(10);
  mainGroup.init(this, HoApplication::intern("*"));
  mainGroupValue.setPointer(EValueKind::Group, &mainGroup);
  scriptContext = new HoScriptContext(owner, this);
  lazy = owner ? static_cast<uint8_t>(owner->lazyLoad > 0) : 0;
  tracksDirty = 1;
  zIndex.setNumber(0);
}

HoScene::~HoScene() {
  referenceLinks.deleteAll();
  pendingClosures.freeStorage();
  HoScene::release();
  delete scriptContext;
  scriptContext = nullptr;
  profileReferences.deleteAll();
  delete camera;
  camera = nullptr;
  delete mainMenuRecord;
  mainMenuRecord = nullptr;
  resetPools();
  mainGroup.members.freeStorage();
}

void HoScene::resetPools() {
  valueBlockPool.reset();
  groupPool.reset();
  hotspotPool.reset();
  hoInfoPool.reset();
  trackPool.reset();
  drawableImagePool.reset();
  customImagePool.reset();
  animatedImagePool.reset();
  sceneImagePool.reset();
  elementPool.reset();
  vectorPool.reset();
  keyValuePool.reset();
  keyTimePool.reset();
}

float HoScene::getDepth() { return 0; }

void HoScene::draw(float alpha) { drawElements(alpha, nullptr, true); }

EValue* HoScene::getPropertyAddress(const char* name) {
  if (!name) return nullptr;
  if (name == N::name) return &nameValue;
  if (name == N::local_name) return &localNameValue;
  if (name == N::parent_scene) return &parentSceneValue;
  if (name == N::main_group) return &mainGroupValue;
  if (name == N::scale || name == N::x || name == N::y) {
    // Copies of the camera's zoom and centre; writes to them are not read back.
    const bool hasCamera = camera;
    scaleValue.setNumber(hasCamera ? camera->getZoom() : 1.0f);
    xValue.setNumber(hasCamera ? camera->getCentreX() : screenWidth / 2);
    yValue.setNumber(hasCamera ? camera->getCentreY() : screenHeight / 2);
    return name == N::scale ? &scaleValue : name == N::x ? &xValue : &yValue;
  }
  if (name == N::z_index) return &zIndex;
  return nullptr;
}

EValue* HoScene::getPropertyAddress(const char* member, bool create) {
  if (EValue* cell = getPropertyAddress(member)) return cell;
  ENamedValue* named = properties.get(member, create);
  return named ? &named->value : nullptr;
}

bool HoScene::isLockedOnOpen() {
  HoScriptVariable* variable = scriptContext ? scriptContext->getVariable("#lock_on_open") : nullptr;
  const EValue* value = variable ? variable->value : nullptr;
  return isNumberOne(value);
}

void HoScene::afterLink() {}
void HoScene::setUp() {}
void HoScene::refresh() {}
void HoScene::spareHook(EValue*) {}

void HoScene::refreshTracks() { applyAnimationTracks(false); }

void HoScene::sortByDepth() {
  // A new order of the same elements: the timeline order still holds when it was made from the list.
  bool inStep = false;
  if (insertionSort(elements, [](ESceneElement* e) { return e->depth; }, [&] { inStep = timelineOrderCurrent(); }) &&
      inStep)
    std::memcpy(timelineSource.data(), elements.data, timelineSource.size() * sizeof(ESceneElement*));
}

void HoScene::sortByArea() {
  insertionSort(elements, [](ESceneElement* e) { return e->baseWidth * e->baseHeight; }, [] {});
}

bool HoScene::findHintElements(EArray<ESceneElement*, 0>*) { return false; }

void HoScene::raiseSignal(const char* signalName) {
  if (!scriptContext) return;
  if (HoScriptSignal* signal = scriptContext->getSignal(signalName)) signal->raised = 1;
}

void HoScene::entered() { raiseSignal("entered"); }

void HoScene::opened() { raiseSignal("opened"); }
void HoScene::close() { raiseSignal("close"); }

EInventoryItem* HoScene::findInventoryItem(const char* name) {
  if (ownerScene) return ownerScene->findInventoryItem(name);
  return content ? content->findInventoryItem(name) : nullptr;
}

void HoScene::collectPreloadFiles(EArray<const char*, 0>* list) {
  for (int i = 0; i < elements.count; i++) elements.data[i]->collectPreloadFiles(list);
}

ESceneElement* HoScene::findElement(const char* name) {
  if (lazy && !loaded) ensureLoaded();
  const char* interned = name ? HoStringTable::active()->lookup(name) : nullptr;
  if (!interned) return nullptr;
  return restoreIndex ? restoreIndex->find(elements, interned) : elements.find(interned);
}

ESceneGroup* HoScene::findGroup(const char* name) {
  if (lazy && !loaded) ensureLoaded();
  const char* interned = name ? HoStringTable::active()->lookup(name) : nullptr;
  return interned ? groups.find(interned) : nullptr;
}

HoTexture* HoScene::getElementTexture(const char* name) {
  ESceneElement* element = findElement(name);
  return element && element->renderable ? element->renderable->getTexture() : nullptr;
}

ESceneElement* HoScene::createElement(ESceneElement* source, const char* name) {
  // From the scene's pool, so that it goes with the scene's other elements.
  ESceneElement* element = elementPool.allocate();
  element->copyFrom(source);
  element->name = HoApplication::intern(name);
  element->nameValue.setText(element->name);
  element->resourceName = nullptr;
  element->noSerialize.setNumber(0);
  element->changed = 0;
  // The copy belongs to this scene, whatever scene the source is in.
  element->scene = this;
  element->sceneValue.setPointer(EValueKind::Scene, this);
  // Crop bounds of its own: a shared pair would crop the source along with the copy.
  for (EValue* ESceneElement::*cells : {&ESceneElement::cropX, &ESceneElement::cropY}) {
    const EValue* shared = element->*cells;
    if (!shared) continue;
    EValue* own = valueBlockPool.allocate(2);
    own[0] = shared[0];
    own[1] = shared[1];
    element->*cells = own;
  }
  if (source->particleInstance) element->takeParticleInstance();
  // Its own uses of the pictures and sounds it shares, so that each release is matched.
  element->resourcesAcquired = 0;
  if (holdsElementResources()) {
    element->acquireResources();
    element->resourcesAcquired = 1;
  }
  elements.add(element);
  updateList.add(element);
  return element;
}

namespace {

void moveToEnd(EArray<ESceneElement*, 0>& list, ESceneElement* element, int depth) {
  list.removeValue(element);
  list.add(element);
  if (depth >= list.count) return;  // a parent cycle: every element has been moved once
  EArray<ESceneElement*, 0> children;
  for (int i = 0; i < list.count - 1; i++)
    if (list.data[i]->parent == element && list.data[i] != element) children.add(list.data[i]);
  for (int i = 0; i < children.count; i++) moveToEnd(list, children.data[i], depth + 1);
}

}  // namespace

void HoScene::moveSubtreeToEnd(ESceneElement* element) {
  if (element) moveToEnd(updateList, element, 0);
}

bool HoScene::showsInventory() {
  if (!initialized || !scriptContext) return false;
  HoScriptVariable* variable = scriptContext->getVariable("#no_inventory");
  const EValue* value = variable ? variable->value : nullptr;
  return !(value && value->kind == EValueKind::Number && value->number != 0);
}

bool HoScene::hasPendingCallbacks() {
  for (int i = 0; i < elements.count; i++) {
    const ESceneElement* e = elements.data[i];
    if (e->completion || e->afterAnimateClosure || e->fadeCompletion) return true;
  }
  return false;
}

HoScene* HoScene::getRootScene() {
  HoScene* root = this;
  // A chain that loops back stops where it started.
  for (int guard = 0; root->ownerScene && root->ownerScene != this && guard < 1000; guard++)
    root = root->ownerScene;
  return root;
}

void HoScene::addProfileReference(const char* name, EValue* slot) {
  for (int i = 0; i < profileReferences.count; i++)
    if (profileReferences.data[i]->name == name && profileReferences.data[i]->slot == slot) return;
  profileReferences.add(new ProfileReference{name, slot});
}

ESceneElement* HoScene::findFocusedTextInput() {
  for (int i = 0; i < updateList.count; i++)
    if (ESceneElement* element = updateList.data[i]; element && element->textInput && element->textInput->focused)
      return element;
  return nullptr;
}
