// One board of the second match-3 game: built on a scene element, laid out from a level record, and run
// once per logic tick (selection and dragging, swaps, lines, falls and slides, spawners, hints and
// reshuffles). It is also a script function value: scripts read its properties, pass it to the match-3
// commands and get it as the first argument of every board event.
#pragma once

#include <cstdint>

#include "SceneObjects/HoRenderable.h"
#include "core/EArray.h"
#include "core/EProducer.h"
#include "core/EValue.h"
#include "minigames/match3/EElement.h"
#include "script/HoScriptFunction.h"

class ESceneElement;
class HoScriptVariable;

namespace NSMatch3 {

class EField;
class EFigure;
class EMatch3;
struct EInfoTable;

// The board events, in the order of the events record.
enum EEvent : int32_t {
  kOnSelect = 0,
  kOnDiselect,
  kOnDrag,
  kOnMix,
  kOnMatch,
  kOnSpawn,
  kOnDrop,
  kOnDropToBorder,
  kOnIdleReset,
  kOnArrowNeeded,
  kEventCount
};

// One argument of a board event: its letter ('T' board, 'F' figure, 'A' array, 'd' number, '&' reference)
// and value; a reference also names the caller's cell that receives the parameter's final value.
struct EEventArgument {
  char letter;
  EValue value;
  EValue* reference = nullptr;
};

class ETable : public EElement, public HoScriptFunction {
 public:
  // Draws the board element's own picture, then the board's figures.
  class ERenderer : public HoSceneImage {
   public:
    ERenderer(ETable* owner, HoRenderable* previousRenderable);
    // The picture's own operations are the previous renderable's (a sheet or an animation keeps its frames).
    HoTexture* getTexture() override;
    KGraphic* getGraphic() override;
    void getSourceRect(float time, float* rect) override;
    bool getFrameInfo(float time, int* out) override;
    void acquire() override;
    void release() override;
    void drawImage(ESceneElement* element, float alpha, const float* source, const float* destination) override;
    void collectPreloadFiles(EArray<const char*, 0>* list) override;

    ETable* board;
    HoRenderable* previous;
  };

  // A figure that left its cell, with the frame counter at which it left.
  struct EDetachedFigure {
    EFigure* figure;
    uint32_t frame;
  };

  ETable(EMatch3* scene, ESceneElement* element, EArray<ESceneElement*, 0>* templates);
  ~ETable() override;

  void attach() override;
  void update() override;
  void start() override;
  void draw(float opacity) override;
  EValue* getPropertyAddress(const char* member, bool create = false) override;

  // Lays the board out from a level record (an invalid one is replaced by the built-in level).
  void setLevel(const EInfoTable* level);
  // Releases every figure and empties every list; the drop side returns to 2.
  void clear();

  // Figures: a clone of the kind's prototype appended to the draw list (null for an unknown kind); a figure
  // taken out of the draw list, reset and kept for reuse.
  EFigure* createFigure(int kind);
  void releaseFigure(EFigure* figure);
  // A fresh or reused figure, not yet initialised.
  EFigure* takeFigure();

  // Services of the commands and figures.
  void shuffle();
  void detachFigure(EFigure* figure, float sleepTime);
  void emitPulse(int column, int row, float strength, float radius);
  EValueArray* figuresOfIndex(int index);
  // Drop side set from outside (the "drop_side" command): stored, and every figure released.
  void setDropSideAndEmpty(float side);

  // Board geometry and the neighbour rule relative to the current drop side.
  EField* cellAt(int column, int row);
  EField* neighbour(EField* cell, int right, int down);
  EField* neighbourInDirection(EField* cell, int direction);
  EField* bottomRightCell();
  EField* topLeftCell();
  // A screen direction (0 up, 1 right, 2 down, 3 left) as a board direction.
  int boardDirection(int screenDirection) const;

  // Cell conditions.
  bool isIdleFigureCell(EField* cell) const;
  bool isSourceCell(EField* cell) const;
  bool isSwappableCell(EField* cell) const;
  bool hasMatchableFigure(EField* cell) const;
  bool isReceivingCell(EField* cell) const;

  // Lines through the cell: a line found fills the list (X first, then its runs) and gives true. With a
  // partner the partner's figure is tried at X; with `trial` any figure in an unlocked cell will do.
  bool findLine(EField* x, EArray<EField*, 0>& list, EField* partner, bool trial);
  // The moves that would make a line, at most 20, in the shared move list; how many the last search found.
  void findMoves();
  int knownMoves();
  // Whether the cell, or the cells against the drop above it, can give a figure (one answer per state of
  // the board: remembered until a figure moves).
  bool canDeliver(EField* cell);

  // Falling and spawning, hints and idle: steps of the update.
  void fall();
  void hintStep();

  // Swapping: a drag or press on the selected cell towards a board direction; the start of a swap; the end
  // of a swap when both figures arrived (false: the figures go back).
  void trySwapDirection(EField* cell, int direction);
  void startSwap(EField* a, EField* b);
  bool completeSwap(EField* a, EField* b);
  // Press logic for a cell (or none: a press outside the board).
  void pressCell(EField* cell);

  // Calls a board event; true when "#e_m3_return" afterwards holds a nonzero number.
  bool callEvent(EEvent event, EEventArgument* arguments, int count);
  bool callEvent(EEvent event, EFigure* figure);
  bool callBoardEvent(EEvent event);
  // A script array of the figures of the cells of a list, valid until the next update.
  EValueArray* figureArray(const EArray<EField*, 0>* cells);
  EValueArray* newScriptArray();
  void appendToScriptArray(EValueArray* array, const EValue& value);

  // Appends a cell to the landed list (once), to the cells-to-clear list (once).
  void addLanded(EField* cell);
  void addToClear(EField* cell);
  // "drop_speed": the number, 0 when it is not one (logged once per board).
  float dropSpeed();
  float hintTime() { return numberOr(hintTimeValue, 1000.0f); }

  uint32_t frameCounter = 0;
  ESceneElement* boardElement;
  EField* selectedCell = nullptr;
  EFigure* selectedFigure = nullptr;
  EArray<EField*, 0> cellsToClear;
  int32_t columns = 0, rows = 0;
  EValue columnsCountValue, rowsCountValue;
  EValue dropSideValue;
  int32_t currentSide = 2;
  EField* cells = nullptr;
  EArray<EFigure*, 0> kinds;
  EArray<EFigure*, 0> liveFigures;
  EProducer<EFigure> figurePool;
  EFigure* freeFigures = nullptr;
  bool started = false;
  EValue dropSpeedValue;
  HoScriptFunction* events[kEventCount] = {};
  HoScriptVariable* returnVariable = nullptr;
  EArray<EField*, 0> landedCells;
  // Pointer tracker.
  float pressX = 0, pressY = 0;
  bool pressed = false;
  EField* pressedCell = nullptr;
  EField* hoveredCell = nullptr;
  float hoverFade = 1.0f;
  EValue disableInputValue;
  EArray<ESceneElement*, 0>* templates;
  EProducer<EDetachedFigure> detachedPool;
  EArray<EDetachedFigure*, 0> detachedFree;
  EArray<EDetachedFigure*, 0> detached;
  ERenderer* renderer = nullptr;
  EValue* indexValue = nullptr;
  EFigure* selectionMarker = nullptr;
  EFigure* hintMarker = nullptr;
  EFigure* patternFigure = nullptr;
  EMatch3* match3Scene;
  int32_t idleCounter = 0;
  EValue hintTimeValue, hintDurationValue, hintArrowTimeValue, requiredDistanceValue;

 private:
  void copyElementTransform();
  void pointerStep();
  void processLandedCells();
  void checkBorder(EField* cell);
  void releaseMarkers();
  void recycleScriptArrays();
  void updateDetached();
  void sortLiveFigures();
  EFigure* makeMarker(const char* elementName);

  HoRenderable* previousRenderable = nullptr;
  bool dropSpeedWarned = false;
  int32_t hintTicks = 0;      // ticks since the hint marker was placed
  bool hintShowing = false;
  // Script arrays handed out since the last update, their items, and what is kept for reuse (from the
  // global script's pools, which outlive every scene).
  EArray<EValueArray*, 0> handedArrays, freeArrays;
  EArray<EValue*, 0> handedItems, freeItems;
  // canDeliver answers of the current board state, by cell: stamp of the generation they belong to.
  EArray<uint32_t, 0> deliverStamp;
  EArray<uint8_t, 0> deliverAnswer;
  uint32_t deliverGeneration = 1;

  friend class EField;
};

}  // namespace NSMatch3
