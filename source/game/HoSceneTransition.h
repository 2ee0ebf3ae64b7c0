// The main scene's transition: the closing of the main scene (with the camera zoom toward the element
// that led away from it), the switch to the target scene, the opening of that scene, the countdown of a
// change to another content, and the fade layer drawn over it all. The state, the target and the alpha
// are the content's (`EContent::transitionState`, `targetScene`, `transitionAlpha`); the timing, the
// source element and the zoom zone to reopen are the transition's own.
#pragma once

#include <cstdint>

class ESceneElement;
class HoContent;
class HoScene;

class HoSceneTransition {
 public:
  explicit HoSceneTransition(HoContent* content) : content(content) {}
  HoSceneTransition(const HoSceneTransition&) = delete;
  HoSceneTransition& operator=(const HoSceneTransition&) = delete;

  // Starts a change of the main scene to the scene (null: the start-up scene), led by the element (may
  // be null). A call made while one is being started does nothing.
  void gotoScene(HoScene* scene, ESceneElement* source);
  // One tick of the transition.
  void updateSceneTransition();
  // The fade layer: the transition scene, else a darkening, while the main scene is not fully shown.
  void drawFade();

  // A restored save's zoom zone, opened again with its source element once the next opening ends.
  void reopenAfterOpening(HoScene* zone, ESceneElement* source) {
    reopenZoomZone = zone;
    reopenSource = source;
  }
  // "camera_bounce": the camera shakes while the main scene closes.
  void setCameraBounce(bool on) { cameraBounceOn = on ? 1 : 0; }
  bool cameraBounces() const { return cameraBounceOn != 0; }

  // The element the change was led by, and the ticks of the closing or opening so far and in all.
  ESceneElement* source() const { return sourceElement; }
  int32_t elapsed() const { return transitionElapsed; }
  int32_t duration() const { return transitionDuration; }
  // Calls the operation on each element the transition holds (a slot it may clear).
  template <class F>
  void forEachHeldElement(F operation) {
    operation(sourceElement);
    operation(reopenSource);
  }

 private:
  void switchMainScene();
  void applyCameraZoom();

  HoContent* content;
  ESceneElement* sourceElement = nullptr;
  int32_t transitionElapsed = 0, transitionDuration = 0;
  HoScene* reopenZoomZone = nullptr;
  ESceneElement* reopenSource = nullptr;
  // The camera bounce of the closing zoom.
  uint8_t cameraBounceOn = 0;
};
