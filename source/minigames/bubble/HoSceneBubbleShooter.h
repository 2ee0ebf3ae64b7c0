// The bubble shooter: a table holds a hexagonally packed grid of bubbles; the gun, aimed by the pointer,
// fires the current bubble, which flies straight, bounces off the side walls and sticks where it touches
// the grid (or the ceiling, when it is sticky). Three or more connected bubbles of one kind die, bubbles no
// longer hanging from the top row fall, new rows push the grid down, and a bubble below the death line
// ends the game with a reset. The scene script sets the game up through scene variables, hears eleven
// events and drives it through four native functions; the bubbles are drawn in place of the picture of the
// element "render".
#pragma once

#include <cstdint>

#include "SceneObjects/HoScene.h"
#include "core/EArray.h"
#include "game/HoRequiredElements.h"
#include "minigames/HoMiniGameSupport.h"

class EContent;
class HoRenderBubbleShuter;
class HoScriptCommand;
struct HoBubbleLevel;
struct HoBubbleLevelTable;

class HoSceneBubbleShooter : public HoScene {
 public:
  class Figure;
  struct Field;

  explicit HoSceneBubbleShooter(EContent* owner);
  ~HoSceneBubbleShooter() override;
  HoSceneBubbleShooter(const HoSceneBubbleShooter&) = delete;
  HoSceneBubbleShooter& operator=(const HoSceneBubbleShooter&) = delete;

  // One logic tick of the game (after the steps of the base update).
  void update() override;
  // Unloading by the content or a rebuild: the game's clearing, the base unload (elements and script
  // context), and the game initialised again on the fresh script context.
  void unload() override;

  // The game's own initialisation (from the constructor and after every reset): state, scene variables,
  // native functions, an empty level table, the disabled-row modifier.
  void initializeGame();
  // Deletes every bubble, field and level record; the elements and the script context stay.
  void clearGame();
  // The clearing, the initialisation and "onReset"; asked for during the game's own tick, it runs at the
  // tick's end.
  void resetGame();

  // The steps of the game, in the order of a tick.
  void setUpField();
  void aim();
  void switchBubbles();
  void flyBullet();
  void dropFalling();
  void animateDying();
  void checkMinimumRows();
  void checkGameEnd(bool forced);
  void fire();
  void loadNextBubble();
  void addRow();
  // The bubbles, dying, falling and flying, in that order (the draw of the "render" element).
  void drawBubbles(float alpha);

  // Grid and matching.
  Field* fieldAt(int column, int row);
  Field* nearestFreeField(float x, float y);
  // The neighbour fields of a field (up to six) into `out`; their number.
  int neighbours(Field* field, Field** out);
  void matchTest(Figure* bubble);
  void floatingTest();
  void bombTest();
  void cannonballPass(float x, float y);
  void newRowTest();

  // The level record played now (slot trunc("#_combination") when it holds one), else null.
  HoBubbleLevel* currentLevel();
  int templateCount() const;
  ESceneElement* templateAt(int kind) const;
  ESceneElement* tableElement() const;
  // A bubble of that kind into the field (nothing for a kind outside the template list).
  Figure* placeNewBubble(Field* field, int kind);

  // The state of the game, as the tests and the benchmark read it.
  bool setUpDone = false;
  EArray<Figure*, 0> attached, dying, falling;
  ESceneElement* renderElement = nullptr;
  HoBubbleLevelTable* levels = nullptr;
  bool levelsRead = false;
  int32_t busy = 0;
  EValueArray* templates = nullptr;
  Figure* bullet = nullptr;
  float bulletDx = 0, bulletDy = 0;
  float radius = 1, diameter = 2, rowHeight = 0;
  int32_t resetTime = 0;
  int32_t specialPosition = 0;
  int32_t specialRowCounter = 0;
  ESceneElement *gun = nullptr, *place0 = nullptr, *place1 = nullptr;
  int32_t currentKind = 0, nextKind = 0;
  EArray<Field*, 0> grid;
  int32_t columns = 0, rows = 0;
  float corners[8] = {};  // top-left, top-right, bottom-right, bottom-left
  float aimX = 0, aimY = 0;
  float lastHitX = 0, lastHitY = 0;
  bool parity = true;
  float shots = 0;
  bool cannonball = false;
  bool scratch[3] = {};
  int32_t levelCursor = 0;
  int32_t deathIndex = 0;
  float contactDistance = 0;
  int32_t cooldown = 0;
  int32_t disabledRowModifier = 0;

  // Values shared by every bubble shooter of the run: the pause of the dying step and the frame of the
  // last bounce off a non-sticky bubble.
  static int32_t dyingPause;
  static int32_t lastBounceFrame;

  // Interned names of the scene-script events and template properties, made at initialisation.
  struct Names {
    const char *onGunFired, *onGunAddFigure, *onGunChangeFigure, *onBulletHit, *onBulletWallHit, *onDestroyed,
        *onBubbleDrop, *onBubbleDroped, *onNewRow, *onStartReset, *onReset;
    const char *chance, *gunshotDisable, *cannonball, *bomb, *god, *square, *nodrop, *nosticky;
    const char *bubbleArray, *pointerX, *pointerY;
  } names = {};

 private:
  // The cells of the scene variables the game reads.
  struct Settings {
    EValue *table, *bulletSpeed, *dropSpeed, *stickyCeiling, *newBubblesAfter, *combination, *destroyingElement,
        *startWithRandomRows, *specialChance, *specialRow, *special, *minimumRows, *enable, *gunEnable;
  } settings = {};

  static void nativeReset(void* receiver, HoScriptCommand* argument);
  static void nativeEffectReset(void* receiver, HoScriptCommand* argument);
  static void nativeSwitch(void* receiver, HoScriptCommand* argument);
  static void nativeNewRow(void* receiver, HoScriptCommand* argument);

  void bindSettings();
  void bindNatives();
  void makeGrid();
  void initialFill();
  // n rows of random bubbles, made in place (initial) or as new top rows.
  void randomRows(int count, bool newRow);
  // A random kind whose template is none of cannonball, bomb, god and square; -1 after too many draws.
  int drawPlainKind();
  // A random kind that may go into the gun; -1 after too many draws.
  int drawGunKind();
  bool anyGunKind();
  // The field of column j of the last grid row, taken out and put in at index j as part of a new top row.
  Field* recycleLastRowField(int column, float x, float y);
  void shiftRowsDown();
  // The bullet sticks in the field (it joins the grid).
  void attachBullet(Field* field);
  // The bullet ends without a trace (the bottom, or no field to stick in).
  void dropBullet();
  bool hitTest(float x, float y);
  void bounceOff(Figure* bubble, float x, float y);
  void takeFromGrid(Figure* bubble);
  void announce(Figure* bubble);
  void fireBubbleEvent(const char* name, Figure* bubble);
  void fireBubbleEventAt(const char* name, int kind, float x, float y);
  void makeRenderProxy();
  void dropRenderProxy();
  void readLevels();
  float settingNumber(EValue* cell) const;
  // Runs a step of the game that walks its lists and fires events; natives that would change the lists
  // (reset, game end, new row), asked for by those events, wait until the outermost step is over.
  template <class F>
  void walking(F step);
  void runDeferred();

  // "render", "gun", "place_00" and "place_01": a missing one is logged once, and the game waits.
  HoRequiredElements m_required{this, "bubble shooter"};
  HoRenderBubbleShuter* m_proxy = nullptr;
  HoRenderable* m_renderOriginal = nullptr;
  HoTemplateHolds m_holds;
  EArray<Field*, 0> m_floodStack;
  EArray<uint8_t, 0> m_present;
  int m_walking = 0;
  bool m_deferredReset = false, m_deferredEnd = false, m_deferredRow = false;
  bool m_gunKindsReported = false, m_gridReported = false, m_plainKindsMissing = false;
};

// The scene class's maker for the scene type resolver.
HoScene* createHoSceneBubbleShooter(EContent* content);
