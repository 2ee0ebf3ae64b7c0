// Base of every scene (declaration of what the script engine calls).
#pragma once

#include <cstdint>

#include "core/EArray.h"
#include "script/HoWeakLink.h"

class ESceneElement;
class ESceneGroup;
class HoInventoryItem;
class HoScriptContext;
struct EValue;

// Kind flags set when the content creates the scene; they choose the common scripts.
enum HoSceneKindFlag : uint32_t {
  kSceneGameplay = 1u << 0,
  kSceneZoomZone = 1u << 1,
  kSceneMiniGame = 1u << 2,
  kSceneHiddenObject = 1u << 3,
  kSceneInteractiveHiddenObject = 1u << 4,
  kSceneKho = 1u << 5,
  kSceneDialogue = 1u << 6,
};

class HoScene {
 public:
  // A function parameter of this scene's script whose function lives in an unloaded scene tree.
  struct ReferenceLink {
    EValue* slot;
    HoScene* scene;     // the function's scene
    const char* name;   // the function's name
  };

  const char* getName() HO_WEAK_LINK;       // name in the content
  const char* getLocalName() HO_WEAK_LINK;  // the scene file's name
  const char* getFolder() HO_WEAK_LINK;
  HoScene* getOwnerScene() HO_WEAK_LINK;
  HoScene* getRootScene() HO_WEAK_LINK;
  uint32_t getKindFlags() HO_WEAK_LINK;
  HoScriptContext* getScriptContext() HO_WEAK_LINK;
  void markChanged() HO_WEAK_LINK;
  ESceneElement* findElement(const char* name) HO_WEAK_LINK;
  ESceneGroup* findGroup(const char* name) HO_WEAK_LINK;
  HoInventoryItem* findInventoryItem(const char* name) HO_WEAK_LINK;
  // Storage of a scene member, else its property bag's value (created when asked); null otherwise.
  EValue* getPropertyAddress(const char* member, bool create) HO_WEAK_LINK;
  // Deferred function references of this scene's script.
  EArray<ReferenceLink*, 0>* getReferenceLinks() HO_WEAK_LINK;
  // Records a per-profile variable parameter under its interned name, to be re-pointed on a profile change.
  void addProfileReference(const char* name, EValue* slot) HO_WEAK_LINK;
};
