// The flights of picked pictures into the inventory bar (or to the journal point, or a held item back to its
// slot): started by a pick or a miss, stepped once per tick, drawn with the bar, the pick delivered on arrival.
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

class HoPickingAnimations {
 public:
  explicit HoPickingAnimations(HoContent* content) : content(content) {}
  ~HoPickingAnimations();
  HoPickingAnimations(const HoPickingAnimations&) = delete;
  HoPickingAnimations& operator=(const HoPickingAnimations&) = delete;

  // A flight of that kind from the source element (or, back to its slot, from the pointer) for the item; the
  // signal is raised on arrival. A pick without a picture to fly is delivered at once.
  HoPickingAnimation* startPickingAnimation(int32_t kind, ESceneElement* source, HoInventoryItem* item,
                                            HoScriptSignal* arrival);
  // One tick of every flight; finished ones go back to the pool once their particles are gone.
  void updatePickingAnimations();
  void drawPickingAnimations();
  // Ends the flight at once: its picture released, its pick delivered.
  void finishPickingAnimation(HoPickingAnimation* record);
  void finishPickingAnimations();
  // Takes and gives back ten records, so that a flight during play takes one without allocating.
  void prefill();

  const EArray<HoPickingAnimation*, 0>& running() const { return runningPickings; }
  // The HUD's "pickup_back" and "pickup_front", played where a flight arrives; hidden.
  void bindPickupElements(ESceneElement* back, ESceneElement* front) {
    pickupBack = back;
    pickupFront = front;
  }
  void hidePickup();

 private:
  void deliverPickedItem(HoPickingAnimation* record);

  HoContent* content;
  ERecyclingProducer<HoPickingAnimation> pickingPool;
  EArray<HoPickingAnimation*, 0> runningPickings;
  ESceneElement *pickupBack = nullptr, *pickupFront = nullptr;
};
