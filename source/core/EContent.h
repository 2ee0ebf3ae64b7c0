// The content pack in play as the layers below the game flow see it: its identity and scenes, the pointer's
// state of the tick and what is held on it, and the services that the application, scenes, elements and
// scripts call. `EContent` (the game flow) is the content itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/EArray.h"
#include "core/EValue.h"

class ESceneElement;
class EInventoryItem;
class HoApplication;
class HoProfileVariables;
class HoSaveDocument;
class HoScene;
class HoScriptFunction;
struct HoScriptState;
class HoScriptTask;
class HoSound;
struct HoParticlePools;
struct HoParticleSystemInstance;
class HoTexture;
class KGraphic;
struct KWindowEvent;
class EValueBlockPool;
struct ZipData;

// One open mini-scene: its scene (null once its closing ended), the element it opened from, state (3
// opening, 1 closing, 0 open), elapsed and duration ticks, progress 0..1 and draw alpha.
struct EMiniSceneInfo {
  enum State : int32_t { kOpen = 0, kClosing = 1, kOpening = 3 };

  HoScene* scene = nullptr;
  ESceneElement* source = nullptr;
  int32_t state = kOpen;
  int32_t elapsed = 0;
  int32_t duration = 1;
  float progress = 0;
  float alpha = 0;
};

// The pointer's state of the tick, filled by the active scene's input pass.
struct EPointerState {
  float x = 0, y = 0;        // the pointer in game coordinates, set by the pointer step
  uint8_t clicked = 0;       // the button went down this tick
  uint8_t eventMarking = 0;  // the scene script's event pass marks elements
  EArray<ESceneElement*, 0> dropTargets;  // of the held element
  // Target slots, each with a twin set only on a click.
  ESceneElement *lookTarget = nullptr, *lookClicked = nullptr;
  ESceneElement *pickTarget = nullptr, *pickClicked = nullptr;
  ESceneElement *itemTarget = nullptr, *itemClicked = nullptr;
  ESceneElement *useTarget = nullptr, *useClicked = nullptr;
  EInventoryItem* usedItem = nullptr;
  ESceneElement *gotoTarget = nullptr, *gotoClicked = nullptr;
  ESceneElement *slideTarget = nullptr, *slideClicked = nullptr;
  ESceneElement* furtherTargets[2] = {};
  ESceneElement* furtherClicked[2] = {};
  ESceneElement* moveCandidate = nullptr;
  ESceneElement* dragElement = nullptr;
  float dragStart[4] = {};   // pointer x, y; element position minus pointer x, y
  // The drag record's ticks held, started flag (0 or 1) and minimum ticks held (always 0); reset when the
  // scene's input pass records a drag.
  float dragValues[3] = {};
  ESceneElement* clickedElement = nullptr;
  ESceneElement* interactionElement = nullptr;  // the third element whose picture glows
  uint8_t useAttempt = 0;  // a click while an item or element was held (the drop attempt)
  ESceneElement* hoveredElement = nullptr;
  ESceneElement* textFocusElement = nullptr;
  uint8_t inputBlocked = 0;
  ESceneElement* eventElement = nullptr;
  // Element events: the topmost element under the pointer and last tick's, hover enter and leave, the
  // drag's start, dragging and drop, the pressed element, whether a use was consumed and the item offered
  // on a hovered target.
  ESceneElement *topElement = nullptr, *previousTopElement = nullptr;
  ESceneElement *hoverEnterElement = nullptr, *hoverLeaveElement = nullptr;
  ESceneElement *dragStartElement = nullptr, *draggingElement = nullptr, *dragDropElement = nullptr;
  ESceneElement* pressedElement = nullptr;
  uint8_t useConsumed = 0;
  EInventoryItem* offeredItem = nullptr;
};

class EContent {
 public:
  // The main scene's transition states.
  enum TransitionState { kIdle = 0, kClosing = 1, kSwitching = 2, kOpening = 3, kContentChange = 4 };

  explicit EContent(HoApplication* owner) : application(owner) {}
  virtual ~EContent() = default;
  EContent(const EContent&) = delete;
  EContent& operator=(const EContent&) = delete;

  // The frame: drawing once, then the logic ticks of the frame.
  virtual void render() = 0;
  virtual void update() = 0;

  // The content's scene of that interned name, or null.
  virtual HoScene* findScene(const char* name) = 0;
  // The scenes of the content that are loaded.
  virtual EArray<HoScene*, 0>* getLoadedScenes() = 0;
  // The top mini-scene, else the main scene; null when none.
  virtual HoScene* getActiveScene() = 0;
  // Sets the main scene and the script's "##main_scene" and "##root_scene".
  virtual void setMainScene(HoScene* scene) = 0;
  virtual void gotoScene(HoScene* scene, ESceneElement* source) = 0;
  // The content's inventory item of that name, or null.
  virtual EInventoryItem* findInventoryItem(const char* name) = 0;
  // The script state shared by the content's script contexts.
  virtual HoScriptState* getScriptState() = 0;
  // The per-profile variable store of a profile slot (0 to 10), or null.
  virtual HoProfileVariables* getProfileVariables(int index) = 0;

  // Acquires, or drops one use of, the texture of the element held on the pointer.
  virtual void acquireTakenElementImage() = 0;
  virtual void releaseTakenElementImage() = 0;
  // False when nothing is held on the pointer; otherwise puts the held element back when it belongs to
  // the scene, and true.
  virtual bool dropTakenElementOfScene(HoScene* scene) = 0;

  // Drawing a scene asks for its particles and, in the HUD scene, the inventory bar and its arrows.
  virtual void drawParticlesOfScene(HoScene* scene) = 0;
  // The running particle instances of the scene that have an explicit depth, with those depths (the first
  // `capacity` of them); their number, which may exceed `capacity`.
  virtual int depthParticlesOfScene(HoScene* scene, HoParticleSystemInstance** instances, int32_t* depths,
                                    int capacity) = 0;
  // The particle and particle-instance pools and the particle multiplier ("particle_multiplier").
  virtual HoParticlePools* getParticlePools() = 0;
  virtual void stopParticlesOfElement(ESceneElement* element) = 0;
  virtual void drawInventoryBar() = 0;
  virtual void updateInventoryArrows() = 0;

  // The application's calls: a signal of the active scene's script raised, the active scene's
  // "#e_content_loading_percentage" set, and a key, character or button event handed to the focused text
  // input of the active scene (false when none took it).
  virtual void raiseInActiveScene(const char* signalName) = 0;
  // A function of the global script called by its name (the game's "on_cleanup" when the window closes).
  virtual void callGlobalFunction(const char*) {}
  // A function of a script called (the global script's "on_forced_fullscreen_mode" that the application keeps).
  virtual void callScriptFunction(HoScriptFunction*) {}
  virtual void showLoadingPercentage(float percentage) = 0;
  virtual bool sendToFocusedTextInput(KWindowEvent* event) = 0;
  // A click reached something: the miss-click count starts again (and the penalty ends, `withPenalty`).
  virtual void resetMissClicks(bool withPenalty) = 0;
  // The global script's "#SAVE_VERSION" truncated (0 when not a number; 1 without a global script).
  virtual int saveVersion() = 0;
  // The hint search's question: a hidden-object scene whose game is not finished.
  virtual bool isUnfinishedHiddenObjectScene(HoScene* scene) = 0;
  // A scene owned by an interactive hidden-object scene has been initialised: its "iho_" elements become
  // pieces of the owner's items.
  virtual void bindIhoPieces(HoScene* ihoScene, HoScene* scene) = 0;

  // Saves. The pool of the values that reads of saves create; a save archive handed to the content's
  // save-writer thread, which owns the job from then on; the profile list read again (a pushed content
  // taken back into play).
  virtual EValueBlockPool* getValuePool() = 0;
  virtual void queueZipData(ZipData* job) = 0;
  // Every file of the save folder `folder` (its full path) is queued: the writer may write them as one set.
  virtual void closeSaveSet(const std::string& folder) = 0;
  virtual void loadProfilesList() = 0;
  // Waits until every save file queued so far is written (another content is about to read them).
  virtual void finishQueuedSaves() {}

  // Identity.
  HoApplication* application = nullptr;
  const char* name = nullptr;    // interned
  const char* folder = nullptr;  // interned
  int lazyLoad = 0;              // "lazy_load"; scenes made while it is above 0 load on first use
  uint8_t xmlSaves = 0;          // "serialization.xml"
  // Cleared while the content's own load runs.
  std::atomic<uint8_t> loaded{0};

  // Scene registry.
  EArray<HoScene*, 0> scenes;  // every scene of the content, in creation order; owned
  HoScene *hudScene = nullptr, *pointersScene = nullptr;

  // Main scene and transition.
  HoScene* mainScene = nullptr;
  HoScene* activeScene = nullptr;
  HoScene* targetScene = nullptr;  // null: the start-up scene
  HoScene* closingScene = nullptr;
  int transitionState = kIdle;
  float transitionAlpha = 1.0f;  // 1: the main scene fully shown
  int32_t forcedTicks = 0;
  int32_t tickCounter = 0;
  HoSound* currentMusic = nullptr;
  // Camera bounce: amplitude, decay, frequency for x, then for y.
  float cameraBounce[2][3] = {{0, 1.0f, 0}, {0, 1.0f, 0}};

  // Mini-scenes, opened over the main scene in the lower ("#layer" below 2) or the upper stack.
  EArray<EMiniSceneInfo*, 0> lowerMiniScenes, upperMiniScenes;

  // Saves.
  HoSaveDocument* saveDocument = nullptr;  // owned

  // Hook functions of the global script.
  HoScriptFunction* untakeFunction = nullptr;
  // "on_forced_fullscreen_mode": the application keeps the one of the content in play.
  HoScriptFunction* forcedFullscreenFunction = nullptr;

  // Inventory items (the inventory's own part fills the list).
  EArray<EInventoryItem*, 0> inventoryItems;
  uint8_t countsFromFile = 0;  // item counts come from the content's count file
  const char* inventoryList = nullptr;  // interned path of the content's inventory list, once read
  uint8_t inventoryListExists = 0;

  // The pointer's state of the tick.
  EPointerState pointer;
  // The inventory item held on the pointer, or null; `setHeldItem` is its one writer.
  EInventoryItem* heldItem() const { return m_heldItem; }
  void setHeldItem(EInventoryItem* item) { m_heldItem = item; }
  // Taking and picking.
  ESceneElement* takenElement = nullptr;
  EValue hoPickValue;  // kept between hidden-object picks
  // Set when a taken hidden-object element was dropped on its visible target: placed there by the script, not
  // found. The engine sets it and nothing reads or clears it.
  uint8_t hoPlacedOnTarget = 0;
  KGraphic* overlayGraphic = nullptr;  // full-screen fills and the text caret
  float soundFade = 1.0f;  // multiplies the volume of every sound that is neither music nor exempt
  // The tasks whose hint blocks the hint search runs, and the portal whose scene it scans (null: none).
  EArray<HoScriptTask*, 0> hintTasks;
  ESceneElement* hintPortal = nullptr;
  uint8_t hintScanningPortal = 0;

 private:
  EInventoryItem* m_heldItem = nullptr;
};
