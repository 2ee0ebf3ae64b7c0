// Wander motion: sway, drift, pulse and flicker, with the program's generator seeded so the random
// variations are known; the scene file's D record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "SceneObjects/EWanderMotion.h"
#include "platform/KGame.h"
#include "support/SceneTestSupport.h"

namespace {

// Single-precision pi, so the expected curves are rebuilt in the same float arithmetic the
// comparisons use and stay within their tolerances.
constexpr float kPi = 3.14159265358979f;

// The draws the engine makes after seedRandom(seed): MT19937 words scaled by 2^-32.
class Draws {
 public:
  explicit Draws(uint32_t seed) : generator(seed) {}
  // Multiplies each 32-bit word by 2^-32 to give a fraction; for example, the word 2^31 gives 0.5.
  float next() { return static_cast<float>(static_cast<uint32_t>(generator())) * (1.0f / 4294967296.0f); }
  // Uses one draw per call, mapped linearly onto [a, b): a draw of 0.25 in uniform(80, 120) gives
  // 90. A test must call next and uniform in the order the preparation draws, or every later value
  // shifts.
  float uniform(float a, float b) { return a + next() * (b - a); }

 private:
  std::mt19937 generator;
};

class Wander : public SceneTest {
 protected:
  // Builds a fresh scene "room" holding one element "leaf" at the given position, (100, 50) by
  // default.
  ESceneElement* element(float x = 100, float y = 50) {
    HoScene* scene = newScene("room");
    ESceneElement* e = addElement(scene, "leaf");
    e->x.setNumber(x);
    e->y.setNumber(y);
    return e;
  }
};

}  // namespace

TEST_F(Wander, SwayEasesDownThenBack) {
  seedRandom(7);
  ESceneElement* e = element();
  EWanderMotion wander(e);
  // The values run in the D record's order (on, sway period, sway amplitude, random sway, pulse,
  // drift, flicker), as the scene-file test below reads them back. Here the record is on with a
  // fixed sway of period 2, which is 200 steps, and amplitude 10.
  wander.setParameters(1, 2, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  wander.prepare();
  EXPECT_EQ(e->angle.number, -10.0f) << "the lower extreme shows until the first step";
  for (int k = 1; k <= 200; k++) {
    wander.step();
    // k*2π/200*0.5 is kπ/200, so the angle eases from about 0 at k = 1 through -10 at k = 100 to
    // -20 at k = 200.
    EXPECT_NEAR(e->angle.number, -(1 - std::cos(k * 2 * kPi / 200 * 0.5f)) * 10, 1e-4) << k;
  }
  EXPECT_NEAR(e->angle.number, -20, 1e-4) << "each swing covers twice the amplitude";
  wander.step();  // the period is over: the direction turns, nothing moves
  EXPECT_NEAR(e->angle.number, -20, 1e-4);
  // After the turn, another 200 steps run the half cosine the other way, back to the base angle 0.
  for (int k = 1; k <= 200; k++) wander.step();
  EXPECT_NEAR(e->angle.number, 0, 1e-4);
}

TEST_F(Wander, RandomSwayDrawsItsPeriodAndAmplitude) {
  seedRandom(11);
  Draws draws(11);
  ESceneElement* e = element();
  e->angle.setNumber(30);
  EWanderMotion wander(e);
  wander.setParameters(1, 1, 9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  wander.prepare();
  // This draw is spent so that the next ones line up with the sway's own draws.
  draws.next();  // the drift range is drawn in every preparation
  // A period of 1, which is 100 steps, is drawn between 80 and 120 steps and floored: a draw of
  // 0.5 gives 100.
  const float period = std::floor(draws.uniform(80, 120));
  // An amplitude of 9 is drawn between 3 and 6; a draw of 0.5 gives 6 - 1.5 = 4.5.
  const float amplitude = 2.0f / 3.0f * 9 - draws.next() * 9 / 3.0f;
  EXPECT_EQ(wander.swayPeriod, period);
  EXPECT_FLOAT_EQ(wander.swayAmplitude, amplitude);
  // The bounds are the base angle 30 plus or minus the configured amplitude 9, not the drawn one.
  EXPECT_EQ(wander.lowerBound, 21.0f);
  EXPECT_EQ(wander.upperBound, 39.0f);
  for (int k = 0; k < static_cast<int>(period); k++) wander.step();
  EXPECT_NEAR(e->angle.number, 30 - 2 * amplitude, 1e-4);
}

TEST_F(Wander, PlainDriftRunsOnACosineAndLeavesTheOtherAxis) {
  seedRandom(3);
  Draws draws(3);
  ESceneElement* e = element(100, 50);
  EWanderMotion wander(e);
  // Only drift is set: non-eased, period 1 (100 steps), x range 20, no y range.
  wander.setParameters(1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 20, 0, 0, 0, 0, 0, 0);
  wander.prepare();
  // The preparation draws the x range between half and one and a half times the configured one.
  const float range = draws.uniform(10, 30);
  EXPECT_FLOAT_EQ(wander.driftRangeX, range);
  for (int k = 1; k <= 150; k++) {
    // y is reset before each step; it must come back unchanged, since a zero y range never writes
    // y.
    e->y.setNumber(77);
    wander.step();
    if (k <= 100) {
      // Only the first period is checked. cos(2πk/100) puts x at 100 - range at k = 50 and back at
      // 100 + range at k = 100.
      EXPECT_NEAR(e->x.number, std::cos(k * 2 * kPi / 100) * range + 100, 1e-3) << k;
    }
    EXPECT_EQ(e->y.number, 77.0f);
  }
}

TEST_F(Wander, RandomDriftFollowsItsPathLegs) {
  seedRandom(2024);
  Draws draws(2024);
  ESceneElement* e = element(200, 300);
  EWanderMotion wander(e);
  // Eased drift of period 2 (200 steps) with x range 40 and y range 30, both random.
  wander.setParameters(1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 40, 30, 1, 1, 0, 0, 0);
  wander.prepare();

  // First path, by the rules of the preparation.
  float p0x = 200, p1x = 0, p2x = 200 - 40, p0y = 300, p1y = 300 + 30, p2y = 300 - 30;
  // The first control point is the first draw, between half and one and a half times the x range,
  // 20 to 60, right of the start.
  p1x = 200 + draws.uniform(20, 60);
  // The drift period is the second draw, between 160 and 200 steps for a period of 2.
  const float period = draws.uniform(160, 200);
  // Each leg uses two draws: its range, then a coin.
  auto leg = [&](float& range, float configured, float position, float base, float& a, float& b, float& c) {
    range = draws.uniform(0.5f * configured, configured);
    a = position;
    // The value is truncated toward zero, so any draw below 2/2.95 (about 0.678) takes the first
    // branch.
    if (static_cast<int>(draws.next() * 2.95f - 1) <= 0) {
      // b is set before c because it is built from the previous end point.
      b = c - range / 2;
      // With the element on its base, 200 - r > 200 - r/2 is false, so the end point becomes 200 -
      // r.
      c = base - range > position - range / 2 ? position + range : position - range;
    } else {
      b = c + range / 2;
      // Likewise 200 + r/2 > 200 + r is false, so this branch ends at 200 + r.
      c = position + range / 2 > base + range ? position - range : position + range;
    }
  };
  float rangeX = 0, rangeY = 0;
  // X before Y, matching the order in which the preparation draws.
  leg(rangeX, 40, 200, 200, p0x, p1x, p2x);
  leg(rangeY, 30, 300, 300, p0y, p1y, p2y);
  EXPECT_FLOAT_EQ(wander.driftPeriod, period);
  EXPECT_FLOAT_EQ(wander.path[1].x, p1x);
  EXPECT_FLOAT_EQ(wander.path[2].x, p2x);
  EXPECT_FLOAT_EQ(wander.path[1].y, p1y);
  EXPECT_FLOAT_EQ(wander.path[2].y, p2y);

  // Eased along the quadratic curve; at the end of the leg the element stands on its last point.
  auto bezier = [](float a, float b, float c, float t) {
    const float ab = a + t * (b - a), bc = b + t * (c - b);
    return ab + t * (bc - ab);
  };
  // The period is fractional, so the leg is stepped up to its ceiling.
  const int steps = static_cast<int>(std::ceil(period));
  for (int k = 1; k <= steps; k++) {
    wander.step();
    // t eases from 0 to 1 over the period; at k = period/2 the cosine is 0 and t is 0.5.
    const float t = 1 - (std::cos(k * kPi / period) * 0.5f + 0.5f);
    EXPECT_NEAR(e->x.number, bezier(p0x, p1x, p2x, t), 1e-3) << k;
    EXPECT_NEAR(e->y.number, bezier(p0y, p1y, p2y, t), 1e-3) << k;
  }
  // The next leg starts where the element is.
  wander.step();
  EXPECT_EQ(wander.path[0].x, e->x.number);
  EXPECT_EQ(wander.path[0].y, e->y.number);
  // The extra step opens a new leg: the counter is back at 0 and path[0] is the current position.
  EXPECT_EQ(wander.driftCounter, 0);
}

TEST_F(Wander, PulseStaysAtOrAboveZero) {
  ESceneElement* e = element();
  e->sx.setNumber(0.05f);
  e->sy.setNumber(1);
  EWanderMotion wander(e);
  // A pulse of period 1 (100 steps) with x amplitude 10 percent and no y amplitude.
  wander.setParameters(1, 0, 0, 0, 1, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  wander.prepare();
  float low = 1, high = 0;
  for (int k = 1; k <= 100; k++) {
    wander.step();
    // The amplitude of 10 percent is 0.1 in scale. Around sx 0.05 the wave reaches 0.15 at its
    // top, and at its bottom it would reach -0.05, which is clamped to 0.
    const float expected = std::max(0.0f, std::sin((k * 2 * kPi + kPi) / 100) * 0.1f + 0.05f);
    EXPECT_NEAR(e->sx.number, expected, 1e-5) << k;
    low = std::min(low, e->sx.number);
    high = std::max(high, e->sx.number);
  }
  EXPECT_EQ(low, 0.0f);
  EXPECT_NEAR(high, 0.15f, 1e-4);
  EXPECT_EQ(e->sy.number, 1.0f) << "no y amplitude: sy untouched";
}

TEST_F(Wander, FlickerAddsToTheEffectiveAlpha) {
  struct Case {
    const char* name;
    float amplitude;  // percent
    int on;
  };
  const Case cases[] = {{"flicker", 20, 1}, {"no amplitude", 0, 1}, {"off", 20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ESceneElement* e = element();
    e->a.setNumber(0.5f);
    // The motion is attached to the element so that initialize, update and updateState drive it,
    // rather than direct calls.
    e->wander = new EWanderMotion(e);
    // On or off per case, flicker of period 1 with the case's amplitude in percent.
    e->wander->setParameters(c.on, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, c.amplitude, 0);
    e->initialize();  // prepares the record
    for (int k = 1; k <= 30; k++) {
      e->update();
      // The offset shows in alpha only after both calls, in this order.
      e->updateState();
      // An amplitude of 20 percent swings alpha by at most 0.2 about 0.5. A record that is off
      // adds nothing.
      const float offset = c.on ? std::sin((k * 2 * kPi - kPi / 2) / 100) * c.amplitude * 0.01f : 0.0f;
      EXPECT_NEAR(e->alpha.number, 0.5f + offset, 1e-5) << k;
    }
  }
}

TEST_F(Wander, OffRecordMovesNothing) {
  ESceneElement* e = element(10, 20);
  e->angle.setNumber(5);
  e->sx.setNumber(1);
  EWanderMotion wander(e);
  // Every part is configured, but the first value, on, is 0.
  wander.setParameters(0, 2, 10, 1, 1, 10, 10, 1, 1, 1, 20, 20, 1, 1, 1, 20, 1);
  wander.prepare();
  for (int k = 0; k < 50; k++) wander.step();
  EXPECT_EQ(e->x.number, 10.0f);
  EXPECT_EQ(e->y.number, 20.0f);
  EXPECT_EQ(e->angle.number, 5.0f);
  EXPECT_EQ(e->sx.number, 1.0f);
  EXPECT_EQ(wander.alphaOffset, 0.0f);
}

TEST_F(Wander, SceneFileRecordGivesTheElementItsMotion) {
  // The D record follows "O leaf", so only leaf gets a motion; "O stone" has none.
  writeFile("scenes/room/room.scene", "O leaf\nA 1\nK 0 30\nD 1 2 10 0 1.5 5 6 1 1 3 7 8 1 0 0.5 25 1\nO stone\n");
  HoScene* scene = newScene("room");
  scene->folder = HoApplication::intern("scenes/room");
  scene->loadAndLink();
  ESceneElement* leaf = scene->findElement("leaf");
  ASSERT_NE(leaf->wander, nullptr);
  EXPECT_EQ(scene->findElement("stone")->wander, nullptr);
  const EWanderMotion& w = *leaf->wander;
  // Each field is one value of the record, in the record's order.
  EXPECT_EQ(w.on, 1);
  EXPECT_EQ(w.swayPeriod, 2.0f);
  EXPECT_EQ(w.swayAmplitude, 10.0f);
  EXPECT_EQ(w.randomSway, 0);
  EXPECT_EQ(w.pulsePeriod, 1.5f);
  EXPECT_EQ(w.pulseAmplitudeX, 5.0f);
  EXPECT_EQ(w.pulseAmplitudeY, 6.0f);
  EXPECT_EQ(w.randomPulse, 1);
  EXPECT_EQ(w.easedDrift, 1);
  EXPECT_EQ(w.driftPeriod, 3.0f);
  EXPECT_EQ(w.driftRangeX, 7.0f);
  EXPECT_EQ(w.driftRangeY, 8.0f);
  EXPECT_EQ(w.randomDriftX, 1);
  EXPECT_EQ(w.randomDriftY, 0);
  EXPECT_EQ(w.flickerPeriod, 0.5f);
  EXPECT_EQ(w.flickerAmplitude, 25.0f);
  EXPECT_EQ(w.randomFlicker, 1);
  // Initialising the scene prepares the record (the sway's lower extreme), then its first update steps it.
  scene->initialize();
  EXPECT_EQ(w.baseAngle, 30.0f);
  // A single step after the -10 extreme gives -(1 - cos(π/200))*10, about -0.0012.
  EXPECT_NEAR(leaf->angle.number, 30 - (1 - std::cos(2 * kPi / 200 * 0.5f)) * 10, 1e-4);
}
