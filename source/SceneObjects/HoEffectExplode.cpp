// The explode effect: the element's picture breaks into fragments that fly from a centre, spin, slow down,
// fall, shrink and fade one by one.
#include <algorithm>
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffectKinds.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoTexture.h"
#include "platform/KGame.h"
#include "script/HoScriptFunction.h"

namespace {

// Converts angle_offset from degrees for the trigonometry.
constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

// Uniform in [0, 1) from the platform generator.
float unitRandom() { return static_cast<float>(static_cast<double>(static_cast<uint32_t>(randomNumber())) * 0x1p-32); }

// Gives a when a == b, and works with a > b by spanning downwards.
float uniform(float a, float b) { return a + unitRandom() * (b - a); }

// The settings function's named number, else the default.
float setting(HoScriptFunction* settings, const char* name, float fallback) {
  // Without a settings function every member keeps its initial value; otherwise numberOr supplies
  // the fallback.
  if (!settings) return fallback;
  EValue* value = settings->getPropertyAddress(HoApplication::intern(name), false);
  return numberOr(value, fallback);
}

}  // namespace

// A failed build deletes the half-made effect and returns null.
HoEffectExplode* HoEffectExplode::create(ESceneElement* e, const EValue* settings, const EValue* seconds) {
  auto* effect = new HoEffectExplode(e, settings, seconds);
  if (effect->build()) return effect;
  delete effect;
  return nullptr;
}

HoEffectExplode::HoEffectExplode(ESceneElement* e, const EValue* settings, const EValue* seconds)
    : HoEffect(e, HO_EFFECT_EXPLODE) {
  drawsInstead = 1;
  HoScriptFunction* f = settings ? settings->asFunction() : nullptr;
  parts = setting(f, "parts", parts);
  angleOffset = setting(f, "angle_offset", angleOffset);
  gravityX = setting(f, "gravity_x", gravityX);
  gravityY = setting(f, "gravity_y", gravityY);
  minSpeed = setting(f, "min_speed", minSpeed);
  maxSpeed = setting(f, "max_speed", maxSpeed);
  airFrictionMin = setting(f, "air_friction_min", airFrictionMin);
  airFrictionMax = setting(f, "air_friction_max", airFrictionMax);
  offsetX = setting(f, "offset_explode_x", offsetX);
  offsetY = setting(f, "offset_explode_y", offsetY);
  rotationMin = setting(f, "rotation_min", rotationMin);
  rotationMax = setting(f, "rotation_max", rotationMax);
  scaleXMin = setting(f, "scale_x_min", scaleXMin);
  scaleXMax = setting(f, "scale_x_max", scaleXMax);
  scaleYMin = setting(f, "scale_y_min", scaleYMin);
  scaleYMax = setting(f, "scale_y_max", scaleYMax);
  // Delays are given in seconds and scaled to ticks but not truncated. delay_gravity 0.5 gives 50,
  // so gravity first applies on tick 51.
  delayGravity = setting(f, "delay_gravity", 0) * 100;
  delayAirFriction = setting(f, "delay_air_friction", 0) * 100;
  delayRotate = setting(f, "delay_rotate", 0) * 100;
  delayVelocityX = setting(f, "delay_velocity_x", 0) * 100;
  delayVelocityY = setting(f, "delay_velocity_y", 0) * 100;
  delayScaleX = setting(f, "delay_scale_x", 0) * 100;
  delayScaleY = setting(f, "delay_scale_y", 0) * 100;
  // Seconds that are missing or not a number give duration 0.
  duration = seconds && seconds->kind == EValueKind::Number ? ticksOf(seconds->number) : 0;
}

bool HoEffectExplode::build() {
  // The grid must be a whole, sane number of cells on a picture.
  const int n = static_cast<int>(parts);
  // parts 2.7 becomes a 2 × 2 grid. NaN or anything below 1 fails, as does more than 1000 per
  // side.
  if (!element || !element->renderable || !(parts >= 1) || n > 1000) return false;
  const float w = numberOf(element->transform.w), h = numberOf(element->transform.h);
  const float cw = w / static_cast<float>(n), ch = h / static_cast<float>(n);
  float frame[4];
  element->renderable->getSourceRect(0, frame);
  // Texel size of one cell, taken from frame 0's source rectangle.
  const float tw = (frame[2] - frame[0]) / static_cast<float>(n), th = (frame[3] - frame[1]) / static_cast<float>(n);
  fragmentWidth = cw;
  fragmentHeight = ch;
  float quad[8];
  element->getQuad(quad);
  // The explosion centre is the element's absolute position moved by the offsets.
  const float ex = numberOf(element->transform.absX) + offsetX, ey = numberOf(element->transform.absY) + offsetY;
  fragments.setGrowBy(n * n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      auto* p = new Particle();
      // i indexes columns and j rows; fragments sit at cell centres from the quad's top-left. With
      // w 100 and n 4, cw = 25, and the first centre is 12.5 in.
      p->x = quad[0] + (static_cast<float>(i) + 0.5f) * cw;
      p->y = quad[1] + (static_cast<float>(j) + 0.5f) * ch;
      p->scaleX = p->scaleY = 1;
      p->pivotX = p->pivotY = 0.5f;
      p->spin = uniform(rotationMin, rotationMax);
      // Each fragment flies away from the centre, turned by a random spread of ± angle_offset
      // degrees.
      const float direction = std::atan2(p->y - ey, p->x - ex) + uniform(-angleOffset, angleOffset) * kRadiansPerDegree;
      const float speed = uniform(minSpeed, maxSpeed);
      p->velocity = speed == 0 ? KVector2{0, 0} : KVector2{std::cos(direction) * speed, std::sin(direction) * speed};
      p->airFriction = uniform(airFrictionMin, airFrictionMax);
      // Fragments vanish at random ticks within the duration. With duration 0, every life is 0 and
      // all are removed at the first draw.
      p->life = uniform(0, static_cast<float>(duration));
      p->w = cw;
      p->h = ch;
      p->finalWidth = uniform(scaleXMin, scaleXMax);
      p->finalHeight = uniform(scaleYMin, scaleYMax);
      // Texture offsets are relative to the frame origin; draw adds the current frame's corner.
      p->u0 = static_cast<float>(i) * tw, p->v0 = static_cast<float>(j) * th;
      p->u1 = static_cast<float>(i + 1) * tw, p->v1 = static_cast<float>(j + 1) * th;
      p->alpha = 1;
      fragments.add(p);
    }
  return true;
}

HoEffectExplode::~HoEffectExplode() { fragments.deleteAll(); }

void HoEffectExplode::update() {
  HoEffect::update();
  if (done) return;
  const float c = static_cast<float>(count);
  // Duration 0 gives progress 1 rather than a division by zero.
  const float progress = duration ? c / static_cast<float>(duration) : 1;
  for (int k = 0; k < fragments.count; k++) {
    Particle* p = fragments.data[k];
    if (c > delayGravity) p->velocity.x += gravityX, p->velocity.y += gravityY;
    // Dividing by friction 1.05 keeps about 95% of the speed per tick. Values below 1 speed
    // fragments up; 0 is skipped.
    if (c > delayAirFriction && p->airFriction != 0)
      p->velocity.x /= p->airFriction, p->velocity.y /= p->airFriction;
    if (c > delayRotate) p->angle += p->spin;
    if (c > delayVelocityX) p->x += p->velocity.x;
    if (c > delayVelocityY) p->y += p->velocity.y;
    // Size moves linearly from the cell size to final scale × cell size. With finalWidth 0.5 at
    // progress 0.5, w = 0.75 × cw.
    if (c > delayScaleX) p->w = (progress * (p->finalWidth - 1) + 1) * fragmentWidth;
    if (c > delayScaleY) p->h = (progress * (p->finalHeight - 1) + 1) * fragmentHeight;
  }
}

void HoEffectExplode::draw(float) {
  HoRenderable* picture = element ? element->renderable : nullptr;
  HoTexture* texture = picture ? picture->getTexture() : nullptr;
  if (!texture || !texture->graphic) return;
  float frame[4];
  animateFrames(element, frame);
  const float c = static_cast<float>(count);
  for (int k = 0; k < fragments.count;) {
    Particle* p = fragments.data[k];
    // A fragment whose life is over is gone before it is drawn; the last one takes its place.
    if (p->life <= c) {
      delete p;
      fragments.data[k] = fragments.data[fragments.count - 1];
      fragments.count--;
      continue;
    }
    // Fades over the last 20% of life. With life 100 at tick 90, alpha = 1 − 10/20 = 0.5.
    if (c > 0.8f * p->life) p->alpha = std::clamp(1 - (c - 0.8f * p->life) / (0.2f * p->life), 0.0f, 1.0f);
    const float colour[4] = {numberOf(element->r), numberOf(element->g), numberOf(element->b), p->alpha};
    float corners[8];
    turnedRectangle(p->x, p->y, p->w, p->h, p->pivotX, p->pivotY, p->angle, corners);
    const float source[4] = {frame[0] + p->u0, frame[1] + p->v0, frame[0] + p->u1, frame[1] + p->v1};
    addEffectQuad(texture, picture->blendKind, colour, source, corners);
    k++;
  }
  // Draws the queued fragments now, under whatever clip is current.
  if (HoApplication* application = HoApplication::instance()) application->flushBatch();
}
