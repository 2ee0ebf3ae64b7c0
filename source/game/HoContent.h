// One content pack in play: its scene registry, loading, per-frame drawing and logic ticks, and the
// transition of its main scene.
#pragma once

#include "script/HoWeakLink.h"

#include <atomic>
#include <cstdint>
#include <string>

#include "core/EArray.h"
#include "core/ENamedArray.h"
#include "core/ERecyclingProducer.h"
#include "core/HoParticleSystem.h"
#include "game/HoContentHud.h"
#include "script/EValue.h"
#include "script/HoScriptState.h"

class ERenderable;
class ESceneElement;
class ETickable;
class EValueBlockPool;
class HoApplication;
class HoConfiguration;
class HoInventoryItem;
class HoProfileVariables;
class HoSaveDocument;
class HoScene;
class HoScriptContext;
class HoScriptFunction;
class HoScriptTask;
class HoSound;
class KGraphic;
class HoTexture;
class HoScriptSignal;

// The kind of a content by its name: 10 "main", 20 "se", 30 "ce", 0 any other.
struct EContentType {
  explicit EContentType(const char* contentName);
  static int kindOf(const char* contentName);

  int kind = 0;
  char name[32] = {};
};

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

// The value of a variable of the scene's script by name (not created), or null.
const EValue* sceneScriptValue(HoScene* scene, const char* name);
// Ticks of a scene time in seconds ("#open_time", "#close_time"): 50 without a value, 0 for a value that
// is not a number, then never below 1.
int32_t sceneTimeTicks(const EValue& seconds);
// The zoom zones' bounce curve t[0] p + t[1] p^2 + ... + t[4] p^5.
float zoomBounce(float p, const float* t);

// A tooltip's alpha: faded in over the first 25 ticks of `elapsed`, out over the last 25 of `left`.
float tooltipAlpha(float elapsed, float left);
// Characters of a tooltip text of `length` characters typed out after that many ticks at a typing speed
// (texts under 10 characters type as fast per character as one of 10).
int32_t typedCharacters(float ticks, int32_t length, float speed);

// One queued save archive: its full path, the text of its entry "data.xml", and the scene whose file it
// is (null for a file of the whole content).
struct ZipData {
  std::string path;
  std::string text;
  HoScene* scene = nullptr;
};

class HoContent {
 public:
  // The main scene's transition states.
  enum TransitionState { kIdle = 0, kClosing = 1, kSwitching = 2, kOpening = 3, kContentChange = 4 };

  // An empty content of that folder and name; reads its flags from "data/game.cfg" and loads nothing.
  HoContent(HoApplication* application, const char* folder, const char* name);
  virtual ~HoContent();
  HoContent(const HoContent&) = delete;
  HoContent& operator=(const HoContent&) = delete;

  // Adds the preload files of every scene (and the content's task list with XML saves).
  virtual void collectPreloadFiles(EArray<const char*, 0>* list);

  // Scene registry.
  HoScene* createScene(const char* path, HoScene* owner, const char* sceneName, bool forceResident);
  void readScenesConfig();
  void loadScenes();
  // The content's scene of that interned name, or null.
  HoScene* findScene(const char* name);
  // Sets the main scene and the script's "##main_scene" and "##root_scene".
  void setMainScene(HoScene* scene);
  // The content's inventory item of that name, or null.
  HoInventoryItem* findInventoryItem(const char* name);
  // The scenes of the content that are loaded.
  EArray<HoScene*, 0>* getLoadedScenes();
  // The script state shared by the content's script contexts.
  HoScriptState* getScriptState() { return &scriptState; }
  // The per-profile variable store of a profile slot (0 to 10), or null.
  HoProfileVariables* getProfileVariables(int index);
  // False without a main scene or when its "#no_hud" is a non-zero number.
  bool isHudShown();
  // The top mini-scene, else the main scene; null when none.
  HoScene* getActiveScene();
  // Acquires, or drops one use of, the texture of the element held on the pointer.
  void acquireTakenElementImage();
  void releaseTakenElementImage();
  // False when nothing is held on the pointer; otherwise puts the held element back when it belongs to
  // the scene, and true.
  bool dropTakenElementOfScene(HoScene* scene);

  // Loading, on the content-change thread.
  void load();

  // The frame: drawing once, then the logic ticks of the frame.
  void render();
  void update();
  void tick();
  // Calls the operation on every scene in play, in pass order.
  template <class F>
  void forEachSceneInPlay(F operation);
  // Calls the operation on every script in play, in pass order.
  template <class F>
  void forEachScriptContext(F operation);
  // Calls the operation on every element of the element passes.
  template <class F>
  void forEachElementInPlay(F operation);
  bool isMainSceneCovered();

  // Pointer and input dispatch, in the tick's order: the activity flags and the active scene, the hover
  // sounds' reset, the pointer step (with the generic click, the drag, Escape, the HUD input and the miss
  // counting), the miss handling after the script passes, the HUD update, the hover sounds' step and the
  // wheel signals.
  void updateActiveScene();
  void resetHoverSounds();
  void processPointer();
  void sendGenericClick();
  void updateDraggedElement();
  void processEscape();
  // True when the HUD claims this tick's pointer.
  bool processHudInput();
  void checkOverclick();
  void processMiss();
  void updateHud();
  void stepHoverSounds();
  void raiseWheelSignals();
  // Gives the scene's input pass its probe of the element events; whether the scene consumed the input.
  bool runSceneInput(HoScene* scene);

  // Particles.
  HoParticleSystemInstance* startParticles(const char* elementName);
  HoParticleSystemInstance* startParticlesOnElement(ESceneElement* element, bool addToRunning);
  void updateParticles();
  void stopParticlesOfElement(ESceneElement* element);
  void drawParticlesOfScene(HoScene* scene);
  void releaseTransientEffects();

  // Transitions.
  void gotoScene(HoScene* scene, ESceneElement* source);
  void updateSceneTransition();
  void applySceneMusic(HoScene* scene);

  // Mini-scenes: opened over the main scene as a record of the lower ("#layer" below 2) or upper stack.
  // A plus scene that is open closes instead; an open scene moves to the top of its stack.
  void openMiniScene(HoScene* scene, ESceneElement* source, bool transparent);
  // Closes the scene (null: the top one) over `duration` ticks (negative: its "#close_time"; 0: at once).
  void closeMiniScene(HoScene* scene, int duration);
  // Closes every mini-scene whose "#e_block_autoclose" is not set and gives its script one quick pass.
  void closeAllMiniScenes();
  // The zoom step of every record, then the records whose closing ended are deleted.
  void updateMiniScenes();
  void updateMiniSceneZoom(EMiniSceneInfo* info);
  // The stack a scene opens in, by its "#layer".
  EArray<EMiniSceneInfo*, 0>& miniSceneStack(HoScene* scene);
  // The last mini-scene of the upper stack, else of the lower one; null when none is open.
  HoScene* topMiniScene();

  // The music step: display settings, voices, the music factor, fades between musics and the volume.
  void updateMusic();

  // Inventory: the items of the list files, the bar, its scrolling, slide and arrows.
  void loadInventory();
  void prepareInventoryItems();
  void addToInventoryBar(HoInventoryItem* item);
  void removeFromInventoryBar(HoInventoryItem* item);
  // Per tick: scrolling and the layout of the bar items (the bar's scrolling step).
  void updateInventoryScrolling();
  void updateInventorySlide();
  void updateInventoryArrows();
  void updateItemFades();
  void resetInventoryBar();
  void moveInventoryPanel(int32_t from, int32_t to);
  bool isPointerInInventoryZone();
  // The bar's part of the HUD input: hovering, taking and arrow clicks (`clicked`: the element clicked
  // this tick, or null).
  void processInventoryBarInput(ESceneElement* clicked);
  void drawInventoryBar();
  // Calls a global inventory hook with one number argument, or none when `hasArgument` is false.
  void callInventoryHook(int hook, bool hasArgument, float argument);
  enum InventoryHook {
    kHookTakeItem = 0, kHookPickItem, kHookPickedItem, kHookScrolling, kHookUse, kHookDiaryPicked, kHookHoverItem,
    kHookScroll, kHookScrollBegin, kHookScrollEnd, kHookSlideIn, kHookSlideOut
  };

  // Picking animations.
  HoPickingAnimation* startPickingAnimation(int32_t kind, ESceneElement* source, HoInventoryItem* item,
                                            HoScriptSignal* arrival);
  void updatePickingAnimations();
  void drawPickingAnimations();
  void finishPickingAnimation(HoPickingAnimation* record);
  void finishPickingAnimations();
  void deliverPickedItem(HoPickingAnimation* record);
  // A picking flight carrying an item is running.
  bool isItemFlying();

  // HUD messages and tooltips.
  // The message: the normal one, or the top one, for that many ticks (a time of the fade or less fades the
  // message out from its brightness).
  void showMessage(const char* text, int32_t ticks, bool top);
  // The message's fade, once per tick.
  void updateMessage();
  // The message's brightness 0..1.
  float messageAlpha();
  // The tooltip and item-tooltip timers, once per tick.
  void stepTooltipTimers();
  // Chooses the pointer tooltip's text of this frame (what is hovered) and updates its timers.
  void chooseTooltipText();
  // Draws the pointer tooltip's plane and typed text at the pointer (game coordinates less the screen offset)
  // plus the offsets.
  void drawTooltip(float pointerX, float pointerY, float offsetX, float offsetY, const char* text, int32_t timer,
                   int32_t fadeOut);
  // Shows the item's name in the item tooltip for a number of ticks; hides it.
  void showItemTooltip(HoInventoryItem* item, int ticks);
  void hideItemTooltip();
  // Draws the item tooltip of the item of that name.
  void drawItemTooltip(const char* itemName);

  // The pointer: its picture (a system cursor or the software pointer), the held thing, the light.
  void drawPointer();
  void updatePointerLights();
  // The pointer index and alpha of this frame from what is under the pointer and what is held.
  int32_t choosePointerIndex(float* alpha);
  // Reads "cursors/pointer_NN.cur" into the HUD's system cursors.
  void loadCursors();

  // "goto_clean": the target and its sub-scenes are rebuilt from their files once the script passes of
  // the tick are over, then the main scene changes to the target.
  void requestCleanRebuild(HoScene* target, HoContent* listOwner, bool whileLoading);
  void runCleanRebuild();
  HoScene* cleanTarget = nullptr;
  HoContent* cleanListOwner = nullptr;
  uint8_t cleanRequested = 0, cleanWhileLoading = 0;

  // Services of the other parts of the game flow.
  void loadProfilesList() HO_WEAK_LINK;
  EValueBlockPool* getValuePool() HO_WEAK_LINK;
  void queueZipData(ZipData* job) HO_WEAK_LINK;
  // The running particle instances of the scene that have an explicit depth, with those depths (at most
  // `capacity`); their number.
  int depthParticlesOfScene(HoScene* scene, HoParticleSystemInstance** instances, int32_t* depths,
                            int capacity) HO_WEAK_LINK;
  void initProfiles() HO_WEAK_LINK;
  void saveProfile(bool force) HO_WEAK_LINK;
  void saveProfilesList() HO_WEAK_LINK;
  void autosaveStep() HO_WEAK_LINK;
  void startSaveWriter() HO_WEAK_LINK;
  void loadTaskStates() HO_WEAK_LINK;
  void registerNativeFunctions() HO_WEAK_LINK;
  // Location-task check of a scene (or of none) into a result cell.
  void checkLocationTasks(EValue* result, HoScene* scene) HO_WEAK_LINK;
  void stepVideoManager() HO_WEAK_LINK;
  // Offers an element (none for a task's own hint blocks), with the item to use on it, to the hint search;
  // false when it took nothing.
  bool addHintCandidate(ESceneElement* element, HoInventoryItem* item) HO_WEAK_LINK;
  // Appends a record (element, scene) to the hint search's portals-to-visit queue (`zoomZone`) or its
  // scenes-to-visit queue; whether the visited queue holds a record of the scene.
  void queueHintVisit(ESceneElement* recordElement, HoScene* scene, bool zoomZone) HO_WEAK_LINK;
  bool hintVisited(HoScene* scene) HO_WEAK_LINK;

  // Identity.
  HoApplication* application = nullptr;
  const char* name = nullptr;    // interned
  const char* folder = nullptr;  // interned
  EContentType* contentType = nullptr;

  // Flags of "data/game.cfg".
  int lazyLoad = 0;  // "lazy_load"; scenes made while it is above 0 load on first use
  uint8_t singleScene = 0;
  int32_t numberOfNeighbors = 1;
  uint8_t xmlSaves = 0;  // "serialization.xml"
  HoConfiguration* unloadHelper = nullptr;

  // Scene registry.
  EArray<HoScene*, 0> scenes;  // every scene of the content, in creation order; owned
  HoScene* gameScene = nullptr;  // the global script scene
  HoScene *imagesScene = nullptr, *hudScene = nullptr, *overHudScene = nullptr, *systemMessagesScene = nullptr;
  HoScene *journalScene = nullptr, *particlesScene = nullptr, *inventoryScene = nullptr;
  HoScene* pointersScene = nullptr;
  EArray<HoScene*, 0> loadedScenes;  // filled by getLoadedScenes

  // Main scene and transition.
  HoScene* mainScene = nullptr;
  HoScene* activeScene = nullptr;
  HoScene* targetScene = nullptr;  // null: the start-up scene
  ESceneElement* sourceElement = nullptr;
  int transitionState = kIdle;
  int32_t transitionElapsed = 0, transitionDuration = 0;
  float transitionAlpha = 1.0f;  // 1: the main scene fully shown
  HoScene* reopenZoomZone = nullptr;
  ESceneElement* reopenSource = nullptr;
  HoScene* closingScene = nullptr;
  // Music requests.
  HoSound* currentMusic = nullptr;
  HoSound* requestedMusic = nullptr;
  uint8_t musicChangePending = 0, hasMusic = 0, musicRandomSeek = 0;  // hasMusic: the requested one loops
  float musicVolumeFactor = 1.0f;  // the song's own volume
  // The music step: the playing music's level before the factor, and whether its target follows the
  // transition's progress.
  float musicLevel = 0;
  uint8_t musicFollowsTransition = 0;
  // The music factor in use, shared by every content.
  static float musicFactor;
  // The camera bounce of the closing zoom.
  uint8_t cameraBounceOn = 0;
  // Camera bounce: amplitude, decay, frequency for x, then for y.
  float cameraBounce[2][3] = {{0, 1.0f, 0}, {0, 1.0f, 0}};
  float cursorSpeed = 1.0f;

  // Program-wide transition counters.
  static int32_t switchDelay;
  static int32_t contentChangeCountdown, contentChangeTotal;
  static uint8_t fadeBackMusic;
  // "disable_mouse": the pointer is off for the whole program.
  static std::atomic<uint8_t> mouseDisabled;

  // Mini-scenes.
  EArray<EMiniSceneInfo*, 0> lowerMiniScenes, upperMiniScenes;
  // The zoom zones' bounce ("scenes.zoom_zones.bounce"), with the coefficients of p to p^5, read at each
  // opening.
  static constexpr float kZoomBounceDefaults[5] = {-0.3f, 5.1f, -5.0f, 2.5475f, -1.3475f};
  uint8_t zoomBounceOn = 0;
  float zoomBounceCoefficients[5] = {-0.3f, 5.1f, -5.0f, 2.5475f, -1.3475f};

  // Activity and time.
  int32_t tickCounter = 0;
  double playClock = 0;  // milliseconds
  int32_t forcedTicks = 0;
  int32_t transitionCount = 0, flightCount = 0;
  uint8_t blocked = 0, tasksBlocking = 0;
  HoScriptState scriptState;  // also holds the busy and task-blocking counts and the waiting flag

  // Particles.
  EArray<HoParticleSystemInstance*, 0> runningParticles;
  float particleMultiplier = 1.0f;

  // Cached global values (in the global script's context).
  EValue *mainSceneValue = nullptr, *rootSceneValue = nullptr, *activeSceneValue = nullptr;
  EValue *transitionSceneValue = nullptr, *pausedValue = nullptr, *profileIndexValue = nullptr;
  EValue *saveDisabledValue = nullptr, *showHintValue = nullptr, *pointerXValue = nullptr, *pointerYValue = nullptr;
  EValue *inventoryIndexValue = nullptr, *inventorySceneValue = nullptr, *taskValue = nullptr, *elementValue = nullptr;
  EValue *overrideInventoryAnimValue = nullptr, *forceInventoryValue = nullptr, *instantHintsValue = nullptr;
  EValue *hintShownValue = nullptr, *hintForGlitterValue = nullptr, *hintElementValue = nullptr;
  EValue *hintElementItemValue = nullptr, *hintGlitterElementValue = nullptr;
  // Hook functions of the global script.
  HoScriptFunction *invalidUseFunction = nullptr, *genericDummyUseFunction = nullptr;
  HoScriptFunction* genericRightClickFunction = nullptr;
  HoScriptFunction* untakeFunction = nullptr;
  HoScriptFunction* inventoryFunctions[13] = {};
  // HUD pictures and elements.
  HoTexture* whiteTexture = nullptr;
  HoTexture* tooltipTextures[3] = {};
  HoTexture* pointersTexture = nullptr;
  ESceneElement* pointerElements[16] = {};
  ESceneElement* pointerLightElements[16] = {};
  ESceneElement *pickupBack = nullptr, *pickupFront = nullptr, *inventoryBackground = nullptr;
  ESceneElement *hudInventoryBackground = nullptr, *hudInventoryLeft = nullptr, *hudInventoryRight = nullptr;
  float inventoryOrigin[2] = {};
  float messageMinAlpha = 0;
  ESceneElement *messageBack = nullptr, *faceIcon = nullptr, *messageText = nullptr;
  ESceneElement* objectiveTitles[10] = {};
  ESceneElement* objectiveTexts[10] = {};
  ESceneElement* completedTitles[10] = {};

  // Profiles and saves.
  HoProfileVariables* profiles[11] = {};
  HoSaveDocument* saveDocument = nullptr;  // owned
  uint8_t residentAcquired = 0;
  uint8_t writerStop = 0;

  // Registered extras (not owned).
  EArray<ETickable*, 0> tickables;
  EArray<ERenderable*, 0> overlays;
  // Inventory items (the inventory's own part fills the list).
  EArray<HoInventoryItem*, 0> inventoryItems;

  // Cleared while the content's own load runs.
  std::atomic<uint8_t> loaded{0};

  // Pointer state, filled by the active scene's input pass every tick.
  float pointerX = 0, pointerY = 0;  // the pointer in game coordinates, set by the pointer step
  uint8_t clicked = 0;       // the button went down this tick
  uint8_t eventMarking = 0;  // the scene script's event pass marks elements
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
  // The drag record's ticks held, started flag (0 or 1) and minimum ticks held (always 0); reset when the
  // scene's input pass records a drag.
  float dragValues[3] = {};
  ESceneElement* clickedElement = nullptr;
  ESceneElement* interactionElement = nullptr;  // the third element whose picture glows
  uint8_t useAttempt = 0;  // a click while an item or element was held (the drop attempt)
  float counterFactor = 1.0f;
  ESceneElement* hoveredElement = nullptr;
  ESceneElement* textFocusElement = nullptr;
  uint8_t inputBlocked = 0;
  HoInventoryItem* heldItem = nullptr;
  EArray<HoInventoryItem*, 0> inventoryBar;    // the items shown in the inventory bar
  // Taking and picking.
  ESceneElement* takenElement = nullptr;
  HoTexture* takenTexture = nullptr;  // the texture a use was taken of
  HoContentHud hud;
  // Scenes the single-scene save step writes next, and its request flag.
  EArray<HoScene*, 0> scenesToSave;
  uint8_t saveScenesRequested = 0;
  EValue hoPickValue;                              // kept between hidden-object picks
  uint8_t placed = 0;
  uint8_t countsFromFile = 0;  // item counts come from the content's count file
  ESceneElement* eventElement = nullptr;
  KGraphic* overlayGraphic = nullptr;  // full-screen fills and the text caret
  float soundFade = 1.0f;  // multiplies the volume of every sound that is neither music nor exempt
  // The particle and particle-instance pools and the particle multiplier ("particle_multiplier").
  HoParticlePools particlePools;
  // Element events: the pointer slots of the tick besides those above (the topmost element under the
  // pointer and last tick's, hover enter and leave, the drag's start, dragging and drop), the pressed
  // element, whether a use was consumed and the item offered on a hovered target; the tasks whose hint
  // blocks the hint search runs, and the portal whose scene it scans (null: none).
  ESceneElement *topElement = nullptr, *previousTopElement = nullptr;
  ESceneElement *hoverEnterElement = nullptr, *hoverLeaveElement = nullptr;
  ESceneElement *dragStartElement = nullptr, *draggingElement = nullptr, *dragDropElement = nullptr;
  ESceneElement* pressedElement = nullptr;
  uint8_t useConsumed = 0;
  HoInventoryItem* offeredItem = nullptr;
  EArray<HoScriptTask*, 0> hintTasks;
  ESceneElement* hintPortal = nullptr;
  uint8_t hintScanningPortal = 0;

 private:
  void loadScenePhase();
  void registerScriptGlobals();
  void runScriptInitPhase();
  void lockResourcesPhase();
  void bindLocalizationGlobals();
  void bindProfileVariables();
  void readTunables();
  void switchMainScene();
  void applyCameraZoom();
  void drawFade();
  void drawDarkening(float opacity);
  void addPercentage(float share);
  void createSceneTree(struct SceneFound* found, HoScene* owner);
  void releaseResidentScenes();
  // The global script's value cell of a name, found or created.
  EValue* globalValue(const char* name);
};

