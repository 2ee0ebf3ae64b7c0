// The pointer's picture of a content: chosen each frame from what is under the pointer and what is held (a
// system cursor or the software pointer from the "pointers" scene, replaced for a while by its light), with
// the held item or element drawn at it, and the held thing's offset eased once per tick.
#pragma once

#include <cstdint>

class ESceneElement;
class HoContent;
class HoTexture;
class HostCursor;

class HoPointerPicture {
 public:
  static constexpr int kPointerCount = 16;

  explicit HoPointerPicture(HoContent* content) : content(content) {}
  ~HoPointerPicture();
  HoPointerPicture(const HoPointerPicture&) = delete;
  HoPointerPicture& operator=(const HoPointerPicture&) = delete;

  // Loading: the "pointers" scene's 4 x 4 sheet (its picture and its element) and its numbered pointer and
  // light elements (16 of each, null where missing).
  void bind(HoTexture* sheetPicture, ESceneElement* sheet, ESceneElement* const pointers[kPointerCount],
            ESceneElement* const lights[kPointerCount]);
  // Reads "cursors/pointer_NN.cur" into the system cursors.
  void loadCursors();

  // Once per tick: the pointer light's timer and the held thing's offset.
  void updatePointerLights();
  // The pointer index and alpha of this frame from what is under the pointer and what is held.
  int32_t choosePointerIndex(float* alpha);
  // Once per frame: the penalty particles, the held item or element, the pointer's picture, then the pointer
  // tooltip.
  void drawPointer();

  // The pointer index of the last frame drawn (0..15); set to stand for a frame that chose it.
  int32_t currentIndex() const { return pointerIndex; }
  void setCurrentIndex(int32_t index) { pointerIndex = index; }
  // The pointer index whose light plays (-1 none), and ticks since the last light started.
  int32_t playingLight() const { return activeLight; }
  void stopLight() { activeLight = -1; }
  float lightTicks() const { return lightTimer; }
  // The held item's or element's offset from the pointer.
  float heldX() const { return heldOffsetX; }
  float heldY() const { return heldOffsetY; }
  // The system cursor of an index (null when its file is missing or damaged), and its light element.
  const HostCursor* cursor(int index) const { return index >= 0 && index < kPointerCount ? cursors[index] : nullptr; }
  ESceneElement* lightElement(int index) const {
    return index >= 0 && index < kPointerCount ? pointerLightElements[index] : nullptr;
  }

 private:
  HoContent* content;
  // The "pointers" sheet: its picture and its element; the numbered pointer and light elements.
  HoTexture* pointersTexture = nullptr;
  ESceneElement* pointersSheet = nullptr;
  ESceneElement* pointerElements[kPointerCount] = {};
  ESceneElement* pointerLightElements[kPointerCount] = {};
  // The pointer picture of this frame (0..15).
  int32_t pointerIndex = 0;
  // System cursors of "cursors/pointer_NN.cur" (owned; null when missing or damaged).
  HostCursor* cursors[kPointerCount] = {};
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
