// The HUD state a content keeps for the flights of picked pictures into the inventory bar and the pointer and its
// input.
#pragma once

#include <cstdint>

#include "core/EArray.h"
#include "core/ERecyclingProducer.h"

class ESceneElement;
class HoContent;
class HoInventoryItem;
class HoScriptSignal;
class HoTexture;
struct HoParticleSystemInstance;

// One flight of a picked picture into the inventory bar (or to the journal point).
struct HoPickingAnimation {
  enum Kind : int32_t { kFinished = 0, kToItem = 1, kToJournal = 3, kBackToSlot = 4 };

  void reset();

  HoPickingAnimation* next = nullptr;  // free-list link while pooled
  int32_t kind = kFinished;
  HoInventoryItem* item = nullptr;
  bool delivered = false;
  bool flightReleased = false;
  HoScriptSignal* arrivalSignal = nullptr;
  HoTexture* image = nullptr;
  ESceneElement* sourceElement = nullptr;
  float startX = 0, startY = 0, startWidth = 0, startHeight = 0, startPivotX = 0, startPivotY = 0, startAngle = 0;
  float targetX = 0, targetY = 0, targetWidth = 0, targetHeight = 0, targetPivotX = 0, targetPivotY = 0,
        targetAngle = 0;
  float savedScaleX = 0, savedScaleY = 0;
  // The source element's scale-down before the flight: ticks left and its length.
  int32_t scaleDownCountdown = 0, scaleDownLength = 0;
  HoParticleSystemInstance* clickParticles = nullptr;
  int32_t phase = 0;
  int32_t duration = 0;
  int32_t elapsed = 0;
  HoParticleSystemInstance* foundParticles[4] = {};
  HoParticleSystemInstance* ihoParticles = nullptr;
  int32_t particleMode = 0;
  bool finished = false;
};

// A hook asked at the start of every pointer step, before the pointer reaches the scripts and scenes;
// answering false ends the step.
class HoInputHook {
 public:
  virtual ~HoInputHook() = default;
  virtual bool processPointer(HoContent* content) = 0;
};

struct HoContentHud {
  HoContentHud() = default;
  HoContentHud(const HoContentHud&) = delete;
  HoContentHud& operator=(const HoContentHud&) = delete;

  // Overclick penalty: ticks left, and the "ho_punishment" particles shown meanwhile.
  int32_t penaltyTicks = 0;
  HoParticleSystemInstance* penaltyParticles = nullptr;

  // ---- Pointer and input dispatch ----
  // Hooks asked first in every pointer step, in order (not owned).
  EArray<HoInputHook*, 0> inputHooks;
  // Miss-clicks: ticks left in which another one counts, and how many were counted.
  int32_t overclickWindow = 0;
  int32_t overclickCount = 0;

  // Picking animations.
  ERecyclingProducer<HoPickingAnimation> pickingPool;
  EArray<HoPickingAnimation*, 0> runningPickings;
};
