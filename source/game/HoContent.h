// One content pack in play (declaration of what the script engine and the application call; defined with
// the game flow).
#pragma once

#include "script/HoWeakLink.h"

#include <cstdint>
#include <string>

#include "core/EArray.h"
#include "core/ERecyclingProducer.h"
#include "core/HoParticleSystem.h"
#include "script/EValue.h"

class ESceneElement;
class EValueBlockPool;
class HoApplication;
class HoInventoryItem;
class HoProfileVariables;
class HoSaveDocument;
class HoScene;
class HoScriptFunction;
class HoSound;
class KGraphic;
struct HoPickingAnimation;
struct HoScriptState;

// One open mini-scene: its scene (null once its closing ended), the element it opened from, state (3
// opening, 1 closing, 0 open), elapsed and duration ticks, progress 0..1 and draw alpha.
struct EMiniSceneInfo {
  HoScene* scene = nullptr;
  ESceneElement* source = nullptr;
  int32_t state = 0;
  int32_t elapsed = 0;
  int32_t duration = 1;
  float progress = 0;
  float alpha = 0;
};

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
  // Sets the main scene and the script's "##main_scene" and "##root_scene".
  void setMainScene(HoScene* scene) HO_WEAK_LINK;
  // Acquires, or drops one use of, the texture of the element held on the pointer.
  void acquireTakenElementImage() HO_WEAK_LINK;
  void releaseTakenElementImage() HO_WEAK_LINK;
  // The pool save readers create missing values from.
  EValueBlockPool* getValuePool() HO_WEAK_LINK;
  // Queues a save archive for the content's save-writer thread (which owns the job from then on).
  void queueZipData(ZipData* job) HO_WEAK_LINK;
  // Returns every running particle-system instance bound to the element to the content's pool.
  void stopParticlesOfElement(ESceneElement* element) HO_WEAK_LINK;
  // Puts back an element of the scene held on the pointer; true when there was one.
  bool dropTakenElementOfScene(HoScene* scene) HO_WEAK_LINK;
  void updateInventoryArrows() HO_WEAK_LINK;
  // Draws the scene's particle instances that have no explicit depth.
  void drawParticlesOfScene(HoScene* scene) HO_WEAK_LINK;
  void drawPickingAnimations() HO_WEAK_LINK;
  // The running particle instances of the scene that have an explicit depth, with those depths (at most
  // `capacity`); their number.
  int depthParticlesOfScene(HoScene* scene, HoParticleSystemInstance** instances, int32_t* depths,
                            int capacity) HO_WEAK_LINK;

  // Fields the application reads and writes.
  const char* name = nullptr;  // interned
  int transitionState = 0;     // 2: the scene change has finished; 4 with value 1 asks for the change-out
  float transitionValue = 0;
  bool forceOneTick = false;
  HoSound* musicSound = nullptr;
  int lazyLoad = 0;  // "lazy_load"; scenes made while it is above 0 load on first use

  // Fields the scene system reads and writes.
  uint8_t loaded = 0;  // clear while the content's own load runs
  EArray<HoScene*, 0> scenes;  // every scene of the content, in creation order
  HoScene* mainScene = nullptr;
  HoScene* activeScene = nullptr;
  HoScene* targetScene = nullptr;    // the goto target of the scene change in progress
  HoScene* pointersScene = nullptr;  // the scene named "pointers"
  HoScene* closingScene = nullptr;
  HoSaveDocument* saveDocument = nullptr;
  uint8_t xmlSaves = 0;
  int32_t tickCounter = 0;
  EArray<EMiniSceneInfo*, 0> lowerMiniScenes, upperMiniScenes;
  // Pointer state, filled by the active scene's input pass every tick.
  float pointerX = 0, pointerY = 0;  // the pointer in game coordinates, filled by the scene's input step
  uint8_t clicked = 0;       // the button went down this tick
  uint8_t eventMarking = 0;  // the scene script's event pass marks elements
  HoScene* hudScene = nullptr;
  EArray<ESceneElement*, 0> dropTargets;  // of the held element
  // Target slots, each with a twin set only on a click.
  ESceneElement *lookTarget = nullptr, *lookClicked = nullptr;
  ESceneElement *pickTarget = nullptr, *pickClicked = nullptr;
  ESceneElement *itemTarget = nullptr, *itemClicked = nullptr;
  ESceneElement *useTarget = nullptr, *useClicked = nullptr;
  HoInventoryItem* usedItem = nullptr;
  ESceneElement *gotoTarget = nullptr, *gotoClicked = nullptr;
  ESceneElement *slideTarget = nullptr, *slideClicked = nullptr;
  ESceneElement* furtherTargets[2] = {};
  ESceneElement* furtherClicked[2] = {};
  ESceneElement* moveCandidate = nullptr;
  ESceneElement* dragElement = nullptr;
  float dragStart[4] = {};   // pointer x, y; element position minus pointer x, y
  float dragValues[3] = {};
  ESceneElement* clickedElement = nullptr;
  ESceneElement* interactionElement = nullptr;  // the third element whose picture glows
  uint8_t useAttempt = 0;
  int32_t idleCounters[2] = {};
  // Camera bounce: amplitude, decay, frequency for x, then for y.
  float cameraBounce[2][3] = {};
  float counterFactor = 1.0f;
  ESceneElement* hoveredElement = nullptr;
  ESceneElement* textFocusElement = nullptr;
  uint8_t inputBlocked = 0;
  HoInventoryItem* heldItem = nullptr;
  EArray<HoInventoryItem*, 0> inventoryItems;  // every item of the content
  EArray<HoInventoryItem*, 0> inventoryBar;    // the items shown in the inventory bar
  // Taking and picking.
  ESceneElement* takenElement = nullptr;
  HoPickingAnimation* pickingAnimation = nullptr;  // the running picking animation
  EValue hoPickValue;                              // kept between hidden-object picks
  uint8_t placed = 0;
  uint8_t countsFromFile = 0;  // item counts come from the content's count file
  HoScriptFunction* untakeFunction = nullptr;
  ESceneElement* eventElement = nullptr;
  KGraphic* overlayGraphic = nullptr;  // full-screen fills and the text caret
  float soundFade = 1.0f;  // multiplies the volume of every sound that is neither music nor exempt
  // The particle and particle-instance pools and the particle multiplier ("particle_multiplier").
  HoParticlePools particlePools;
};
