// A figure of a match-3 board: a board node and, at the same time, a scene element that draws and animates
// like any element of the scene and that scripts see as an element value.
#pragma once

#include <cstdint>

#include "SceneObjects/ESceneElement.h"
#include "core/EArray.h"
#include "core/EValue.h"
#include "minigames/match3/EElement.h"

class EElementAnimation;

namespace NSMatch3 {

class EField;
class ETable;

class EFigure : public EElement, public ESceneElement {
 public:
  EFigure();
  ~EFigure() override;

  // Both bases' update and draw lead here.
  void update() override;
  void draw(float opacity) override;
  // "row", "column", "isAllowedDrop", "isAllowedSelect", "isAllowedMatch", "emit_pulse", "sleep_time", a
  // sub-figure by its element's name, else the element's own members.
  EValue* getPropertyAddress(const char* name) override;
  using ESceneElement::getPropertyAddress;

  // A figure made from a template element of the scene (or an empty one for null): its values, keyframe
  // tracks, allow flags, particles and sub-figures; joins the board's draw list when asked.
  void initFromTemplate(ESceneElement* templateElement, ETable* owner, bool addToDrawList);
  // A figure like the prototype, with the prototype's and the pattern's sub-figures.
  void cloneFrom(EFigure* prototype, EFigure* pattern);
  // Back to unused: animations (with `full`), particles, effects and sub-figures go.
  void reset(bool full);

  // A figure allows dropping, selecting or matching while its flag is 1 and it is not busy.
  bool allowsDrop() const { return allowDrop.isNumber(1) && !busy; }
  bool allowsSelect() const { return allowSelect.isNumber(1) && !busy; }
  bool allowsMatch() const { return allowMatch.isNumber(1) && !busy; }

  int32_t matchId = -1;
  EValue allowDrop, allowSelect, allowMatch;
  EArray<EElementAnimation*, 0> animations;
  EFigure* nextFree = nullptr;
  bool isFree = false;      // on the board's free list
  bool isSubFigure = false;  // owned by another figure, which releases it
  ETable* board = nullptr;
  EArray<EFigure*, 0> subFigures;
  EField* cell = nullptr;
  EValue rowValue, columnValue;
  float pulseX = 0, pulseY = 0;
  bool spring = true;
  EValue emitPulse, sleepTime;

 private:
  void addSubFiguresOf(EFigure* source);
  void placeAndUpdateElement();
};

}  // namespace NSMatch3
