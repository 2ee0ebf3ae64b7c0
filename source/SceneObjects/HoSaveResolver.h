// What both save forms share: the names under which references to engine objects are saved, the lookup
// of those names when a save is read, and where values and arrays created by a read come from.
#pragma once

#include <vector>

#include "core/EValue.h"

class ESceneElement;
class ESceneGroup;
class EValueBlockPool;
class EContent;
class EInventoryItem;
class HoScene;
class HoScriptContext;
class HoScriptFunction;
class HoScriptSignal;
class HoScriptTask;
class HoScriptVariable;
class HoSound;

class HoSaveResolver {
 public:
  explicit HoSaveResolver(EContent* owner) : content(owner) {}

  // Names of referenced objects for writing (null for none).
  static const char* sceneName(const HoScene* scene);
  static const char* sceneOfElement(const ESceneElement* element);
  static const char* sceneOfGroup(const ESceneGroup* group);
  static const char* sceneOfContext(const HoScriptContext* context);
  static const char* inventoryItemName(EInventoryItem* item);
  static const char* soundName(const HoSound* sound);

  // A variable that saves write: marked for saving, and not holding a function whose name starts
  // "__hash__".
  static bool isSavedVariable(const HoScriptVariable* variable);

  // Lookups for reading; null when a name is null or the object is gone. Functions, tasks and signals
  // are created in the scene's script when missing.
  HoScene* scene(const char* name);
  ESceneElement* element(const char* sceneName, const char* name);
  ESceneGroup* group(const char* sceneName, const char* name);
  HoScriptFunction* function(const char* sceneName, const char* name);
  HoScriptTask* task(const char* sceneName, const char* name);
  HoScriptSignal* signal(const char* sceneName, const char* name);
  EInventoryItem* inventoryItem(const char* name);
  HoSound* sound(const char* name);

  // A new kind-0 value from the set pool, else the content's, else a process-wide one.
  EValue* newValue();
  // A new empty value array from the application's pool, else a process-wide one.
  static EValueArray* newArray();

  EContent* content;
  std::vector<HoScene*> knownScenes;
  EValueBlockPool* valuePool = nullptr;
};
