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
#include "game/HoGameSaves.h"
#include "game/HoHintSearch.h"
#include "game/HoHudTexts.h"
#include "game/HoInventoryBar.h"
#include "game/HoInventoryItem.h"
#include "game/HoMiniScenes.h"
#include "game/HoMusic.h"
#include "game/HoParticleRunner.h"
#include "game/HoPickingAnimations.h"
#include "game/HoPointerInput.h"
#include "game/HoPointerPicture.h"
#include "game/HoProfiles.h"
#include "game/HoSaveWriter.h"
#include "game/HoSceneTransition.h"
#include "SceneObjects/ESceneKeyPool.h"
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

// The value cells of the global script (and of the HUD scene's script) that the content reads and writes
// every tick, and the hook functions of the global script, looked up once at the load.
struct HoScriptGlobals {
  EValue *mainSceneValue = nullptr, *rootSceneValue = nullptr, *activeSceneValue = nullptr;
  EValue *transitionSceneValue = nullptr, *pausedValue = nullptr, *profileIndexValue = nullptr;
  EValue *saveDisabledValue = nullptr, *showHintValue = nullptr;
  EValue *taskValue = nullptr, *elementValue = nullptr, *instantHintsValue = nullptr;
  EValue *hintShownValue = nullptr, *hintForGlitterValue = nullptr, *hintElementValue = nullptr;
  EValue *hintElementItemValue = nullptr, *hintGlitterElementValue = nullptr;
  HoScriptFunction* genericDummyUseFunction = nullptr;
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
  bool dropTakenElementOfScene(HoScene* scene) override { return pointerInput.dropTakenElementOfScene(scene); }

  // Loading, on the content-change thread (`HoContentLoader`).
  void load();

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
  bool isMainSceneCovered();
  // The signal pass and the event pass over the scripts in play (a save made while a scene closes).
  void runSignalAndEventPasses();

  // Pointer and input dispatch: the steps of the tick from the active scene to the wheel signals.
  HoPointerInput pointerInput{this};

  // The content's own particle instances and the particle pools.
  HoParticleRunner particles{this};
  void stopParticlesOfElement(ESceneElement* element) override { particles.stopParticlesOfElement(element); }
  void drawParticlesOfScene(HoScene* scene) override { particles.drawParticlesOfScene(scene); }
  int depthParticlesOfScene(HoScene* scene, HoParticleSystemInstance** instances, int32_t* depths,
                            int capacity) override {
    return particles.depthParticlesOfScene(scene, instances, depths, capacity);
  }
  HoParticlePools* getParticlePools() override { return particles.pools(); }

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

  // The flights of picked pictures into the inventory bar.
  HoPickingAnimations pickings{this};

  // HUD messages and tooltips.
  HoHudTexts hudTexts{this};

  // The pointer: its picture (a system cursor or the software pointer), the held thing, the light.
  HoPointerPicture pointerPicture{this};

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

  // Cached global values (in the global script's context) and hook functions of the global script.
  HoScriptGlobals globals;
  // HUD pictures and elements.
  HoTexture* whiteTexture = nullptr;

  // ---- Profiles ----
  // The ten profile slots and their list. Lower layers ask for the list to be read again.
  HoProfiles profiles{this};
  void loadProfilesList() override { profiles.readProfilesList(); }

  // ---- Game-state saves ----
  // The current profile's saves of this content, their task states and the autosave. Values read from a
  // save are taken from its pool.
  HoGameSaves saves{this};
  EValueBlockPool* getValuePool() override { return saves.valuePool(); }
  uint8_t residentAcquired = 0;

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

 private:
  void createSceneTree(struct SceneFound* found, HoScene* owner);
  void releaseResidentScenes();
  HoSaveWriter writer;
  HoHintSearch hintSearch{this};
};

