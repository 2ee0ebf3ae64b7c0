// The rope effect: a chain of damped springs under gravity, pinned by control elements, drawn as the element's
// picture stretched along a smooth curve through it.
#include <cmath>
#include <cstdio>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoEffectKinds.h"
#include "SceneObjects/HoRenderable.h"
#include "core/EUtilities.h"
#include "core/HoApplication.h"

namespace {

// This is the time of one sub-step; update runs five a tick and 10000 on the first tick.
constexpr float kDt = 0.002f;
// Faster masses are cut back to this speed, keeping their direction, before each tick's sub-steps.
constexpr float kMaxSpeed = 5000;

float magnitude(KVector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

// count masses of equal mass start at the origin at rest. count − 1 springs join each neighbouring
// pair, so 0 or 1 mass gives no springs.
HoRopeSimulation::HoRopeSimulation(float mass, float stiffness, int count, float restLength, float damping,
                                   float gravityX, float gravityY, float friction)
    : gravity{gravityX, gravityY}, airFriction(friction) {
  for (int i = 0; i < count; i++) masses.add(Mass{mass, 0, {}, {}, {}});
  for (int i = 0; i + 1 < count; i++) springs.add(Spring{i, i + 1, stiffness, restLength, damping});
}

void HoRopeSimulation::applyForces() {
  for (int i = 0; i < masses.count; i++) masses.data[i].force = {0, 0};
  for (int i = 0; i < springs.count; i++) {
    const Spring& spring = springs.data[i];
    Mass& a = masses.data[spring.a];
    Mass& b = masses.data[spring.b];
    const KVector2 d{a.position.x - b.position.x, a.position.y - b.position.y};
    const float distance = magnitude(d);
    if (distance == 0) continue;
    // The pull has magnitude stiffness × (distance − rest) along the line between the masses and
    // draws them together when stretched: rest 10, distance 12 and stiffness 50000 give 100000.
    // Coincident masses are skipped because their direction is undefined.
    const float pull = (distance - spring.restLength) * -spring.stiffness / distance;
    KVector2 f{d.x * pull, d.y * pull};
    // Damping opposes the masses' relative velocity; a gets the force and b its opposite.
    f.x -= (a.velocity.x - b.velocity.x) * spring.damping;
    f.y -= (a.velocity.y - b.velocity.y) * spring.damping;
    a.force.x += f.x, a.force.y += f.y;
    b.force.x -= f.x, b.force.y -= f.y;
  }
  for (int i = 0; i < masses.count; i++) {
    Mass& m = masses.data[i];
    // Gravity scales with mass, and air friction opposes each mass's own velocity.
    m.force.x += gravity.x * m.mass - airFriction * m.velocity.x;
    m.force.y += gravity.y * m.mass - airFriction * m.velocity.y;
  }
}

void HoRopeSimulation::integrate() {
  for (int i = 0; i < masses.count; i++) {
    Mass& m = masses.data[i];
    if (m.fixed) {
      m.velocity = {0, 0};
      continue;
    }
    // Velocity is updated first, and the new velocity moves the position. Fixed masses are held at
    // rest and never moved here.
    m.velocity.x += m.force.x / m.mass * kDt;
    m.velocity.y += m.force.y / m.mass * kDt;
    m.position.x += m.velocity.x * kDt;
    m.position.y += m.velocity.y * kDt;
  }
}

HoEffectRope::HoEffectRope(ESceneElement* e, float ropeLength, int pieceCount, bool jointFans)
    : HoEffect(e, HO_EFFECT_ROPE),
      totalMass(static_cast<float>(pieceCount) * 0.5f),
      length(ropeLength),
      pieces(pieceCount),
      joints(jointFans ? 1 : 0) {
  // The effect draws in place of the element and never ends by time.
  drawsInstead = 1;
  if (e) e->drawingEffect = this;
  duration = kEffectEndless;
  // With no pieces the effect is done at once and has no simulation; update then runs only the
  // base, and draw finds too few curve points.
  if (pieces < 1) {
    done = 1;
    return;
  }
  // Each mass carries 0.5, and neighbours sit rest = length / pieces apart: length 100 in 10
  // pieces gives rest 10, laid out rightward from the element's position.
  const float rest = length / static_cast<float>(pieces);
  simulation = new HoRopeSimulation(totalMass / static_cast<float>(pieces), stiffness, pieces, rest, damping, gravityX,
                                    gravityY, airFriction);
  const float x = e ? numberOf(e->x) : 0, y = e ? numberOf(e->y) : 0;
  for (int i = 0; i < pieces; i++) simulation->masses.data[i].position = {x + static_cast<float>(i) * rest, y};
  // There are 50 curve points unless the element's "pieces_count" property is a number. The count
  // is then raised to at least pieces and at least 2, so the curve parameter never divides by 0.
  int points = 50;
  if (e)
    if (ENamedValue* value = e->properties.get(HoApplication::intern("pieces_count"), false);
        value && value->value.kind == EValueKind::Number)
      points = static_cast<int>(value->value.number);
  if (points < pieces) points = pieces;
  if (points < 2) points = 2;
  curve.setGrowBy(points);
  for (int i = 0; i < points; i++) curve.add(KVector2{});
  massPositions.setGrowBy(pieces);
  for (int i = 0; i < pieces; i++) massPositions.add(KVector2{});
  pinNames.setGrowBy(pieces);
  // Mass i is pinned by the property numbered i + 1, written with at least two digits.
  for (int i = 1; i <= pieces; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "rope_control_%02d", i);
    pinNames.add(HoApplication::intern(name));
  }
}

HoEffectRope::~HoEffectRope() { delete simulation; }

void HoEffectRope::update() {
  if (!simulation || !element) {
    HoEffect::update();
    return;
  }
  // A mass whose pin names an element is fixed at that element's absolute position. Nothing here
  // unfixes it if the pin later goes away.
  for (int i = 0; i < pieces; i++) {
    ENamedValue* pin = pinNames.data[i] ? element->properties.get(pinNames.data[i], false) : nullptr;
    ESceneElement* anchor = pin ? pin->value.asElement() : nullptr;
    if (!anchor) continue;
    HoRopeSimulation::Mass& mass = simulation->masses.data[i];
    mass.fixed = 1;
    mass.position = {numberOf(anchor->transform.absX), numberOf(anchor->transform.absY)};
  }
  for (int i = 0; i < simulation->masses.count; i++) {
    KVector2& v = simulation->masses.data[i].velocity;
    const float speed = magnitude(v);
    if (speed > kMaxSpeed) v.x = v.x / speed * kMaxSpeed, v.y = v.y / speed * kMaxSpeed;
  }
  // On the first tick, 10000 sub-steps settle the rope before it is shown.
  if (count == 0)
    for (int i = 0; i < 10000; i++) simulation->applyForces(), simulation->integrate();
  HoEffect::update();
  for (int i = 0; i < 5; i++) simulation->applyForces(), simulation->integrate();
  for (int i = 0; i < pieces; i++) massPositions.data[i] = simulation->masses.data[i].position;
  const int m = curve.count;
  // The curve is a Bezier with the masses as control points, sampled at m evenly spaced parameters
  // from 0 to 1.
  for (int j = 0; j < m; j++)
    curve.data[j] = evaluateBezier(massPositions.data, pieces, static_cast<float>(j) / static_cast<float>(m - 1));
}

void HoEffectRope::draw(float alphaArgument) {
  if (!element || !element->renderable || curve.count < 2) return;
  ESceneElement* e = element;
  const bool clipped = beginClip(nullptr);
  const float drawAlpha = numberOf(e->alpha) * alphaArgument;
  float frame[4];
  e->renderable->getSourceRect(static_cast<float>(roundToInt(e->currentTime)), frame);
  // This is the current frame's rectangle, shrunk by one on each side; its left and right halves
  // texture the joint fans.
  const float source[4] = {frame[0] + 1, frame[1] + 1, frame[2] - 1, frame[3] - 1};
  const float middle = (source[0] + source[2]) / 2;
  const float leftHalf[4] = {source[0], source[1], middle, source[3]};
  const float rightHalf[4] = {middle, source[1], source[2], source[3]};
  const float half = numberOf(e->transform.w) / 2;
  const KVector2* p = curve.data;
  float previousAngle = 0;
  for (int j = 1; j < curve.count; j++) {
    // Each segment becomes a quad reaching half the element's width to either side along the
    // perpendicular (theta plus about pi/2).
    const float theta = std::atan2(p[j].y - p[j - 1].y, p[j].x - p[j - 1].x);
    const float d = theta + 1.57f;
    const float ox = std::cos(d) * half, oy = std::sin(d) * half;
    const float quad[8] = {p[j - 1].x + ox, p[j - 1].y + oy, p[j - 1].x - ox, p[j - 1].y - oy,
                           p[j].x - ox,     p[j].y - oy,     p[j].x + ox,     p[j].y + oy};
    e->drawPart(e->renderable, drawAlpha, quad, source);
    if (joints && j > 1) {
      // beta is the turn from the last segment's direction to this one, brought into [0, 2pi), and
      // 0 draws no fan. Below pi, six wedges sweep down from the previous direction plus pi/2
      // using the left half. Otherwise six wedges sweep up the remaining 2pi − beta from the
      // previous direction minus pi/2 using the right half. Previous 0 and theta 0.5 give beta ≈
      // 5.78, so the six steps are about 0.084 each.
      float beta = std::fmod(previousAngle - theta, 6.2831853f);
      if (beta < 0) beta += 6.2831853f;
      const KVector2 c = p[j - 1];
      if (beta > 0 && beta < 3.14159265f) {
        float a = previousAngle + 1.57f;
        for (int k = 0; k < 6; k++, a -= beta / 6) {
          const float b = a - beta / 6;
          const float wedge[8] = {c.x + std::cos(a) * half, c.y + std::sin(a) * half, c.x, c.y,
                                  c.x, c.y, c.x + std::cos(b) * half, c.y + std::sin(b) * half};
          e->drawPart(e->renderable, drawAlpha, wedge, leftHalf);
        }
      } else if (beta >= 3.14159265f) {
        const float turn = (6.283f - beta) / 6;
        float a = previousAngle - 1.57f;
        for (int k = 0; k < 6; k++, a += turn) {
          const float b = a + turn;
          const float wedge[8] = {c.x + std::cos(a) * half, c.y + std::sin(a) * half, c.x, c.y,
                                  c.x, c.y, c.x + std::cos(b) * half, c.y + std::sin(b) * half};
          e->drawPart(e->renderable, drawAlpha, wedge, rightHalf);
        }
      }
    }
    previousAngle = theta;
  }
  // The batch is flushed before the clip ends, so the parts are drawn under it.
  if (HoApplication* application = HoApplication::instance()) application->flushBatch();
  if (clipped) endClip();
}
