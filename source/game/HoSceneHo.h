// The hidden-object scene: its "ho_" elements are objects to find from a list of entries, shown as a word
// list, a riddle box or a bar of silhouettes. "ho_do_init" starts the game; found objects play their found
// animation, then their entry is struck out; stages, iterations and the riddle stage follow until the game
// finishes.
#pragma once

#include <cstdint>

#include "SceneObjects/ESceneDrawHooks.h"
#include "SceneObjects/HoScene.h"
#include "core/EArray.h"
#include "core/EValue.h"
#include "game/HoRequiredElements.h"

class HoEffect;
class HoSceneElementHoInfo;
class HoSceneHOItem;
class HoScriptFunction;
class KTextFace;
struct HoParticleSystemInstance;

class HoSceneHo : public HoScene {
 public:
  explicit HoSceneHo(EContent* owner);
  ~HoSceneHo() override;

  // Scene operations this class replaces.
  void update() override;
  EValue* getPropertyAddress(const char* name) override;
  using HoScene::getPropertyAddress;
  void unload() override;
  void initialize() override;
  void setUp() override;
  bool serializeBinary(HoSaveStream* stream) override;
  bool serializeXml(HoSaveDocument* document) override;

  // The hidden-object scene behind a scene, or null.
  static HoSceneHo* of(HoScene* scene);
  bool hasHiddenObjectList() const override { return true; }
  bool isHiddenObjectStarted() const override { return started; }
  bool isHiddenObjectFinished() const override { return finished; }

  // "ho_do_init": (debug, visible entries, iterations).
  void startGame(int debug, int count, int iterations);
  // One stage: the list collected, chosen or cut to the iteration's group, ordered and laid out.
  void startStage(int debug, int count);
  // Deletes the entries, empties the silhouette bar and unbinds every element's record.
  void clearGame();
  // "goto_clean" rebuilds the scene: the list is emptied and its counters start again.
  void resetList();
  // Entries that still miss an object.
  int countUnfinishedItems();
  // Finds the first object, in list order, that is not found and not used by this operation before.
  void pickNextItem();
  // "ho_find_random_item".
  void findRandomItem();
  // The entry of that exact name, or null.
  HoSceneHOItem* findItem(const char* itemName);
  // Draws the list in its current form (word list, riddle box or silhouette bar).
  void drawHoList();

  // The steps of a stage and of a tick.
  void collectItems(int debug);
  void chooseItems(int debug, int slots);
  void startIteration();
  void orderItems(int n);
  void countTotalItemsBeforeChoice();
  void countTotalItemsAfterSetUp();
  void attachListBackground();
  void updateListTexts();
  void layoutList();
  void followDisableItems();
  void updateStrikeOut();
  void checkFinished();
  // The silhouette bar and the found animation.
  void switchListMode();
  void updateSilhouetteBar();
  void refillSilhouetteBar();
  void fitSilhouette(HoSceneHOItem* item);
  void pruneFoundParticles();
  void clearSilhouetteBar();
  void drawSilhouetteBar();
  void updateDisappearing();
  // The sand effect of a silhouette ended: its bar entry leaves the bar.
  static void removeHoItemOfElement(HoEffect* effect);

  // The text an entry shows: its localized name (owner scene name and entry name for a scene with an owner),
  // else its name without "ho_"; " (n)" with the elements left when several remain. Null without text
  // storage; the text is UTF-8 in `buffer`.
  const char* entryText(HoSceneHOItem* item, char* buffer, int size);
  // The characters of a struck-out text drawn grey: the line's length s less 10 units, over the text's width,
  // times its characters, within 0 .. characters.
  static int strikePrefixCharacters(float s, int characters, float width);
  // The counter under a silhouette of several objects: "found/parts".
  static void silhouetteCounter(const HoSceneHOItem* item, char* text, int size);
  // The riddle stage: exactly one entry and "#ho_is_riddle" is 1.
  bool isRiddleStage();

  // Particle instances the scene starts: from the content's pools, stepped by the scene and drawn in the
  // scene (`inScene`) or in the list; "stopping" one lets it fade out before it goes back to the pools.
  HoParticleSystemInstance* startParticles(const char* elementName, bool inScene);
  void stopParticles(HoParticleSystemInstance*& instance);
  void stopRecordParticles(HoSceneElementHoInfo* record);
  void stepParticles();
  void drawParticles(bool inScene);
  void releaseAllParticles();

  // Fields in the documented order.
  bool started = false;  // "_IsHOStarted"
  EArray<HoSceneHOItem*, 0> items;
  EArray<HoSceneHOItem*, 0> silhouetteBar;
  EArray<HoParticleSystemInstance*, 0> foundParticles;
  int32_t totalIterations = 0;    // "_HOTotalIterations"
  int32_t currentIteration = 0;   // "_HOCurrentIteration"
  int32_t visibleSlots = 12;      // "_HOTotalItems"
  EValue currentIterationValue;   // "current_iteration"
  int32_t iterationDeadline = 0;  // scene tick at which the next iteration starts; 0 when not waiting
  bool finished = false;          // "_IsHOFinished"
  EValue* blockRender = nullptr;
  EValue* overridePick = nullptr;
  HoScriptFunction* onFinished = nullptr;
  HoScriptFunction* onTake = nullptr;
  HoScriptFunction* onUntake = nullptr;
  HoScriptFunction* onFound = nullptr;
  HoScriptFunction* onEnableItem = nullptr;
  EValue* iterationsDelay = nullptr;
  EValue* foundObject = nullptr;
  EValue* nextSlotDelay = nullptr;
  EValue* isSilhouette = nullptr;
  EValue* silRefreshAfter = nullptr;
  EValue* disableItems = nullptr;
  HoScriptFunction* onPlaced = nullptr;
  HoScriptFunction* doInit = nullptr;
  bool silhouetteMode = false;
  int32_t silhouettePageDeadline = 0;
  EValue totalItems;                // "total_items"
  int32_t totalIterationsAtStart = 0;
  bool firstStart = true;
  float silCounterX = 0, silCounterY = 0;
  float silBoxW = 300, silBoxH = 300;

  // Reported "Missing element \"inventory_mho_background\"" once.
  bool missingBackgroundReported = false;
  // The riddle's reward element named by "#reward": a name of no element is logged once.
  HoRequiredElements required{this, "hidden-object"};

 private:
  // A running particle instance the scene owns, and where it is drawn.
  struct OwnedParticles {
    HoParticleSystemInstance* instance;
    bool inScene;
    bool stopped;
  };
  // Draws the scene's own particle instances after its elements.
  class ParticleHook : public ESceneDrawHook {
   public:
    explicit ParticleHook(HoSceneHo* owner) : m_scene(owner) {}
    bool beforeDraw(HoScene*) override { return true; }
    bool afterDraw(HoScene*) override;

   private:
    HoSceneHo* m_scene;
  };

  // The scene variable's value (not created), or null.
  const EValue* variable(const char* name);
  void deleteItems();
  // Entry texts and widths in the list font; the draw and the text step share them.
  float textWidth(KTextFace* face, const char* text);
  // The element of a record whose entry is in a visible slot.
  bool inVisibleSlot(HoSceneHOItem* item) const;
  void drawWordList(KTextFace* listFont, KTextFace* riddleFont);
  void relinkElement(ESceneElement* element, HoSceneHOItem* item);
  void bindFunctionsAndVariables();
  void finishDisappearing(ESceneElement* element, HoSceneElementHoInfo* record, ESceneElement* partner,
                          HoSceneElementHoInfo* partnerRecord, bool hidePartner);

  EArray<OwnedParticles, 0> m_particles;
  EArray<ESceneElement*, 0> m_foundParticleSilhouettes;  // the silhouette of each of foundParticles
  ParticleHook m_particleHook{this};
  bool m_bound = false;  // the scene's functions and variables are looked up
};

// The maker the scene type resolver calls for "ho", "mho" and names beginning "ho_" or "mho_".
HoScene* createHoSceneHo(EContent* content);
