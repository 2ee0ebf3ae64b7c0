// The pointer and input step of a content's tick: the activity flags and the active scene, who gets the click
// (HUD or scene, by layer), dragging, Escape, the right click on a held thing, miss-clicks and their penalty,
// the miss handling after the script passes, the HUD's per-tick update, the hover sounds and the wheel
// signals. What the step finds is recorded in the content's pointer state (`EContent::pointer`).
#pragma once

#include <cstdint>

#include "core/EArray.h"

class ESceneElement;
class HoContent;
class HoScene;
class HoScriptFunction;
struct EValue;
struct HoParticleSystemInstance;

// A hook asked at the start of every pointer step, before the pointer reaches the scripts and scenes;
// answering false ends the step.
class HoInputHook {
 public:
  virtual ~HoInputHook() = default;
  virtual bool processPointer(HoContent* content) = 0;
};

class HoPointerInput {
 public:
  explicit HoPointerInput(HoContent* content) : content(content) {}

  // The tick's steps, in its order: the activity flags and the active scene, the hover sounds' reset, the
  // pointer step (with the generic click, the drag, Escape, the HUD input and the miss counting), the miss
  // handling after the script passes, the HUD update, the hover sounds' step and the wheel signals.
  void updateActiveScene();
  // The active scene := the scene in play now (the top mini-scene, else the main scene), mirrored into the
  // script state and "##active_scene".
  void setActiveScene(HoScene* active);
  void resetHoverSounds();
  void processPointer();
  void processMiss();
  void updateHud();
  void stepHoverSounds();
  void raiseWheelSignals();
  // False when nothing is held on the pointer; otherwise puts the held element back when it belongs to
  // the scene, and true.
  bool dropTakenElementOfScene(HoScene* scene);

  // Hooks asked first in every pointer step, in order (not owned).
  void addInputHook(HoInputHook* hook) { inputHooks.add(hook); }
  void removeInputHook(HoInputHook* hook);

  // The global script's cells and hooks the step uses, bound at load.
  void bindGlobals(EValue* pointerX, EValue* pointerY) {
    pointerXValue = pointerX;
    pointerYValue = pointerY;
  }
  void bindHooks(HoScriptFunction* invalidUse, HoScriptFunction* genericRightClick) {
    invalidUseFunction = invalidUse;
    genericRightClickFunction = genericRightClick;
  }

  // Miss-clicks counted so far; forgotten, and the penalty with them when asked.
  int32_t missClicks() const { return overclickCount; }
  void resetMissClicks(bool withPenalty);
  // The overclick penalty: ticks left, and the "ho_punishment" particles shown meanwhile (started at load).
  int32_t penaltyTicks() const { return penaltyCountdown; }
  void setPenaltyTicks(int32_t ticks) { penaltyCountdown = ticks; }
  HoParticleSystemInstance* penaltyParticles() const { return penaltyEmitter; }
  void startPenaltyParticles(ESceneElement* punishment);

 private:
  // Calls the operation on every element of the element passes.
  template <class F>
  void forEachElementInPlay(F operation);
  // Gives the scene's input pass its probe of the element events; whether the scene consumed the input.
  bool runSceneInput(HoScene* scene);
  void sendGenericClick();
  void updateDraggedElement();
  void processEscape();
  // True when the HUD claims this tick's pointer.
  bool processHudInput();
  void checkOverclick();

  HoContent* content;
  EArray<HoInputHook*, 0> inputHooks;
  // Miss-clicks: ticks left in which another one counts, and how many were counted.
  int32_t overclickWindow = 0;
  int32_t overclickCount = 0;
  int32_t penaltyCountdown = 0;
  HoParticleSystemInstance* penaltyEmitter = nullptr;
  EValue *pointerXValue = nullptr, *pointerYValue = nullptr;
  HoScriptFunction *invalidUseFunction = nullptr, *genericRightClickFunction = nullptr;
};
