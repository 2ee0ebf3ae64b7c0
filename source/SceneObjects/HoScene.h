// Base of every scene: its elements, groups, keyframe tracks, script context, property bag and the pools
// all of these come from. The 41 virtual operations keep their order in every scene class.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "SceneObjects/EPropertiesArray.h"
#include "SceneObjects/ERenderable.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneElementHotspot.h"
#include "SceneObjects/ESceneElementProperty.h"
#include "SceneObjects/ESceneGroup.h"
#include "SceneObjects/ESceneKeyPool.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/KVector2.h"
#include "core/EArray.h"
#include "core/ENamedArray.h"
#include "core/EProducer.h"
#include "core/ETree.h"
#include "core/EValue.h"

class EContent;
class EInventoryItem;
class HoSaveDocument;
class HoSaveStream;
class HoSceneCamera;
class EUntangleStringLayer;
class HoScriptClosure;
class HoScriptContext;
template <class T>
class ENamedIndex;
struct ETaskInfo;

// Kind flags set when the content creates the scene; they choose the common scripts.
enum HoSceneKindFlag : uint32_t {
  kSceneGameplay = 1u << 0,
  kSceneZoomZone = 1u << 1,
  kSceneMiniGame = 1u << 2,
  kSceneHiddenObject = 1u << 3,
  kSceneInteractiveHiddenObject = 1u << 4,
  kSceneKho = 1u << 5,
  kSceneDialogue = 1u << 6,
  kSceneSystem = 1u << 7,
  kSceneCutScene = 1u << 8,
  kSceneLocation = 1u << 9,
  kScenePlus = 1u << 10,
  kSceneOtherHiddenObject = 1u << 11,
};

// The record of the scene named "main_menu".
struct HoSceneMainMenu {
  uint8_t leaving = 0;  // set by leaving, cleared by enter
};

// A pool of a class that its own part defines; made by the first take of that class.
struct HoScenePoolSlot {
  void* producer = nullptr;
  void (*destroy)(void* producer) = nullptr;

  template <class T>
  T* take() {
    if (!producer) {
      producer = new EProducer<T>();
      destroy = [](void* p) { delete static_cast<EProducer<T>*>(p); };
    }
    return static_cast<EProducer<T>*>(producer)->allocate();
  }
  void reset() {
    if (producer) destroy(producer);
    producer = nullptr;
  }
};

class HoScene : public ERenderable {
 public:
  // A function parameter of this scene's script whose function lives in an unloaded scene tree.
  struct ReferenceLink {
    EValue* slot;
    HoScene* scene;     // the function's scene
    const char* name;   // the function's name
  };
  // A per-profile variable parameter of this scene's script, re-pointed on a profile change.
  struct ProfileReference {
    const char* name;  // interned
    EValue* slot;
  };

  explicit HoScene(EContent* owner);

  // Virtual operations in their fixed order: update, draw, getDepth, destructor come from the bases.
  float getDepth() override;                                    // 3
  void update() override;                                       // 1
  // Every element's timeline step of the tick (the scene's update runs it first).
  void advanceTimelines();
  // Whether the timeline order was made from the element list as it is now.
  bool timelineOrderCurrent() const;
  // The full track pass and its plan.
  void applyAllTracks();
  bool trackPlanCurrent() const;
  void makeTrackPlan();
  void draw(float alpha) override;                              // 2
  ~HoScene() override;                                          // 4
  virtual EValue* getPropertyAddress(const char* name);         // 5
  virtual bool isLockedOnOpen();                                // 6
  virtual void loadAndLink();                                   // 7
  virtual void unload();                                        // 8
  virtual void afterLink();                                     // 9
  virtual void readSceneFile(const char* folder, const char* name);  // 10
  virtual void initialize();                                    // 11
  virtual void setUp();                                         // 12
  virtual void refresh();                                       // 13
  virtual void acquireResources();                              // 14
  virtual void releaseResources();                              // 15
  virtual void ensureLoaded();                                  // 16
  virtual void unloadTree();                                    // 17
  virtual void acquire();                                       // 18
  virtual void release();                                       // 19
  virtual void spareHook(EValue* value);                        // 20
  virtual void applyAnimationTracks(bool onlyChanged);          // 21
  virtual void refreshTracks();                                 // 22
  virtual void sortByDepth();                                   // 23
  virtual void sortByArea();                                    // 24
  virtual bool processInput();                                  // 25
  virtual void markItemElements();                              // 26
  virtual bool findHintElements(EArray<ESceneElement*, 0>* list);  // 27
  virtual void enter();                                         // 28
  virtual void entered();                                       // 29
  virtual void leaving();                                       // 30
  virtual void leave();                                         // 31
  virtual void open();                                          // 32
  virtual void opened();                                        // 33
  virtual void close();                                         // 34
  virtual void closed();                                        // 35
  virtual void drawInventoryCounters();                         // 36
  virtual EInventoryItem* findInventoryItem(const char* name);  // 37
  virtual void drawElements(float alpha, ESceneGroup* group, bool setWorldTransform);  // 38
  virtual bool serializeBinary(HoSaveStream* stream);                  // 39
  virtual bool serializeXml(HoSaveDocument* document);                 // 40
  virtual void collectPreloadFiles(EArray<const char*, 0>* list);      // 41
  // Hidden-object questions, answered by the hidden-object scene classes (game/): a hidden-object scene
  // with its list, an interactive one with its item bar, and whether a hidden-object game has started
  // or finished. A scene of another class is none of these.
  virtual bool hasHiddenObjectList() const { return false; }
  virtual bool hasHiddenObjectItemBar() const { return false; }
  virtual bool isHiddenObjectStarted() const { return false; }
  virtual bool isHiddenObjectFinished() const { return false; }

  // Lookups: a text that was never interned matches nothing; a lazy scene loads its tree first.
  ESceneElement* findElement(const char* name);
  ESceneGroup* findGroup(const char* name);
  HoTexture* getElementTexture(const char* name);
  // A new element of this scene copied from `source` under `name`, appended to the element and update
  // lists; it holds its own crop bounds, particle instance and resource uses.
  ESceneElement* createElement(ESceneElement* source, const char* name);
  // Moves the element, then its children (recursively, in update-list order), to the end of the update list.
  void moveSubtreeToEnd(ESceneElement* element);
  bool showsInventory();
  bool hasPendingCallbacks();
  // Runs pending completions one per round, least remaining ticks first; the number of rounds that ran one.
  int flushPendingCallbacks();
  // Pause and resume of the element videos (the content's pause and transitions).
  void pauseVideos();
  void resumeVideos();
  // Adds this scene, when lazy and not loaded, and the content's scenes it owns below `node`; sets their
  // loaded flags.
  void markTree(ETree<HoScene>* node);
  // Reads the scene's state from the content's save document (XML saves), once the save writer let go.
  void restoreSavedState();
  // "#runtime_loading" is the number 1, or the scene's override is set.
  bool isRuntimeLoading();
  // Whether the scene's resources are acquired element by element now (not left to their draws).
  bool holdsElementResources();
  // The content's scene of that name, or null (also without a content).
  HoScene* findContentScene(const char* name);
  HoScene* getRootScene();
  // Raises the scene script's signal of that name for the next signal pass.
  void raiseSignal(const char* signalName);
  // The first element of the update list that owns a text input with the focus; null when none.
  ESceneElement* findFocusedTextInput();

  // Calls of the script engine.
  const char* getName() { return fullName; }
  const char* getLocalName() { return fileName; }
  const char* getFolder() { return folder; }
  HoScene* getOwnerScene() { return ownerScene; }
  uint32_t getKindFlags() { return kindFlags; }
  HoScriptContext* getScriptContext() { return scriptContext; }
  void markChanged() { changed = 1; }
  // Storage of a scene member, else its property bag's value (created when asked); null otherwise.
  EValue* getPropertyAddress(const char* member, bool create);
  EArray<ReferenceLink*, 0>* getReferenceLinks() { return &referenceLinks; }
  void addProfileReference(const char* name, EValue* slot);
  bool isUntangleScene() const { return untangle != 0; }
  // A game-screen point in scene coordinates through the camera (the text input's clicks).
  void screenToScene(float* x, float* y);

  // Identity
  EContent* content;
  const char* fileName = nullptr;  // interned
  EValue localNameValue, nameValue;
  const char* fullName = nullptr;  // interned
  HoScene* ownerScene = nullptr;
  EValue parentSceneValue;
  HoScene* fadeToScene = nullptr;
  const char* folder = nullptr;  // interned
  ESceneGroup mainGroup;
  EValue mainGroupValue;

  // Content
  ENamedArray<ESceneElement*> elements;
  // While a save is read into the scene: an index of `elements` by name, which findElement answers from.
  ENamedIndex<ESceneElement>* restoreIndex = nullptr;
  ENamedArray<ESceneGroup*> groups;
  EArray<ESceneElementProperty*, 0> tracks;
  EArray<ESceneElement*, 0> updateList;
  HoScriptContext* scriptContext = nullptr;
  EPropertiesArray properties;
  EArray<ReferenceLink*, 0> referenceLinks;
  EArray<HoScriptClosure*, 0> pendingClosures;
  EArray<ProfileReference*, 0> profileReferences;

  // Flags and script-bound settings
  std::atomic<uint8_t> saving{0};  // set by the save writer thread
  uint8_t linked = 0, changed = 0;
  EValue backgroundMusic, backgroundMusicRandomSeek;
  uint32_t kindFlags = 0;
  uint8_t onDemandResources = 0, resourcesHeld = 0, leavingFlag = 0;
  EValue openTime, closeTime, backgroundFade, nonBlocking, inventoryHoW;
  uint8_t lazy = 0, loaded = 0, initializing = 0;
  uint8_t skipStarted = 0;  // the task-state store's record of "#skip_started"
  int32_t frameCounter = 0;
  // Whether the content's drawing of this scene as its main scene counts a frame as well; a game that counts
  // its delays in updates only turns it off.
  uint8_t countsDrawnFrames = 1;
  EValue zoomScale, zoomAlpha;
  HoSceneCamera* camera = nullptr;
  HoSceneMainMenu* mainMenuRecord = nullptr;
  uint8_t initialized = 0;
  float parallaxX = 0, parallaxY = 0;
  uint8_t tracksDirty = 1;
  // The pass over changed tracks: the mark count it saw last, and whether it must walk the lists next time
  // whatever the count says (a flag was left set, or the update list gained elements).
  uint32_t trackMarksSeen = 0;
  uint8_t changedTracksPending = 1;
  // The timeline pass walks the elements in memory order (the depth order visits them all over memory):
  // the element list as that order was last made from it, the order, and the elements whose play ended
  // in this pass (their completions queue afterwards, in depth order).
  std::vector<ESceneElement*> timelineSource, timelineOrder, timelineEnded;
  // The full track pass applies each update-list element's tracks right before its state update: the
  // lists and the track bindings the plan was made from, the tracks grouped by update-list element (the
  // end of each element's run), those of elements outside the list, and whether the plan holds (every
  // track writes a channel of its own element that no other element's state update reads).
  std::vector<ESceneElementProperty*> trackPlanSourceTracks, trackPlanTracks, trackPlanOthers;
  std::vector<ESceneElement*> trackPlanSourceUpdates;
  std::vector<int32_t> trackPlanEnds;
  uint32_t trackPlanBindings = 0;
  uint8_t trackPlanFused = 0;
  ENamedArray<ETaskInfo*> taskInfos;
  int32_t hintStamp = 0;
  uint8_t hasHintWork = 0;
  EValue noHud, noPointer, noInventory, layer;
  EValue zIndex;
  float drawAlpha = 1;
  EArray<void*, 0> preDrawHooks, postDrawHooks;
  HoScriptFunction* hoPunishment = nullptr;
  uint8_t runtimeLoadingOverride = 0, resourcesAcquired = 0;
  uint8_t untangle = 0;  // set by the untangle scene
  EUntangleStringLayer* untangleLayer = nullptr;  // the untangle scene's strings
  // Set by the content: its transition does not acquire the scene's resources on entry; the tree is
  // unloaded, or loaded again, when another location is entered; no darkening under it as a mini-scene.
  uint8_t noAcquireOnEntry = 0, unloadMark = 0, reloadMark = 0, transparent = 0;

  // Pools, emptied in reverse order.
  ESceneKeyPool<int32_t> keyTimePool;
  ESceneKeyPool<float> keyValuePool;
  EProducer<KVector2> vectorPool;
  // Elements are large (about 1.7 KB): buffers of 16, so that a small scene makes and clears few of them.
  EProducer<ESceneElement, 16> elementPool;
  EProducer<HoSceneImage> sceneImagePool;
  EProducer<HoAnimatedImage> animatedImagePool;
  HoScenePoolSlot drawableImagePool;
  HoScenePoolSlot customImagePool;  // pictures of the render command
  EProducer<ESceneElementProperty> trackPool;
  HoScenePoolSlot hoInfoPool;
  EProducer<ESceneElementHotspot> hotspotPool;
  EProducer<ESceneGroup> groupPool;
  EValueBlockPool valueBlockPool;

  uint8_t initializedOnce = 0, stencilUsed = 0;

  // Script property cells refreshed at each lookup.
  EValue scaleValue, xValue, yValue;

  // When set, every script text the scene generates for its elements is appended here (tools and tests).
  std::vector<std::string>* generatedTexts = nullptr;
  // Elements whose name or resource leads to a scene the content does not have (a portal, a zoom zone, a
  // hidden-object or mini-game scene): each with the scene name it leads to. The element gets no task.
  struct MissingSceneLink {
    ESceneElement* element;
    std::string sceneName;
  };
  std::vector<MissingSceneLink> missingSceneLinks;

 private:
  // Empties every pool, in reverse order of construction.
  void resetPools();
};
