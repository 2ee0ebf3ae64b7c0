// One content pack in play (declaration of what the script engine and the application call; defined with
// the game flow).
#pragma once

#include "script/HoWeakLink.h"

#include <string>

#include "core/EArray.h"

class ESceneElement;
class EValueBlockPool;
class HoApplication;
class HoInventoryItem;
class HoProfileVariables;
class HoScene;
class HoSound;
struct HoScriptState;

// One queued save archive: its full path, the text of its entry "data.xml", and the scene whose file it
// is (null for a file of the whole content).
struct ZipData {
  std::string path;
  std::string text;
  HoScene* scene = nullptr;
};

class HoContent {
 public:
  // An empty content of that path and name; loads nothing.
  HoContent(HoApplication* application, const char* path, const char* name) HO_WEAK_LINK;
  ~HoContent() HO_WEAK_LINK;

  // Loads the whole content on the calling thread, writing the application's loading percentage.
  void load() HO_WEAK_LINK;
  // Draws the content's frame, once per frame.
  void render() HO_WEAK_LINK;
  // Runs one tick per counted logic tick (exactly one when the force-one-tick flag is set).
  void update() HO_WEAK_LINK;
  // Starts the change of the main scene (scene or null, portal or null).
  void gotoScene(HoScene* scene, ESceneElement* portal) HO_WEAK_LINK;
  // Re-reads the player-profiles list.
  void loadProfilesList() HO_WEAK_LINK;
  // The top mini-scene, else the main scene; null when none.
  HoScene* getActiveScene() HO_WEAK_LINK;

  // The content's scene of that interned name, or null.
  HoScene* findScene(const char* name) HO_WEAK_LINK;
  // The script state shared by the content's script contexts.
  HoScriptState* getScriptState() HO_WEAK_LINK;
  // The per-profile variable store of a profile index (1 to 10), or null.
  HoProfileVariables* getProfileVariables(int index) HO_WEAK_LINK;
  // The scenes of the content that are loaded.
  EArray<HoScene*, 0>* getLoadedScenes() HO_WEAK_LINK;
  // The content's inventory item of that name, or null.
  HoInventoryItem* findInventoryItem(const char* name) HO_WEAK_LINK;
  // The pool save readers create missing values from.
  EValueBlockPool* getValuePool() HO_WEAK_LINK;
  // Queues a save archive for the content's save-writer thread (which owns the job from then on).
  void queueZipData(ZipData* job) HO_WEAK_LINK;
  // Returns every running particle-system instance bound to the element to the content's pool.
  void stopParticlesOfElement(ESceneElement* element) HO_WEAK_LINK;

  // Fields the application reads and writes.
  const char* name = nullptr;  // interned
  int transitionState = 0;     // 2: the scene change has finished; 4 with value 1 asks for the change-out
  float transitionValue = 0;
  bool forceOneTick = false;
  HoSound* musicSound = nullptr;
  int lazyLoad = 0;  // "lazy_load"; scenes made while it is above 0 load on first use
  float pointerX = 0, pointerY = 0;  // the pointer in game coordinates, filled by the scene's input step
};
