// The camera of a scene: an optional "CAMERA" element as the lens, the scene variables "#CAMERA_X",
// "#CAMERA_Y" and "#CAMERA_SCALE", the zoom about a centre and the bounce shake; its result is the view the
// scene draws through.
#pragma once

class ESceneElement;
class HoScene;
struct EValue;

class HoSceneCamera {
 public:
  explicit HoSceneCamera(HoScene* owner);

  // Sets "#CAMERA_X" and "#CAMERA_Y" to 0 and "#CAMERA_SCALE" to 1 (creating them) and finds "CAMERA".
  void bind();
  // Zoom 1, centre in the middle of the game area, no shake (the scene's enter).
  void reset();
  // Computes offset, scale and angle from the lens, the variables, the zoom and the shake.
  void updateTransform();
  // The bounce at t seconds since it began, from the content's bounce settings.
  void updateShake(float t);
  // The bounce with explicit settings: amplitude, decay and frequency for x, then for y.
  void applyShake(float t, const float* xSettings, const float* ySettings);
  // A game-screen point in scene coordinates (the camera variables and the shake left out).
  void screenToScene(float* x, float* y);
  // The scene point a screen point reaches through the camera as the hit test sees it.
  void hitPoint(float* x, float* y);
  // The lens element when it is visible, else null.
  ESceneElement* visibleLens();

  float getZoom() { return zoom; }
  float getCentreX() { return centreX; }
  float getCentreY() { return centreY; }
  float getOffsetX() { return offsetX; }
  float getOffsetY() { return offsetY; }
  float getScale() { return scale; }
  float getAngle() { return angle; }

  HoScene* scene;
  ESceneElement* lens = nullptr;
  EValue* cameraX = nullptr;
  EValue* cameraY = nullptr;
  EValue* cameraScale = nullptr;
  float zoom = 1, centreX = 0, centreY = 0;
  float shakeY = 0, shakeX = 0;
  float scratch[3] = {};
  float offsetX = 0, offsetY = 0, scale = 0, angle = 0;
};
