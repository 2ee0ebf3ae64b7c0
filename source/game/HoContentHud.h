// The HUD state a content keeps for the pointer's picture, messages and tooltips.
#pragma once

#include <cstdint>
#include <string>

#include "core/EArray.h"

class ESceneElement;
class HoContent;
class HoInventoryItem;
class HoRenderable;
class HostCursor;
class HoScriptSignal;
class HoTexture;
struct HoParticleSystemInstance;

struct HoContentHud {
  HoContentHud() = default;
  ~HoContentHud();
  HoContentHud(const HoContentHud&) = delete;
  HoContentHud& operator=(const HoContentHud&) = delete;

  // ---- Messages and tooltips ----
  // The message line: showing, started as a top message (kept for the saves), its length and age in ticks;
  // the picture "face_icon" was loaded with.
  bool msgActive = false, msgTop = false;
  int32_t msgDuration = 0, msgElapsed = 0;
  HoRenderable* faceIconPicture = nullptr;
  // The pointer tooltip: a text is current, that text (kept whole), ticks since it changed and ticks of
  // fade-out left.
  bool tooltipShown = false;
  std::string tooltipText;
  int32_t tooltipTimer = 0, tooltipFadeOut = 0;
  // The item tooltip: ticks since it started, ticks it still shows, the item's name (interned).
  int32_t itemTooltipElapsed = 0;
  float itemTooltipTime = 0;
  const char* itemTooltipName = nullptr;

  // ---- Pointer drawing and pointer lights ----
  // The pointer picture of this frame (0..15) and the "pointers" sheet element.
  int32_t pointerIndex = 0;
  ESceneElement* pointersSheet = nullptr;
  // System cursors of "cursors/pointer_NN.cur" (owned; null when missing or damaged).
  HostCursor* cursors[16] = {};
  HostCursor* appliedCursor = nullptr;  // the one made current last
  // The light playing (pointer index, -1 none), ticks since the last one and the timeout in ticks.
  int32_t activeLight = -1;
  float lightTimer = 0, lightTimeout = 0;
  // Offset of a held item or element from the pointer, its ease counter, and the offset recorded when an
  // element was taken.
  float heldOffsetX = 0, heldOffsetY = 0;
  int32_t heldEase = 0;
  float grabOffsetX = 0, grabOffsetY = 0;
};
