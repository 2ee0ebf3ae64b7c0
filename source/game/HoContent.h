// One content pack in play: its scene registry, loading, per-frame drawing and logic ticks, and the
// transition of its main scene.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "SceneObjects/HoParticleSystem.h"
#include "core/EArray.h"
#include "core/EContent.h"
#include "core/ENamedArray.h"
#include "core/ERecyclingProducer.h"
#include "core/EValue.h"
#include "game/HoCleanRebuild.h"
#include "game/HoContentHud.h"
#include "game/HoHintSearch.h"
#include "game/HoInventoryBar.h"
#include "game/HoInventoryItem.h"
#include "game/HoMiniScenes.h"
#include "game/HoMusic.h"
#include "game/HoSaveWriter.h"
#include "game/HoSceneTransition.h"
#include "SceneObjects/ESceneKeyPool.h"
#include "game/HoTasksDataStore.h"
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
class HoSaveStream;
class HoScene;
class HoScriptContext;
class HoScriptFunction;
class HoScriptTask;
class HoScriptCommand;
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

// The value of a variable of the scene's script by name (not created), or null.
const EValue* sceneScriptValue(HoScene* scene, const char* name);
// Ticks of a scene time in seconds ("#open_time", "#close_time"): 50 without a value, 0 for a value that
// is not a number, then never below 1.
int32_t sceneTimeTicks(const EValue& seconds);
// The zoom zones' bounce curve t[0] p + t[1] p^2 + ... + t[4] p^5.
float zoomBounce(float p, const float* t);

// Renames a file or folder that cannot be read to `path` + `suffix` (".corrupt"; a number is added when
// that exists), logged; the new path, or "" when it could not be moved.
std::string hoKeepAside(const std::string& path, const char* suffix);

// A tooltip's alpha: 1 whenever `left` is 25 or more, whatever `elapsed` (no fade-in then); otherwise
// faded in over the first 25 ticks of `elapsed` and, while `left` is above 0, out over its last 25 ticks.
float tooltipAlpha(float elapsed, float left);
// Characters of a tooltip text of `length` characters typed out after that many ticks at a typing speed
// (texts under 10 characters type as fast per character as one of 10).
int32_t typedCharacters(float ticks, int32_t length, float speed);

// The value cells of the global script (and of the HUD scene's script) that the content reads and writes
// every tick, and the hook functions of the global script, looked up once at the load.
struct HoScriptGlobals {
  EValue *mainSceneValue = nullptr, *rootSceneValue = nullptr, *activeSceneValue = nullptr;
  EValue *transitionSceneValue = nullptr, *pausedValue = nullptr, *profileIndexValue = nullptr;
  EValue *saveDisabledValue = nullptr, *showHintValue = nullptr, *pointerXValue = nullptr, *pointerYValue = nullptr;
  EValue *taskValue = nullptr, *elementValue = nullptr, *instantHintsValue = nullptr;
  EValue *hintShownValue = nullptr, *hintForGlitterValue = nullptr, *hintElementValue = nullptr;
  EValue *hintElementItemValue = nullptr, *hintGlitterElementValue = nullptr;
  HoScriptFunction *invalidUseFunction = nullptr, *genericDummyUseFunction = nullptr;
  HoScriptFunction* genericRightClickFunction = nullptr;
};

// The content's system scenes by their roles (null when the content has none).
struct HoSystemScenes {
  HoScene* gameScene = nullptr;  // the global script scene
  HoScene *imagesScene = nullptr, *overHudScene = nullptr, *systemMessagesScene = nullptr;
  HoScene *journalScene = nullptr, *particlesScene = nullptr, *inventoryScene = nullptr;
};

// State of the whole program, shared by every content: the transition's switch delay and content-change
// countdown, the fade back's music flag, and "disable_mouse".
struct HoProgramWide {
  int32_t switchDelay = -1;
  int32_t contentChangeCountdown = 0, contentChangeTotal = 0;
  uint8_t fadeBackMusic = 0;
  // "disable_mouse": the pointer is off for the whole program.
  std::atomic<uint8_t> mouseDisabled{0};
};

class HoContent : public EContent {
 public:
  // An empty content of that folder and name; reads its flags from "data/game.cfg" and loads nothing.
  HoContent(HoApplication* application, const char* folder, const char* name);
  ~HoContent() override;

  // The content behind the lower layers' view of it.
  static HoContent* of(EContent* content) { return static_cast<HoContent*>(content); }

  // Adds the preload files of every scene (and the content's task list with XML saves).
  virtual void collectPreloadFiles(EArray<const char*, 0>* list);

  // Scene registry.
  HoScene* createScene(const char* path, HoScene* owner, const char* sceneName, bool forceResident);
  void readScenesConfig();
  void loadScenes();
  // The content's scene of that interned name, or null.
  HoScene* findScene(const char* name) override;
  // Sets the main scene and the script's "##main_scene" and "##root_scene".
  void setMainScene(HoScene* scene) override;
  // The content's inventory item of that name, or null.
  HoInventoryItem* findInventoryItem(const char* name) override;
  // The scenes of the content that are loaded.
  EArray<HoScene*, 0>* getLoadedScenes() override;
  // The script state shared by the content's script contexts.
  HoScriptState* getScriptState() override { return &scriptState; }
  // The per-profile variable store of a profile slot (0 to 10), or null.
  HoProfileVariables* getProfileVariables(int index) override;
  // False without a main scene or when its "#no_hud" is a non-zero number.
  bool isHudShown();
  // The top mini-scene, else the main scene; null when none.
  HoScene* getActiveScene() override;
  // The element whose picture shows a held element: in a hidden-object scene the picked partner its
  // hidden-object record designates, else the element itself.
  static ESceneElement* heldPictureElement(ESceneElement* held);
  // Acquires, or drops one use of, the texture of the element held on the pointer.
  void acquireTakenElementImage() override;
  void releaseTakenElementImage() override;
  // False when nothing is held on the pointer; otherwise puts the held element back when it belongs to
  // the scene, and true.
  bool dropTakenElementOfScene(HoScene* scene) override;

  // Loading, on the content-change thread (`HoContentLoader`).
  void load();
  // Binds every scene's per-profile variables to the current profile's record (at the load, and when the
  // current profile changes).
  void bindProfileVariables();

  // The frame: drawing once, then the logic ticks of the frame.
  void render() override;
  void update() override;
  void tick();
  // Advances the clock of every playing clip of the application's video manager by one tick.
  void stepVideoManager();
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
  // The signal pass and the event pass over the scripts in play (a save made while a scene closes).
  void runSignalAndEventPasses();

  // Pointer and input dispatch, in the tick's order: the activity flags and the active scene, the hover
  // sounds' reset, the pointer step (with the generic click, the drag, Escape, the HUD input and the miss
  // counting), the miss handling after the script passes, the HUD update, the hover sounds' step and the
  // wheel signals.
  void updateActiveScene();
  // The active scene := the scene in play now (the top mini-scene, else the main scene), mirrored into the
  // script state and "##active_scene".
  void setActiveScene(HoScene* active);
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
  void stopParticlesOfElement(ESceneElement* element) override;
  void drawParticlesOfScene(HoScene* scene) override;
  int depthParticlesOfScene(HoScene* scene, HoParticleSystemInstance** instances, int32_t* depths,
                            int capacity) override;
  void releaseTransientEffects();

  // The main scene's transition and the fade layer.
  HoSceneTransition transition{this};
  void gotoScene(HoScene* scene, ESceneElement* source) override { transition.gotoScene(scene, source); }
  // A black rectangle over the whole screen at that opacity, through the "white" picture (the fade layer's
  // darkening, and the one under each mini-scene that is not transparent).
  void drawDarkening(float opacity);

  // The mini-scenes' opening, closing and zoom step.
  HoMiniScenes miniScenes{this};

  // The background music, requested by scenes and scripts and stepped once per tick.
  HoMusic soundtrack{this};

  // The inventory bar, its items and hooks. Lower layers ask for the arrows' update and the bar's drawing.
  HoInventoryBar inventory{this};
  void updateInventoryArrows() override { inventory.updateInventoryArrows(); }
  void drawInventoryBar() override { inventory.drawInventoryBar(); }

  // Picking animations.
  HoPickingAnimation* startPickingAnimation(int32_t kind, ESceneElement* source, HoInventoryItem* item,
                                            HoScriptSignal* arrival);
  void updatePickingAnimations();
  void drawPickingAnimations();
  void finishPickingAnimation(HoPickingAnimation* record);
  void finishPickingAnimations();
  void deliverPickedItem(HoPickingAnimation* record);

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
  HoCleanRebuild cleanRebuild{this};

  // Hints and location tasks.
  HoHintSearch& hints() { return hintSearch; }

  // A screenshot (PNG) of the next drawn frame written to the path; one request at a time, the last wins.
  void requestScreenshot(const char* path);
  // Writes the requested screenshot from the back buffer (the end of the frame's drawing); false when
  // there was none or it could not be read.
  bool writeRequestedScreenshot();
  std::string screenshotPath;

  HoParticlePools* getParticlePools() override { return &particlePools; }
  void raiseInActiveScene(const char* signalName) override;
  void callGlobalFunction(const char* functionName) override;
  void callScriptFunction(HoScriptFunction* function) override;
  void finishQueuedSaves() override { writer.flush(); }
  void showLoadingPercentage(float percentage) override;
  bool sendToFocusedTextInput(KWindowEvent* event) override;
  void resetMissClicks(bool withPenalty) override;
  int saveVersion() override;
  bool isUnfinishedHiddenObjectScene(HoScene* scene) override;
  void bindIhoPieces(HoScene* ihoScene, HoScene* scene) override;

  // Identity.
  EContentType* contentType = nullptr;

  // Flags of "data/game.cfg".
  uint8_t singleScene = 0;
  int32_t numberOfNeighbors = 1;
  HoConfiguration* unloadHelper = nullptr;

  // Scene registry.
  HoSystemScenes systemScenes;
  EArray<HoScene*, 0> loadedScenes;  // filled by getLoadedScenes

  // "cursor_speed".
  float cursorSpeed = 1.0f;

  // Program-wide transition counters and "disable_mouse".
  static HoProgramWide programWide;

  // Activity and time.
  double playClock = 0;  // milliseconds
  int32_t transitionCount = 0, flightCount = 0;
  uint8_t blocked = 0, tasksBlocking = 0;
  HoScriptState scriptState;  // also holds the busy and task-blocking counts and the waiting flag

  // Particles.
  EArray<HoParticleSystemInstance*, 0> runningParticles;
  float particleMultiplier = 1.0f;

  // Cached global values (in the global script's context) and hook functions of the global script.
  HoScriptGlobals globals;
  // HUD pictures and elements.
  HoTexture* whiteTexture = nullptr;
  HoTexture* tooltipTextures[3] = {};
  HoTexture* pointersTexture = nullptr;
  ESceneElement* pointerElements[16] = {};
  ESceneElement* pointerLightElements[16] = {};
  ESceneElement *pickupBack = nullptr, *pickupFront = nullptr;
  float messageMinAlpha = 0;
  ESceneElement *messageBack = nullptr, *faceIcon = nullptr, *messageText = nullptr;
  ESceneElement* objectiveTitles[10] = {};
  ESceneElement* objectiveTexts[10] = {};
  ESceneElement* completedTitles[10] = {};

  // ---- Profiles ----
  // Slot 0 stands for no profile; slots 1 to 10 are the profiles.
  static constexpr int kProfileSlots = 10;
  // The folder of the profile list and the saves: the game's state folder, or its "CE" sub-folder in the
  // collector's edition.
  std::string profileFolder();
  // "##profile_index" rounded half away from zero; 0 when it is not a number.
  int currentProfileSlot();
  // The slot's name when it can be part of a file name (a text without '/', '\', "..", control
  // characters or a leading '.'); null otherwise (logged when there is a name).
  const char* profileFileName(int slot);
  // Binds "##profile_name_01" to "##profile_name_10" to the slots' names, then reads the list.
  void initProfiles();
  void initProfileNames();
  // Reads the list; a list that exists but cannot be read is kept aside as "<list>.corrupt", the slots
  // are emptied and "on_corrupted_profiles_list" is called. False then.
  bool readProfilesList();
  void loadProfilesList() override { readProfilesList(); }
  // Writes the list (binary: a temporary file renamed over it, the previous one kept as ".bak"; XML:
  // queued for the save writer). False when it could not be written.
  bool saveProfilesList();
  bool serializeProfilesBinary(HoSaveStream* stream);
  bool serializeProfilesXml(HoSaveDocument* document);
  // Deletes the slot's save files of every content pack and empties the slot; false outside 1 to 10.
  bool deleteProfileFiles(int slot);
  // Deletes the slot and moves the later ones up; false outside 1 to 10.
  bool deleteProfile(int slot);
  // "select_profile": the slot becomes current and every scene's per-profile variables follow it.
  void selectProfile(int slot);

  // ---- Game-state saves ----
  // The current profile's save of this content: the file (binary) or folder (XML), its backup, "" when
  // the profile has no usable name.
  std::string profileSavePath(int slot);
  // Saves the current profile's state of this content; whether a save was made.
  bool saveProfile(bool force);
  // With "lazy_load": the save a completed task asked for, once the play is quiet.
  void autosaveStep();
  // A save file that could not be written: "##save_failed" := 1 for the scripts.
  void publishSaveFailure();
  // Loads one save into this content; a save that cannot be read is kept aside (".corrupt") and, when
  // there is one, the backup takes its place. False then.
  bool loadProfileFile(const char* path);
  // "load_profile": the current profile's save of the application's content being loaded, read into that
  // content; "profile_loaded" or "corrupted_profile" is raised here. Nothing when no content is being loaded.
  bool loadProfile();
  bool serializeBinary(HoSaveStream* stream);
  bool serializeXml(HoSaveDocument* document);
  // The quiet test of the non-forced save: nothing running, waiting or blocking.
  bool isQuietForSave();
  EValueBlockPool* getValuePool() override { return &saveValuePool; }
  EValueBlockPool saveValuePool;
  HoProfileVariables* profiles[11] = {};
  uint8_t residentAcquired = 0;
  HoTasksDataStore tasksStore{this};

  // ---- Save writer (XML saves) ----
  // Takes the job (the writer starts on the first); a queued job of the same path gets its text instead.
  void queueZipData(ZipData* job) override;
  // The writer may take the files of the folder's set (queued files of a set wait until it is closed).
  void closeSaveSet(const std::string& folder) override { writer.closeSet(folder); }
  HoSaveWriter& saveWriter() { return writer; }

  // The global script's value cell of a name, found or created.
  EValue* globalValue(const char* name);

  // The game-level native functions of the global script.
  void registerNativeFunctions();

  // Registered extras (not owned).
  EArray<ETickable*, 0> tickables;
  EArray<ERenderable*, 0> overlays;

  HoTexture* takenTexture = nullptr;  // the texture a use was taken of
  HoContentHud hud;
  // Scenes the single-scene save step writes next, and its request flag.
  EArray<HoScene*, 0> scenesToSave;
  uint8_t saveScenesRequested = 0;
  // The particle and particle-instance pools and the particle multiplier ("particle_multiplier").
  HoParticlePools particlePools;

 private:
  void createSceneTree(struct SceneFound* found, HoScene* owner);
  void releaseResidentScenes();
  HoSaveWriter writer;
  HoHintSearch hintSearch{this};
};

