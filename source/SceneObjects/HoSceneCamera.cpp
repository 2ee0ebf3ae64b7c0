/*
 * Maps points between the screen and a scene for that scene's camera. bind ties the camera to the
 * scene script's camera variables and to the element named "CAMERA". updateTransform then combines
 * that element (while visible), the script's offsets and scale, and the camera's own zoom, centre
 * and shake into offsetX, offsetY and scale. updateShake feeds a decaying bounce from the
 * content's settings into the shake terms. screenToScene and hitPoint undo the lens and the zoom
 * for pointer positions.
 */
#include "SceneObjects/HoSceneCamera.h"

#include <cmath>

#include "SceneObjects/HoScene.h"
#include "core/EContent.h"
#include "core/HoAngleTables.h"
#include "core/HoDisplayState.h"
#include "script/HoScriptContext.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;

}  // namespace

HoSceneCamera::HoSceneCamera(HoScene* owner) : scene(owner) {
  centreX = screenOffsetX + halfScreenWidth;
  centreY = screenOffsetY + halfScreenHeight;
}

void HoSceneCamera::bind() {
  if (HoScriptContext* context = scene ? scene->scriptContext : nullptr) {
    // The script values are kept as pointers, so later script changes reach updateTransform
    // without another bind; they start as offset (0, 0) at scale 1.
    cameraX = context->getVariable("#CAMERA_X")->value;
    cameraY = context->getVariable("#CAMERA_Y")->value;
    cameraScale = context->getVariable("#CAMERA_SCALE")->value;
    cameraX->setNumber(0);
    cameraY->setNumber(0);
    cameraScale->setNumber(1);
  }
  lens = scene ? scene->findElement("CAMERA") : nullptr;
}

void HoSceneCamera::reset() {
  zoom = 1;
  // Takes the larger of the two candidate centres; when halfScreenWidth is half of screenWidth
  // both give the middle of the game area.
  centreX = std::fmax(screenOffsetX + halfScreenWidth, screenOffsetX + screenWidth - halfScreenWidth);
  centreY = std::fmax(screenOffsetY + halfScreenHeight, screenOffsetY + screenHeight - halfScreenHeight);
  shakeX = 0;
  shakeY = 0;
}

// Every lens-dependent path goes through this, so a hidden "CAMERA" element counts as no lens at
// all.
ESceneElement* HoSceneCamera::visibleLens() { return lens && lens->visible ? lens : nullptr; }

void HoSceneCamera::updateTransform() {
  float ox = 0, oy = 0, s = 1, margin = 0;
  angle = 0;
  if (ESceneElement* camera = visibleLens()) {
    // The lens's absolute x scale is inverted: a lens scaled to 2 shows the scene at half size.
    s = 1.0f / camera->transform.absScaleX.number;
    ox = -(numberOr(&camera->cx, 0) - halfScreenWidth) * s;
    oy = -(numberOr(&camera->cy, 0) - halfScreenHeight) * s;
    angle = numberOr(&camera->transform.absAngle, 0);
    margin = screenOffsetX;
  }
  const float k = numberOr(cameraScale, 0);
  const float cx = numberOr(cameraX, 0), cy = numberOr(cameraY, 0);
  // With no lens, script scale 1, zoom 1, script offset 0 and centreX at halfScreenWidth, this
  // reduces to offsetX = shakeX. The margin is added only when a lens is visible.
  offsetX = halfScreenWidth - centreX + (k * ox - cx + shakeX) * zoom + margin;
  offsetY = halfScreenHeight - centreY + (k * oy - cy + shakeY) * zoom;
  scale = k * s * zoom;
}

void HoSceneCamera::updateShake(float t) {
  EContent* content = scene ? scene->content : nullptr;
  if (!content) return;
  applyShake(t, content->cameraBounce[0], content->cameraBounce[1]);
}

// Index 0 is amplitude, 1 decay, 2 frequency. A zero amplitude or frequency on an axis leaves that
// axis's previous shake as it was.
void HoSceneCamera::applyShake(float t, const float* xs, const float* ys) {
  // Settings: amplitude, decay, frequency.
  if (ys[2] != 0 && ys[0] != 0)
    shakeY = numberOr(cameraY, 0) - std::fabs(std::sin(kTwoPi * ys[2] * t)) * ys[0] * std::exp(-ys[1] * t);
  // Y uses |sin|, so it only bounces to one side of the script offset; X uses cos, so it swings
  // both ways and starts at full amplitude at t = 0. Example for Y: frequency 2, amplitude 10,
  // decay 1, t = 0.125 gives sin = 1 and exp ≈ 0.88, so the script offset minus 8.8.
  if (xs[2] != 0 && xs[0] != 0)
    shakeX = numberOr(cameraX, 0) - std::cos(kTwoPi * xs[2] * t) * xs[0] * std::exp(-xs[1] * t);
}

// Undoes the lens first: its scale and centre, then a rotation by its negative absolute angle
// through the angle tables. Then it undoes the zoom around the centre.
void HoSceneCamera::screenToScene(float* px, float* py) {
  float x = *px - screenOffsetX, y = *py - screenOffsetY;
  const float hw = halfScreenWidth, hh = halfScreenHeight;
  if (ESceneElement* camera = visibleLens()) {
    const float a = numberOr(&camera->transform.absAngle, 0), h = camera->transform.absScaleX.number;
    const float yy = (y - hh) * h + numberOr(&camera->cy, 0) + screenOffsetY - hh;
    const float xx = (x - hw) * h + numberOr(&camera->cx, 0) + screenOffsetX - hw;
    const float sn = tableSin(-a), cs = tableCos(-a);
    x = yy * sn + xx * cs + hw;
    y = hh + yy * cs - xx * sn;
  }
  if (zoom != 1) {
    const float g = 1.0f / zoom;
    // Distances from the middle shrink by the zoom. Example: halfScreenWidth 512, centreX 512,
    // zoom 2, no screen offset: x 612 becomes 512 + 100 / 2 = 562.
    x = (centreX - hw) * g + hw + (x - hw) * g - screenOffsetX;
    y = (centreY - hh) * g + hh + (y - hh) * g;
  }
  *px = x;
  *py = y;
}

// Unlike screenToScene, this uses the lens's own angle rather than its absolute angle. The zoom is
// applied only when there is no visible lens.
void HoSceneCamera::hitPoint(float* px, float* py) {
  const float hw = halfScreenWidth, hh = halfScreenHeight;
  float x = *px, y = *py;
  if (ESceneElement* camera = visibleLens()) {
    const float a = numberOr(&camera->angle, 0), s = camera->transform.absScaleX.number;
    const float c = tableCos(-a), n = tableSin(-a);
    const float X = numberOr(&camera->cx, 0) - s * screenOffsetX + (x - hw) * s - hw;
    const float Y = (y - hh) * s + numberOr(&camera->cy, 0) - hh;
    x = X * c + Y * n + hw;
    y = hh + Y * c - X * n;
  } else {
    const float z = zoom;
    // With zoom 1 and the centre in the middle, this leaves x shifted left by screenOffsetX.
    x = (centreX - hw) / z + hw + (x - hw) / z - screenOffsetX / z;
    y = (centreY - hh) / z + hh + (y - hh) / z - screenOffsetY / z;
  }
  *px = x;
  *py = y;
}
