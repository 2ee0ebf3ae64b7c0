// Script objects in their key-value stores: the stored text of a value, writing an object into a store,
// restoring it from one, and the save queued for the store worker.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "core/EContent.h"
#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "core/XMLDataStore.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptNames.h"
#include "script/HoScriptObject.h"
#include "script/HoScriptObjectSaveManager.h"

namespace {

// Property and key names of the stores; properties are compared by interned pointer, so these are
// interned before use.
constexpr const char kIsLoaded[] = "is_loaded";
constexpr const char kIsSaved[] = "is_saved";
constexpr const char kSaveRevision[] = "save_revision";
constexpr const char kSaveVersion[] = "save_version";
constexpr const char kDeprecatedSave[] = "deprecated_save";

// The scene of that name: the context's own, else the content's.
HoScene* sceneNamed(HoScriptContext* context, const std::string& sceneName) {
  // The context's own scene is matched by its name text, without a search through the content.
  if (context->scene && sceneName == context->sceneName()) return context->scene;
  EContent* content = context->owner;
  if (!content) return nullptr;
  return content->findScene(scriptIntern(sceneName.c_str()));
}

// The script context of a scene name; the context itself for its own scene's name (also the empty name of
// a context without a scene).
HoScriptContext* contextNamed(HoScriptContext* context, const std::string& sceneName) {
  if (sceneName == context->sceneName()) return context;
  HoScene* scene = sceneNamed(context, sceneName);
  return scene ? scene->getScriptContext() : nullptr;
}

// "scene:name" split at its first ':'; false without one.
bool splitSceneName(const char* text, std::string* sceneName, const char** name) {
  const char* colon = std::strchr(text, ':');
  if (!colon) return false;
  sceneName->assign(text, static_cast<size_t>(colon - text));
  *name = colon + 1;
  return true;
}

// A linear search, since the path holds only the current chain of nested objects, bounded by
// kMaxObjectNesting.
bool isOnPath(const std::vector<const void*>& path, const void* walked) {
  for (const void* p : path)
    if (p == walked) return true;
  return false;
}

void writeNested(HoScriptObject* object, XMLDataStore* store, std::vector<const void*>& path) {
  // An object already on the path is skipped, so an object that holds itself, directly or through
  // others, is written once with its loop left out; a chain deeper than kMaxObjectNesting writes
  // nothing further.
  if (!object || !store || isOnPath(path, object) || static_cast<int>(path.size()) > kMaxObjectNesting) return;
  HoScriptContext* context = object->owner;
  path.push_back(object);
  const char* isLoaded = scriptIntern(kIsLoaded);
  const char* isSaved = scriptIntern(kIsSaved);
  std::string key, text;
  ENamedArray<HoScriptVariable*>& list = object->properties.list;
  for (int i = 0; i < list.count; i++) {
    HoScriptVariable* property = list[i];
    // The load and save flags are left out, because each read and each save sets them afresh.
    if (!property || !property->value || property->name == isLoaded || property->name == isSaved) continue;
    const EValue* value = property->value;
    if (HoScriptObject* nested = value->asObject()) {
      if (isOnPath(path, nested)) continue;
      // The nested object's keys go into a child store named after the property.
      std::unique_ptr<XMLDataStore> child = store->childStore(property->name);
      writeNested(nested, child.get(), path);
    } else if (EValueArray* array = value->getArray()) {
      for (int k = 0; k < array->count; k++) {
        const EValue* slot = (*array)[k];
        if (!slot || slot->isNone()) continue;
        // For example, a property "items" whose slots 0 and 2 are set yields the keys "items.0"
        // and "items.2"; empty slots write nothing.
        key = property->name;
        key += '.';
        key += std::to_string(k);
        if (HoScriptObject* element = slot->asObject()) {
          if (isOnPath(path, element)) continue;
          std::unique_ptr<XMLDataStore> child = store->childStore(key.c_str());
          writeNested(element, child.get(), path);
        } else {
          formatStoredValue(context, slot, text);
          store->setValue(key.c_str(), text.c_str());
        }
      }
    } else {
      formatStoredValue(context, value, text);
      store->setValue(property->name, text.c_str());
    }
  }
  // Popping keeps the path to the current chain only, so an object met under two different
  // properties is written both times.
  path.pop_back();
}

// A new anonymous object of the context, restored from a nested store.
HoScriptObject* restoredObject(HoScriptContext* context, pugi::xml_node key, int depth) {
  // At the depth limit nothing is restored, and the caller then clears the property or leaves the
  // slot out.
  if (depth >= kMaxObjectNesting) return nullptr;
  HoScriptObject* object = context->newAnonymousObject();
  if (!object) return nullptr;
  XMLDataStore nested(key);
  restoreObjectFromStore(object, &nested, depth + 1);
  return object;
}

// The array index of a key "base.N", or -1.
long storedIndex(const char* key, size_t baseLength) {
  // The digits must start right after "base.", which refuses a sign or a space before strtol could
  // accept one; trailing text or an index above kMaxArrayIndex gives -1. For example, "list.12"
  // gives 12, while "list.1a" and "list.-1" give -1.
  const char* digits = key + baseLength + 1;
  if (*digits < '0' || *digits > '9') return -1;
  char* end = nullptr;
  long index = std::strtol(digits, &end, 10);
  return *end == '\0' && index <= kMaxArrayIndex ? index : -1;
}

}  // namespace

void formatStoredValue(HoScriptContext* context, const EValue* value, std::string& text) {
  // A null value is stored as kind 0 with empty text; any other value gives its kind code, then
  // '|', then the text that valueToText appends.
  text = std::to_string(value ? static_cast<int>(value->kind) : 0);
  text += '|';
  if (value) context->valueToText(value, text);
}

void parseStoredValue(HoScriptContext* context, EValue* value, const char* text) {
  // The value is cleared first, so any text that cannot be restored leaves it none.
  value->clear();
  const char* bar = text ? std::strchr(text, '|') : nullptr;
  if (!bar) return;
  // atoi reads the kind code, which stops at the bar.
  const int kind = std::atoi(text);
  const char* rest = bar + 1;
  std::string sceneName;
  const char* name = nullptr;
  switch (static_cast<EValueKind>(kind)) {
    case EValueKind::Number: value->setNumber(std::strtof(rest, nullptr)); return;
    case EValueKind::Text: value->setText(scriptIntern(rest)); return;
    case EValueKind::Element: {
      // An element is written as "$scene:name" and is looked up by its interned name in the scene
      // of that name.
      if (rest[0] != '$' || !splitSceneName(rest + 1, &sceneName, &name)) return;
      if (HoScene* scene = sceneNamed(context, sceneName))
        value->setPointer(EValueKind::Element, scene->findElement(scriptIntern(name)));
      return;
    }
    case EValueKind::Group: {
      // Groups are looked up only in the context's own scene.
      if (std::strncmp(rest, "$$", 2) != 0 || !context->scene) return;
      if (ESceneGroup* group = context->scene->findGroup(scriptIntern(rest + 2)))
        value->setPointer(EValueKind::Group, group);
      return;
    }
    case EValueKind::Scene: {
      if (std::strncmp(rest, "c'", 2) != 0) return;
      if (HoScene* scene = sceneNamed(context, rest + 2)) value->setPointer(EValueKind::Scene, scene);
      return;
    }
    case EValueKind::Sound: {
      if (std::strncmp(rest, "s'", 2) != 0)
        return;
      HoResourceManager* manager = HoResourceManager::current();
      HoSound* sound = manager ? manager->getSound(scriptIntern(rest + 2), false) : nullptr;
      if (!sound) return;
      // A restored sound is held by the context, like the sounds its scripts acquire.
      context->acquireSound(sound);
      value->setPointer(EValueKind::Sound, sound);
      return;
    }
    case EValueKind::Function:
    case EValueKind::Task:
    case EValueKind::Signal: {
      // Each kind has its own mark ('&' for a function, '@' for a task, '!' for a signal),
      // followed by "scene:name".
      const char mark = kind == static_cast<int>(EValueKind::Function) ? '&'
                        : kind == static_cast<int>(EValueKind::Task)   ? '@'
                                                                       : '!';
      if (rest[0] != mark || !splitSceneName(rest + 1, &sceneName, &name)) return;
      HoScriptContext* where = contextNamed(context, sceneName);
      if (!where) return;
      // getFunction, getTask and getSignal find or create the record, so a name the other scene
      // does not define yet still gets a record.
      if (mark == '&')
        value->setPointer(EValueKind::Function, where->getFunction(name));
      else if (mark == '@')
        value->setPointer(EValueKind::Task, where->getTask(name));
      else
        value->setPointer(EValueKind::Signal, where->getSignal(name));
      return;
    }
    case EValueKind::Time: {
      const unsigned long long count = std::strtoull(rest, nullptr, 10);
      // A zero or unreadable count leaves the value none.
      if (count > 0) value->setTime(count);
      return;
    }
    default: return;
  }
}

void writeObjectToStore(HoScriptObject* object, XMLDataStore* store) {
  std::vector<const void*> path;
  writeNested(object, store, path);
}

void restoreObjectFromStore(HoScriptObject* object, XMLDataStore* store, int depth) {
  if (!object || !store || !store->node) return;
  HoScriptContext* context = object->owner;
  if (!context) return;
  pugi::xml_node child = store->node.first_child();
  while (child) {
    const char* key = child.name();
    // Non-element nodes and the store's own version key are not properties.
    if (child.type() != pugi::node_element || std::strcmp(key, kSaveVersion) == 0) {
      child = child.next_sibling();
      continue;
    }
    const char* dot = std::strchr(key, '.');
    if (!dot) {
      if (EValue* property = object->getProperty(key, true)) {
        // A plain key's text is parsed as a value; a key that holds a nested store becomes a new
        // anonymous object, or none past the nesting limit.
        if (!XMLDataStore::holdsStore(child)) {
          parseStoredValue(context, property, XMLDataStore::textOf(child));
        } else if (HoScriptObject* nested = restoredObject(context, child, depth)) {
          property->setPointer(EValueKind::Object, nested);
        } else {
          property->clear();
        }
      }
      child = child.next_sibling();
      continue;
    }
    const std::string base(key, static_cast<size_t>(dot - key));
    // A base already met in this restore is skipped: the first run of its keys built the array,
    // and a stray later key of that base does not replace it.
    if (!object->restoreMap.insert(base).second) {
      child = child.next_sibling();
      continue;
    }
    EValue* property = object->getProperty(base.c_str(), true);
    // A fresh array replaces whatever the property held before.
    EValueArray* array = context->newArray();
    if (property) property->setPointer(EValueKind::Array, array);
    // The keys of one array follow one another: "base." and the index.
    for (; child; child = child.next_sibling()) {
      const char* itemKey = child.name();
      if (child.type() != pugi::node_element || std::strncmp(itemKey, base.c_str(), base.size()) != 0 ||
          itemKey[base.size()] != '.')
        break;
      const long index = storedIndex(itemKey, base.size());
      // A key with a bad index is skipped, but the loop stays inside the array's run.
      if (index < 0) continue;
      // Padded with empty slots up to the index (grown in one step), then appended.
      const int at = static_cast<int>(index) > array->count ? static_cast<int>(index) : array->count;
      if (at > array->count) array->setAt(at - 1, nullptr);
      EValue* cell = nullptr;
      if (!XMLDataStore::holdsStore(child)) {
        const char* text = XMLDataStore::textOf(child);
        // A key without text adds no cell, though any padding was already grown.
        if (!text) continue;
        cell = context->allocateCells(1);
        parseStoredValue(context, cell, text);
      } else if (HoScriptObject* nested = restoredObject(context, child, depth)) {
        cell = context->allocateCells(1);
        cell->setPointer(EValueKind::Object, nested);
      }
      // A nested store past the nesting limit gives no cell, and nothing is appended.
      if (cell) array->add(cell);
    }
  }
  // Also for nested objects, so that a later restore of one of them starts from an empty map.
  object->restoreMap.clear();
}

bool queueScriptObjectSave(HoScriptObject* object, const char* storeName, const char* folder,
                           bool incrementRevision) {
  if (!object || !storeName || !storeName[0]) return false;
  // "is_saved" drops to 0 before the store is checked, so even an unusable store leaves the object
  // marked unsaved.
  if (EValue* saved = object->getProperty(kIsSaved, true)) saved->setNumber(0);
  auto store = std::make_shared<XMLDataStore>(storeName, folder);
  if (!store->isUsable()) return false;
  // With incrementRevision, a revision of 4 becomes 5 and anything that is not a number becomes 1;
  // without it, a number is kept and anything else becomes 0.
  if (EValue* revision = object->getProperty(kSaveRevision, true)) {
    const bool number = revision->kind == EValueKind::Number;
    if (incrementRevision)
      revision->setNumber(number ? revision->number + 1 : 1);
    else
      revision->setNumber(number ? revision->number : 0);
  }
  // The store is rewritten from the object after the revision is set, so the queued text carries
  // the new "save_revision"; the writer leaves "is_saved" out.
  store->clear();
  writeObjectToStore(object, store.get());
  HoScriptObjectSaveManager::Request request;
  request.incrementRevision = incrementRevision ? 1 : 0;
  request.storeName = storeName;
  request.folder = folder ? folder : "";
  request.object = object;
  request.store = std::move(store);
  // enqueue renders the store to text now; when it returns false, "is_saved" stays 0 here.
  return HoScriptObjectSaveManager::instance()->enqueue(request);
}

bool readObjectFromStore(HoScriptObject* object, const char* storeName, const char* folder) {
  if (!object || !storeName || !storeName[0]) return false;
  // "is_loaded" stays 0 unless the read succeeds, including when the store is unusable or
  // unreadable.
  if (EValue* loaded = object->getProperty(kIsLoaded, true)) loaded->setNumber(0);
  bool result = false;
  XMLDataStore store(storeName, folder);
  if (store.isUsable()) {
    if (!store.load()) {
      // An unreadable file was kept aside by load; from now on the store exists.
      store.clear();
      // save writes the empty store at once, not through the worker.
      store.save();
    } else {
      restoreObjectFromStore(object, &store, 0);
      if (EValue* loaded = object->getProperty(kIsLoaded, true)) loaded->setNumber(1);
      HoScriptContext* owner = object->owner;
      // scriptLookup finds only an already interned name, and functions are matched by pointer, so
      // when no script mentioned the hook there is none to find.
      const char* hookName = scriptLookup(kDeprecatedSave);
      HoScriptFunction* hook = owner && hookName ? owner->functions.find(hookName) : nullptr;
      // Formals 1 to 3 are filled only where the declaration has them; the function then runs with
      // its locals kept.
      if (store.outdated && hook && (hook->definingCommand || hook->nativeBody)) {
        if (EValue* formal = hook->formal(1)) formal->setText(object->name);
        if (EValue* formal = hook->formal(2)) formal->setNumber(static_cast<float>(store.saveVersion));
        if (EValue* formal = hook->formal(3)) formal->setNumber(static_cast<float>(XMLDataStore::currentSaveVersion()));
        hook->call(false, nullptr);
      }
      result = true;
    }
  }
  // The map is cleared on every path, including an unreadable store.
  object->restoreMap.clear();
  return result;
}
