// The ball-chain shooter: a chain of coloured balls rolls along a curved path from its start towards its
// end; the gun shoots the next ball towards the pointer, a shot ball that touches the chain is inserted
// into it, three or more touching balls of one colour are destroyed, and the chain closes a gap by rolling
// back when the balls on both sides of it have the same colour. Bombs and slow balls spice the chain. The
// scene reads its settings from scene variables, takes its path, balls and gun from elements named by
// convention, reports to its script through named functions, and draws its balls in place of the picture
// of the element "render".
#pragma once

#include <cstdint>

#include "SceneObjects/HoScene.h"
#include "core/EArray.h"
#include "game/HoRequiredElements.h"
#include "minigames/HoMiniGameSupport.h"

class EContent;
class ESceneGroup;
class HoRenderImage;
class HoScriptCommand;

class HoSceneZuma : public HoScene {
 public:
  class Figure;

  // Ball types.
  enum Type : int32_t { kMarker = 0, kNormal = 1, kSpecial = 2, kSlow = 3, kBomb = 4 };

  explicit HoSceneZuma(EContent* owner);
  ~HoSceneZuma() override;
  HoSceneZuma(const HoSceneZuma&) = delete;
  HoSceneZuma& operator=(const HoSceneZuma&) = delete;

  void update() override;
  // Unloading by the content or a rebuild: the game's reset, the base unload (elements and script
  // context), and the game initialised again on the fresh script context.
  void unload() override;

  // State cleared, the placeholder ball made, the natives bound, the settings read.
  void initializeGame();
  // Deletes the balls, markers, bullet and path; initialises again when asked. Asked for during the game's
  // own tick, it runs at the tick's end.
  void reset(bool initializeAgain);

  // The set-up a content gives its scenes after loading them, tried again every tick until it succeeds.
  void setUp() override;
  // The steps of the game.
  void buildPath();
  void stepChain();
  void stepBullet();
  void stepDying();
  void fire();
  void reload();
  void swapBullets();
  void matchAt(int index);
  void destroyAt(int index);
  // The markers, balls, dying figures and bullet (the draw of the "render" element; not the scene's draw).
  void drawBalls(float alpha);

  // Path lookups; a position outside the path takes its nearest end.
  int pointCount() const { return m_pointCount; }
  float pointX(int position) const;
  float pointY(int position) const;
  float direction(int position) const;
  // The chain step's touching distance of two balls: half of each diameter, truncated.
  static int touching(const Figure* a, const Figure* b);
  bool ballsRotate() const { return setting(settings.ballsRotate) != 0; }
  int kindCount() const;
  ESceneElement* kindAt(int kind) const;
  int specialKindCount() const;
  ESceneElement* specialKindAt(int kind) const;

  // The state of the game, as the tests and the benchmark read it.
  bool ready = false;
  float pathLength = 0;
  EValueArray *mainPoints = nullptr, *ballKinds = nullptr, *specialKinds = nullptr;
  EArray<Figure*, 0> chain, dyingFigures, markers;
  ESceneElement* gun = nullptr;
  Figure* bullet = nullptr;
  Figure* placeholder = nullptr;
  bool inserting = false;
  ESceneElement *renderElement = nullptr, *bombTemplate = nullptr, *slowTemplate = nullptr;
  int32_t spawnPosition = 100;
  float spawned = 0;
  float bulletDx = 1, bulletDy = 1;
  int32_t insertionIndex = -1;
  ESceneElement *place0 = nullptr, *place1 = nullptr;
  int32_t currentKind = 0, nextKind = 1;
  float slowCounter = 0;
  ESceneGroup* barriers = nullptr;
  bool destroyed = false, specialDestroyed = false;
  bool rollingBack = false;

  // Values shared by every ball-chain scene of the run (one plays at a time): the fraction of a unit the
  // slow chain has moved, the point where the bullet hit, and the insertion's countdown and growth.
  struct Shared {
    float fraction = 0;
    float hitX = 0, hitY = 0;
    int32_t countdown = 0;
    int32_t ticks = 1;
    float growth = 0;
  };
  static Shared shared;

  // Interned names of the script functions, made at initialisation.
  struct Names {
    const char *onGunFired, *onHit, *onDestroyed, *onBallReachedEnd, *firstBallPosition, *haveSpecial;
    const char *ballArray, *pointerX, *pointerY, *x, *y;
  } names = {};

 private:
  struct Settings {
    EValue *enable, *specialChance, *bombRadius, *slowDuration, *bombChance, *slowChance, *startSpeed,
        *normalSpeedAfter, *normalSpeed, *backwardSpeed, *bulletSpeed, *ballsRotate;
    EValue *specialParticle, *destroyingParticle, *bombParticle, *barrierParticle, *slowParticle;
    EValue *mainPoints, *barriers, *clickIgnoreRegion;
  } settings = {};

  // Runs a step of the game that walks its lists and calls the script; a reset that the script asks for
  // meanwhile waits until the step is over.
  template <class F>
  void walking(F step);
  static void nativeReset(void* receiver, HoScriptCommand* argument);
  static void nativeSwap(void* receiver, HoScriptCommand* argument);

  void bindNatives();
  void readSettings();
  float setting(EValue* cell) const { return cell ? numberOf(*cell) : 0.0f; }
  ESceneElement* elementSetting(EValue* cell) const { return cell ? cell->asElement() : nullptr; }
  void hookDrawing();
  void unhookDrawing();
  void showKind(ESceneElement* place, int kind);
  Figure* newBall(int type, int colour);
  // The ball at chain index i leaves the path at its end ("onBallReachedEnd"); false for the placeholder
  // of a running insertion, which finishes the shot instead.
  bool leaveAtEnd(int i);
  void finishInsertion();
  void attachParticle(Figure* ball, EValue* particleSetting);
  void ballEvent(const char* name, Figure* ball);
  void firstBallEvent();
  void haveSpecialEvent();
  bool pointerInIgnoredRegion(float x, float y);
  void pointer(float* x, float* y);
  float gunAngle();

  EArray<float, 0> m_points;      // x, y pairs one unit apart
  EArray<float, 0> m_directions;  // degrees
  int m_pointCount = 0;
  // "render", "gun", "place_00" and "place_01": a missing one is logged once, and the game waits.
  HoRequiredElements m_required{this, "ball-chain"};
  HoRenderImage* m_renderer = nullptr;
  HoRenderable* m_renderOriginal = nullptr;
  HoTemplateHolds m_holds;
  int m_walking = 0;
  bool m_deferredReset = false;
  bool m_pathReported = false;
};

// The scene class's maker for the scene type resolver.
HoScene* createHoSceneZuma(EContent* content);
