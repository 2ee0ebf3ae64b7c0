/*
 * Turns engine objects into the names a save stores, and turns those names back into objects when
 * a save is read. The writing side is a set of static accessors that give null for a null object.
 * The reading side finds a scene first in the content, then among the scenes registered in
 * knownScenes, and looks up elements, groups and script records inside that scene. Values and
 * arrays that a read creates come from the pool set on the resolver, then from the content's or
 * application's pool, and last from pools that last for the whole process.
 */
#include "SceneObjects/HoSaveResolver.h"

#include <cstring>
#include <mutex>

#include "SceneObjects/EInventoryItem.h"
#include "SceneObjects/HoScene.h"
#include "core/EContent.h"
#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "core/HoSound.h"
#include "core/HoStringTable.h"
#include "script/HoScriptContext.h"

namespace {

// Values and arrays read without a content or an application: they must outlive the read, so they come
// from pools that last as long as the process. Two threads may read saves at once.
std::mutex& fallbackLock() {
  // A function-local static, built on first use, so it exists whenever either fallback pool is
  // first reached.
  static std::mutex lock;
  return lock;
}

}  // namespace

const char* HoSaveResolver::sceneName(const HoScene* scene) { return scene ? scene->fullName : nullptr; }

const char* HoSaveResolver::sceneOfElement(const ESceneElement* element) {
  return element ? sceneName(element->scene) : nullptr;
}

const char* HoSaveResolver::sceneOfGroup(const ESceneGroup* group) { return group ? sceneName(group->scene) : nullptr; }

const char* HoSaveResolver::sceneOfContext(const HoScriptContext* context) {
  return context ? sceneName(context->scene) : nullptr;
}

const char* HoSaveResolver::inventoryItemName(EInventoryItem* item) {
  return item ? item->getName() : nullptr;
}

const char* HoSaveResolver::soundName(const HoSound* sound) { return sound ? sound->name : nullptr; }

bool HoSaveResolver::isSavedVariable(const HoScriptVariable* variable) {
  if (!variable || !variable->saved || !variable->value) return false;
  const HoScriptFunction* function = variable->value->asFunction();
  // Only the first 8 characters are compared, so any function name that begins "__hash__" keeps
  // its variable out of a save, whatever follows.
  return !(function && function->name && std::strncmp(function->name, "__hash__", 8) == 0);
}

HoScene* HoSaveResolver::scene(const char* name) {
  if (!name) return nullptr;
  // The name is interned first. A name that the active string table does not hold yields null
  // without searching any scene, and both searches below use the interned pointer rather than the
  // caller's text.
  const char* interned = HoStringTable::active()->lookup(name);
  if (!interned) return nullptr;
  if (content)
    if (HoScene* found = content->findScene(interned)) return found;
  // Scenes registered through addKnownScene, searched when there is no content or the content does
  // not find the name.
  for (HoScene* known : knownScenes)
    if (known && known->fullName == interned) return known;
  return nullptr;
}

namespace {

// The record `get` of `owner` finds (or makes) under `name` in the scene of that name; null when the name
// or the scene is missing.
template <class Owner, class Record>
Record* lookUp(HoSaveResolver* resolver, const char* sceneName, const char* name, Owner* (*ownerOf)(HoScene*),
               Record* (Owner::*get)(const char*)) {
  // The scene is not even looked up when the object name is null. A null name or a missing scene
  // gives null before get is called.
  HoScene* scene = name ? resolver->scene(sceneName) : nullptr;
  Owner* owner = scene ? ownerOf(scene) : nullptr;
  return owner ? (owner->*get)(name) : nullptr;
}

HoScene* sceneItself(HoScene* scene) { return scene; }
// Script records live in the scene's script context, while elements and groups live in the scene
// itself; these two adapters let lookUp take either kind of owner.
HoScriptContext* scriptOf(HoScene* scene) { return scene->getScriptContext(); }

}  // namespace

ESceneElement* HoSaveResolver::element(const char* sceneName, const char* name) {
  return lookUp(this, sceneName, name, &sceneItself, &HoScene::findElement);
}

ESceneGroup* HoSaveResolver::group(const char* sceneName, const char* name) {
  return lookUp(this, sceneName, name, &sceneItself, &HoScene::findGroup);
}

HoScriptFunction* HoSaveResolver::function(const char* sceneName, const char* name) {
  return lookUp(this, sceneName, name, &scriptOf, &HoScriptContext::getFunction);
}

HoScriptTask* HoSaveResolver::task(const char* sceneName, const char* name) {
  return lookUp(this, sceneName, name, &scriptOf, &HoScriptContext::getTask);
}

HoScriptSignal* HoSaveResolver::signal(const char* sceneName, const char* name) {
  return lookUp(this, sceneName, name, &scriptOf, &HoScriptContext::getSignal);
}

EInventoryItem* HoSaveResolver::inventoryItem(const char* name) {
  if (!name || !content) return nullptr;
  return content->findInventoryItem(name);
}

HoSound* HoSaveResolver::sound(const char* name) {
  if (!name) return nullptr;
  HoResourceManager* manager = HoResourceManager::current();
  return manager ? manager->getSound(name, true) : nullptr;
}

EValue* HoSaveResolver::newValue() {
  if (valuePool) return valuePool->allocate(1);
  if (content)
    if (EValueBlockPool* pool = content->getValuePool()) return pool->allocate(1);
  // Reached only when neither a set pool nor a content pool exists. The lock guards this shared
  // pool alone; the other pools are used without it.
  static EValueBlockPool processPool;
  std::lock_guard<std::mutex> guard(fallbackLock());
  return processPool.allocate(1);
}

EValueArray* HoSaveResolver::newArray() {
  // The application is checked on each call, so the pool that serves an array depends on whether
  // an application exists at that moment.
  if (HoApplication* application = HoApplication::instance()) return application->valueArrayPool.allocate();
  static EProducer<EValueArray> processPool;
  std::lock_guard<std::mutex> guard(fallbackLock());
  return processPool.allocate();
}
