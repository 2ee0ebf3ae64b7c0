// The first-generation match-3 scene: a board of cells filled with figures drawn from template elements.
// Two neighbouring figures swap by drag; a swap that lines up figures of one colour in one of 32 fixed
// patterns removes them, figures above fall (sliding diagonally around walls), spawner cells drop new
// figures by weighted lottery, a match of four or more turns the moved figure special, and bombs and
// thunderbolts clear their surroundings. A hint shakes a movable figure; a board without a move is cleared
// and refilled. The scene script configures the board through "#mg_match3Properties", drives it through five
// native functions and hears seven events. Every animation is an effect of the board (HoScenesMatch3Effects.h).
#pragma once

#include <bitset>
#include <cstdint>

#include "SceneObjects/HoScene.h"
#include "core/EArray.h"
#include "core/EValue.h"
#include "minigames/HoRecycledStorage.h"

class EContent;
class ESceneElement;
class HoRenderable;
class HoScriptCommand;
struct HoParticleSystemInstance;

class HoScenesMatch3 : public HoScene {
 public:
  class Effect;
  class EffectMove;
  class EffectShake;
  class EffectImplode;
  class EffectExpand;
  class EffectRemoveFigure;
  class EffectPingPong;
  class EffectChangeFigure;
  class EffectThunderbolt;
  class EffectBomb;
  class EffectTimer;
  class EffectShakeTable;
  struct Figure;
  struct Cell;

  // A plain doubly linked list of values; it owns its nodes, not the values.
  template <class T>
  struct LinkedList {
    struct Node {
      T value;
      Node* next;
      Node* previous;
      static void* operator new(std::size_t size) { return recycledAllocate(size); }
      static void operator delete(void* memory, std::size_t size) { recycledFree(memory, size); }
    };
    Node* first = nullptr;
    Node* last = nullptr;
    int32_t count = 0;

    LinkedList() = default;
    ~LinkedList() { clear(); }
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    void append(T value) {
      Node* node = new Node{value, nullptr, last};
      if (last) last->next = node; else first = node;
      last = node;
      count++;
    }
    void unlink(Node* node) {
      if (node->previous) node->previous->next = node->next; else first = node->next;
      if (node->next) node->next->previous = node->previous; else last = node->previous;
      count--;
      delete node;
    }
    void clear() {
      while (first) unlink(first);
    }
  };

  using Callback = void (*)(HoScenesMatch3* scene, Figure* figure);

  // One entry of "figures".
  struct FigureKind {
    ESceneElement* background = nullptr;
    ESceneElement* foreground = nullptr;
    uint32_t color = 0;
    uint32_t type = 0;
    int32_t dropChance = 0;  // clamped to 0 .. kMaxDropChance
  };

  // Figure type bits.
  enum : uint32_t {
    kFixed = 1,
    kShielded = 2,
    kPassable = 4,
    kSpecial = 16,
    kBomb = 32,
    kThunderbolt = 64,
    kLocked = 256,
  };
  // Cell type bits.
  enum : uint32_t { kSpawner = 1, kWall = 2, kNoSwapTarget = 4 };

  // One picture of a figure: a template element's picture with its own frame animation, duration and
  // particle instance.
  struct Layer {
    ESceneElement* templateElement = nullptr;
    HoRenderable* picture = nullptr;
    HoParticleSystemInstance* particles = nullptr;
    bool visible = false, animating = false;
    float record[4] = {};  // the frame record: left, top, right, bottom in texture pixels
    int32_t frame = 0;
    double lastAdvance = 0;  // play clock, ms; 0 when none
    float stepCounter = 0, duration = 0;
    float left = 0, right = 0, top = 0, bottom = 0;  // source rectangle
    float scaleX = 1, scaleY = 1;
    bool particlesOn = false;
  };

  struct Figure {
    bool free = true;
    bool moving = false, justArrived = false, destroying = false;
    Cell* cell = nullptr;
    float x = 0, y = 0, width = 0, height = 0;
    float scaleX = 1, scaleY = 1, angle = 0;
    int32_t drawLayer = 0;
    uint32_t color = 0, type = 0;
    float kindIndex = 0;
    uint32_t serial = 0;  // which use of the slot this is: every createFigure gives a new one
    Layer overlay, background, foreground;
    LinkedList<Effect*> effects;
    float screenLeft = 0, screenRight = 0, screenTop = 0, screenBottom = 0;
    float screenCentreX = 0, screenCentreY = 0, drawnWidth = 0, drawnHeight = 0;
  };

  struct Cell {
    bool occupied = false;
    Figure* figure = nullptr;
    int32_t column = 0, row = 0;
    float left = 0, top = 0, centreX = 0, centreY = 0;
    ESceneElement* topPicture = nullptr;
    ESceneElement* bottomPicture = nullptr;
    uint32_t type = 0;
    bool inputEnabled = true;
  };

  // The table element as the board was built from it (the board frame).
  struct Board {
    ESceneElement* table = nullptr;
    float width = 0, height = 0, left = 0, top = 0;
    float scaleX = 1, scaleY = 1, angle = 0, x = 0, y = 0;
  };

  // One row of the pattern table.
  struct Pattern {
    int32_t cells;
    uint32_t mark;
    int8_t offsets[6][2];
  };
  static const Pattern kPatterns[32];

  // Bounds of what a scene script can make the board allocate.
  static constexpr int32_t kMaxCells = 10000;
  static constexpr int32_t kMaxKinds = 256;
  static constexpr int32_t kMaxDropChance = 1000000;

  explicit HoScenesMatch3(EContent* owner);
  ~HoScenesMatch3() override;
  HoScenesMatch3(const HoScenesMatch3&) = delete;
  HoScenesMatch3& operator=(const HoScenesMatch3&) = delete;

  void update() override;
  void drawElements(float alpha, ESceneGroup* group, bool setWorldTransform) override;
  // The content's unload gives the scene a fresh script context: the board is freed and set up on it again.
  void unload() override;

  // The board's own initialisation (from the constructor, "match3_reset" and unloading).
  void initializeGame();
  // Frees the lottery, kinds, figure pool, cells and board record, and the scene's effects.
  void freeBoard();
  // Builds the board from a structured value; false (nothing built) when a step fails.
  bool loadProperties(const EValue* value);

  // The steps of a tick.
  void updateTutorialCells();
  void trackPointer();
  void hover();
  void press();
  void drag();
  // The pointer let go (not `HoScene::release`, which lets go of the scene's resources).
  void pointerReleased();
  void cellPass();
  void hintStep();

  // Board rules.
  Cell* cellAt(int column, int row);
  bool onBoard(int column, int row) const { return column >= 0 && row >= 0 && column < columns && row < rows; }
  void showSelection();
  void clearSelection();
  void trySwap(Figure* selectedFigure, int column, int row);
  // The first pattern row found for the figure at (column, row); -1 when none.
  int findPattern(Figure* figure, int column, int row);
  void removeMatch(Figure* figure);
  void destroyFigure(Figure* figure, bool makeSpecial, uint32_t mark);
  bool tryFall(Figure* figure);
  bool feedsCell(Cell* cell);
  void dropNewFigure(Cell* cell);
  Figure* createFigure(int kind, int column, int row);
  // Back to the pool: no cell, no pictures, no effects.
  void resetFigure(Figure* figure);
  Figure* findHint();
  // The lottery entry at a position (0 .. lotterySize - 1); -1 for an empty lottery.
  int lotteryEntry(int64_t position) const;
  // The cell (column, row) of the pointer; false when it is off the board.
  bool pointerCell(int* column, int* row) const;

  // Effects on figures: appended to the figure's list with the supersede rule.
  void startEffect(Effect* effect);
  // Effects of the scene's own list (thunderbolts, board shakes).
  void startSceneEffect(Effect* effect);
  // One pass over the scene's effect list (finished ones finish and go, the others step).
  void stepSceneEffects();
  void shakeFigure(Figure* figure, float amplitude);

  // Events.
  void fireFigureEvent(const char* name, Figure* figure, bool withOffsets);
  void fireEvent(const char* name);

  // Drawing (HoScenesMatch3Draw.cpp).
  void updateFigureTransform(Figure* figure);
  void drawFigures();
  void drawLayer(Layer* layer, float left, float top, float width, float height, float figureAngle);
  void setLayer(Figure* figure, Layer* layer, const FigureKind* kind, int index);
  void stepLayer(Layer* layer);
  void updateLayerParticles(Layer* layer, float x, float y);
  void clearLayer(Layer* layer, bool animating);
  double playClock() const;

  // Board state.
  EValue* pingPongSpeed = nullptr;
  EValue* pingPongOffset = nullptr;
  Board* board = nullptr;
  bool created = false;
  int32_t columns = 0, rows = 0;
  float movingSpeed = 20.0f;
  Cell* cells = nullptr;
  int32_t cellCount = 0;
  Figure* pool = nullptr;
  int32_t poolSize = 0;
  float cellWidth = 0, cellHeight = 0, cellDiagonal = 0, diagonalFactor = 1;
  FigureKind* kinds = nullptr;
  int32_t kindCount = 0;
  Figure *pressedFigure = nullptr, *selectedFigure = nullptr, *partnerFigure = nullptr, *hoveredFigure = nullptr;
  Figure* tutorial[3] = {};
  bool tutorialMode = false;
  int32_t tutorialDropIndex = 0;
  float pressX = 0, pressY = 0;
  uint32_t tickCounter = 0;
  float lastPointerX = 0, lastPointerY = 0, pointerX = 0, pointerY = 0;
  bool pressedEdge = false, releasedEdge = false, previousButton = false, pointerMoved = false;
  int32_t topDrawLayer = 3;
  uint32_t matched[6] = {};  // "matched2" .. "matched7"
  LinkedList<Effect*> sceneEffects;
  Figure* thunderboltPicture = nullptr;
  const FigureKind *selectionKind = nullptr, *explosionKind = nullptr, *specialMarkerKind = nullptr;
  uint32_t inputBlockedUntil = 0;
  // The drop lottery: kind k fills the positions from lotteryEnd[k - 1] (0 for the first) to lotteryEnd[k].
  int64_t* lotteryEnd = nullptr;
  int64_t lotterySize = 0;
  float hintTime = 200.0f;
  float hintTimer = 0;
  uint32_t destroyedCount = 0;
  uint32_t figureSerial = 0;
  Effect* boardShake = nullptr;
  // The pointer position and button as the tick reads them (the content's pointer, the application's
  // button); tests set them through the content and application.
  bool buttonDown() const;

  // Interned names, made at initialisation.
  struct Names {
    const char *onClick, *onSelected, *onMove, *onDroped, *onStartDestroying, *onDestroyed, *onResetFigures;
  } names = {};

 private:
  static void nativeReset(void* receiver, HoScriptCommand* argument);
  static void nativeFieldInputEnable(void* receiver, HoScriptCommand* argument);
  static void nativeHintPosition(void* receiver, HoScriptCommand* argument);
  static void nativeSkipTutorial(void* receiver, HoScriptCommand* argument);
  static void nativeChangeFigure(void* receiver, HoScriptCommand* argument);
  // Argument n (from 1) of a native call, for reading or writing; null when the call does not give it.
  EValue* nativeArgument(HoScriptCommand* argument, int n, bool write);
  void bindNatives();
  void reportOnce(const char* text);
  void buildBoard(ESceneElement* table, int columnCount, int rowCount);
  bool readKinds(const EValue* value);
  bool readFields(const EValue* value);
  void readSpecialKinds(const EValue* value);
  void makeLottery();

  // Runs a pass of the board; a "match3_reset" asked for by the events of a pass waits for its end.
  template <class F>
  void walking(F step) {
    m_walking++;
    step();
    m_walking--;
    if (m_walking == 0 && m_deferredReset) {
      m_deferredReset = false;
      const EValue given = m_deferredValue;
      resetNow(given.isNone() ? nullptr : &given);
    }
  }
  void resetNow(const EValue* given);

  int32_t m_walking = 0;
  bool m_deferredReset = false;
  EValue m_deferredValue;
  // The effect whose finish runs now: a figure returned to the pool meanwhile leaves it to its pass.
  Effect* m_finishing = nullptr;
  bool m_finishingOrphaned = false;
  bool m_tableReported = false;
  int32_t m_figureReported = -1;
  bool m_sizeReported = false;
  std::bitset<kMaxKinds> m_backgroundReported;
};

// The scene class's maker for the scene type resolver.
HoScene* createHoScenesMatch3(EContent* content);
