// Particle systems: the file's keys and their defaults, the emission clock (delay, duration, loop, interval,
// limit), where particles are born for both emitter shapes, how a particle is drawn, child systems, and
// the pools particles come from and go back to.
#include "SceneObjects/HoParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/EUtilities.h"
#include "core/HoAngleTables.h"
#include "core/HoResourceManager.h"
#include "platform/KGame.h"
#include "support/DataFolderTest.h"
#include "support/LogText.h"

namespace {

class HoParticleSystemTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    buildSineTables();
    manager = std::make_unique<HoResourceManager>(nullptr);
    seedRandom(7);
  }
  void TearDown() override {
    for (HoParticleSystemInstance* instance : instances) {
      instance->killParticles();
      instance->releaseChildren();
    }
    manager.reset();
    DataFolderTest::TearDown();
  }

  HoParticleSystem* system(const std::string& name, const std::string& text) {
    writeFile("data/particles/" + name, text);
    return manager->getParticleSystem(("data/particles/" + name).c_str());
  }

  HoParticleSystemInstance* instance(HoParticleSystem* s, bool looping = false) {
    HoParticleSystemInstance* i = pools.instances.take();
    i->init(s, &pools);
    i->start(nullptr, looping, 0, nullptr, 0, 0, 0);
    instances.push_back(i);
    return i;
  }

  // Steps `ticks` times in mode 2; the steps (from 1) at which particles were placed.
  static std::vector<int> emissionSteps(HoParticleSystemInstance* i, int ticks) {
    std::vector<int> steps;
    for (int k = 1; k <= ticks; k++) {
      const uint32_t before = i->emittedCount();
      i->step(2);
      if (i->emittedCount() > before) steps.push_back(k);
    }
    return steps;
  }

  HoParticlePools pools;
  std::unique_ptr<HoResourceManager> manager;
  std::vector<HoParticleSystemInstance*> instances;
};

TEST_F(HoParticleSystemTest, KeysAndTheDefaultsOfLinesWithoutNumbers) {
  struct Case {
    const char* text;
    std::function<void(const HoParticleSystem*)> check;
  };
  const Case cases[] = {
      {"Q 0.5 1.5 2 3", [](auto s) {
         EXPECT_EQ(s->startDelayMin, 50); EXPECT_EQ(s->startDelayMax, 150);
         EXPECT_EQ(s->emissionDuration, 200); EXPECT_EQ(s->loopPeriod, 300); }},
      {"Q", [](auto s) {
         EXPECT_EQ(s->startDelayMin, 0); EXPECT_EQ(s->startDelayMax, 0);
         EXPECT_EQ(s->emissionDuration, 100); EXPECT_EQ(s->loopPeriod, 0); }},
      {"Q 0.25", [](auto s) { EXPECT_EQ(s->startDelayMax, 25); EXPECT_EQ(s->emissionDuration, 100); }},
      {"Q -1 0.1", [](auto s) { EXPECT_EQ(s->startDelayMin, 0); EXPECT_EQ(s->startDelayMax, 10); }},
      {"E 20", [](auto s) { EXPECT_EQ(s->intervalMin, 5); EXPECT_EQ(s->intervalMax, 5); }},
      {"E 0", [](auto s) { EXPECT_EQ(s->intervalMin, 0); EXPECT_EQ(s->intervalMax, 0); }},
      {"E 20 40", [](auto s) { EXPECT_EQ(s->intervalMin, 5); EXPECT_EQ(s->intervalMax, 3); }},
      {"C", [](auto s) { EXPECT_EQ(s->countMin, 0); EXPECT_EQ(s->countMax, 0); }},
      {"C 2", [](auto s) { EXPECT_EQ(s->countMin, 2); EXPECT_EQ(s->countMax, 2); }},
      {"Z", [](auto s) { EXPECT_EQ(s->emissionLimit, 0); }},
      {"Z 10\nH 1", [](auto s) { EXPECT_EQ(s->emissionLimit, 10); EXPECT_EQ(s->shape, 1); }},
      {"L 1.5", [](auto s) { EXPECT_EQ(s->lifeMin, 150); EXPECT_EQ(s->lifeMax, 150); }},
      {"L", [](auto s) { EXPECT_EQ(s->lifeMin, 0); EXPECT_EQ(s->lifeMax, 0); }},
      {"F", [](auto s) { EXPECT_FLOAT_EQ(s->fadeIn, 0.2f); EXPECT_FLOAT_EQ(s->fadeOut, 0.2f); }},
      {"X 1", [](auto s) { EXPECT_FLOAT_EQ(s->fadeIn, 0.25f); EXPECT_FLOAT_EQ(s->fadeOut, 0.25f); }},
      {"X 100", [](auto s) { for (float v : s->width) EXPECT_FLOAT_EQ(v, 100); }},
      {"S 0 20 : 5 30", [](auto s) {
         EXPECT_FLOAT_EQ(s->sizeX[0], 0); EXPECT_FLOAT_EQ(s->sizeX[1], 20);
         EXPECT_FLOAT_EQ(s->sizeX[2], 5); EXPECT_FLOAT_EQ(s->sizeX[3], 30); }},
      {"V 150\nTFX 2", [](auto s) { EXPECT_FLOAT_EQ(s->speed[3], 1.5f); EXPECT_FLOAT_EQ(s->wobblePeriodX[0], 200); }},
      {"W 1 2", [](auto s) { EXPECT_FLOAT_EQ(s->accelerationX, 0.0001f); EXPECT_FLOAT_EQ(s->accelerationY, 0.0002f); }},
      {"R 255 0\nA 51", [](auto s) {
         EXPECT_FLOAT_EQ(s->red[0], 1); EXPECT_FLOAT_EQ(s->red[1], 0);
         EXPECT_NEAR(s->opacity[0], 0.2f, 1e-6); EXPECT_NEAR(s->opacity[1], 0.2f, 1e-6); }},
      {"M 1\nK 2\nU", [](auto s) {
         EXPECT_EQ(s->scaleByElement, 1); EXPECT_EQ(s->captureScale, 0); EXPECT_EQ(s->directionFromElement, 0); }},
      {"O A 1\nO B 1\nO a 5", [](auto s) {
         EXPECT_EQ(s->option('A'), 1); EXPECT_EQ(s->option('B'), 1); EXPECT_EQ(s->option('Z'), 0); }},
      {"b 2", [](auto s) { EXPECT_EQ(s->blendKind, 2); }},
      // Wobble needs both lines with a non-zero maximum.
      {"TSX 5", [](auto s) { EXPECT_EQ(s->wobbleX, 0); }},
      {"TSX 5\nTFX 0.5", [](auto s) { EXPECT_EQ(s->wobbleX, 1); EXPECT_EQ(s->wobbleY, 0); }},
      {"TSY 5 0\nTFY 1", [](auto s) { EXPECT_EQ(s->wobbleY, 0); }},
      {"TSY 0 5\nTFY 1", [](auto s) { EXPECT_EQ(s->wobbleY, 1); }},
      // Three letters after T that are no wobble key set nothing, but count as a key.
      {"TXX 9", [](auto s) { EXPECT_EQ(s->invalid, 0); EXPECT_FLOAT_EQ(s->sizeY[0], 10); }},
      {"T 4", [](auto s) { EXPECT_FLOAT_EQ(s->sizeY[3], 4); }},
      // Lines beyond what a system can hold keep the values before them.
      {"L 99999\nC 50000\nE 0.00001\nZ -4", [](auto s) {
         EXPECT_EQ(s->lifeMax, 100); EXPECT_EQ(s->countMax, 1); EXPECT_EQ(s->intervalMax, 10);
         EXPECT_EQ(s->emissionLimit, 0); }},
      // No key at all: the system is invalid.
      {"# comment\n\nP none\nj 1\n", [](auto s) { EXPECT_EQ(s->invalid, 1); }},
      {"", [](auto s) { EXPECT_EQ(s->invalid, 1); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const HoParticleSystem* s = system("case" + std::to_string(n++) + ".particles", c.text);
    ASSERT_EQ(s->kind, HO_RESOURCE_PARTICLE_SYSTEM);
    c.check(s);
  }
  // A missing file keeps every default and stays valid.
  const HoParticleSystem* missing = manager->getParticleSystem("data/particles/none.particles");
  EXPECT_EQ(missing->invalid, 0);
  EXPECT_EQ(missing->emissionDuration, 100);
  EXPECT_FLOAT_EQ(missing->sizeX[2], 10);
}

TEST_F(HoParticleSystemTest, StartDelayDurationAndLoopPeriod) {
  HoParticleSystem* s = system("loop.particles", "Q 0.5 1.5 2 3\nE 0\nL 0.01\n");
  std::set<int> delays;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    seedRandom(seed);
    const int delay = static_cast<int>(randomUnit() * (150 - 50 + 0.95f) + 50);
    seedRandom(seed);
    HoParticleSystemInstance* i = instance(s, true);
    ASSERT_GE(delay, 50);
    ASSERT_LE(delay, 150);
    EXPECT_EQ(i->tickCounter, -delay);
    delays.insert(delay);
    // Emission from the delay's end for 200 ticks, nothing until tick 300 of the period, then again.
    std::vector<int> expected;
    for (int k = 1; k <= 900; k++) {
      const int counter = k - delay;
      if (counter >= 0 && counter % 300 < 200) expected.push_back(k);
    }
    EXPECT_EQ(emissionSteps(i, 900), expected) << "seed " << seed;
    EXPECT_TRUE(i->alive);
  }
  EXPECT_GT(delays.size(), 1u);

  // Without looping the instance stops at the end of the duration and dies with its last particle.
  seedRandom(1);
  HoParticleSystemInstance* once = instance(s, false);
  const int delay = -once->tickCounter;
  const std::vector<int> steps = emissionSteps(once, 600);
  ASSERT_EQ(steps.size(), 200u);
  EXPECT_EQ(steps.front(), delay);
  EXPECT_EQ(steps.back(), delay + 199);
  EXPECT_TRUE(once->stopped);
  EXPECT_FALSE(once->alive);
}

TEST_F(HoParticleSystemTest, EmissionIntervalsAndLimit) {
  struct Case {
    const char* text;
    int ticks;
    std::vector<int> steps;
  };
  std::vector<int> everyFifth, everyTick;
  for (int k = 1; k < 100; k += 5) everyFifth.push_back(k);
  for (int k = 1; k < 100; k++) everyTick.push_back(k);  // the counter reaches the duration at 100
  const std::vector<int> firstTen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Case cases[] = {
      {"E 20\nL 0.02", 150, everyFifth},
      {"E 0\nL 0.02", 150, everyTick},
      {"E 0\nZ 10\nL 0.2", 150, firstTen},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HoParticleSystemInstance* i = instance(system("rate" + std::to_string(n++) + ".particles", c.text));
    EXPECT_EQ(emissionSteps(i, c.ticks), c.steps);
  }

  // Z 10: stopped once ten were placed, alive until the last (born at tick 10, life 20) has died.
  HoParticleSystemInstance* limited = instance(system("limit.particles", "E 0\nZ 10\nL 0.2\n"));
  for (int k = 1; k <= 28; k++) limited->step(2);
  EXPECT_TRUE(limited->stopped);
  EXPECT_TRUE(limited->alive);
  EXPECT_EQ(limited->aliveCount(), 1);
  EXPECT_EQ(limited->emittedCount(), 10u);
  limited->step(2);
  EXPECT_FALSE(limited->alive);
  EXPECT_EQ(limited->aliveCount(), 0);

  // Two particles per emission, scaled by the instance's and the content's multipliers.
  HoParticleSystemInstance* doubled = instance(system("count.particles", "C 2\nE 0\nL 1\n"));
  doubled->step(2);
  EXPECT_EQ(doubled->aliveCount(), 2);
  pools.multiplier = 0.5f;
  doubled->step(2);
  EXPECT_EQ(doubled->aliveCount(), 3);
  doubled->multiplier = 2;
  doubled->step(2);
  EXPECT_EQ(doubled->aliveCount(), 5);

  // Mode 1 only ages; mode 0 resets the clock without killing.
  HoParticleSystemInstance* aged = instance(system("modes.particles", "E 0\nL 1\n"));
  aged->step(2);
  aged->step(1);
  EXPECT_EQ(aged->emittedCount(), 1u);
  EXPECT_EQ(aged->particles.data[0]->age, 2);
  aged->step(0);
  EXPECT_EQ(aged->tickCounter, 0);
  EXPECT_EQ(aged->aliveCount(), 1);
}

TEST_F(HoParticleSystemTest, InstancesThatCannotRun) {
  // A zero duration: not alive once started.
  HoParticleSystemInstance* none = instance(system("zero.particles", "Q 0 0 0\n"));
  EXPECT_TRUE(none->started);
  EXPECT_FALSE(none->alive);
  // An invalid system never emits, but its children still step.
  writeFile("data/particles/child.particles", "E 0\nL 1\n");
  HoParticleSystem* invalid = system("invalid.particles", "P child.particles\n");
  ASSERT_EQ(invalid->invalid, 1);
  ASSERT_EQ(invalid->childSystems.count, 1);
  HoParticleSystemInstance* parent = instance(invalid);
  ASSERT_EQ(parent->children.count, 1);
  for (int k = 0; k < 5; k++) parent->step(2);
  EXPECT_EQ(parent->emitted, 0u);
  EXPECT_EQ(parent->children.data[0]->emitted, 5u);
  // A particle with no life is never placed.
  HoParticleSystemInstance* dead = instance(system("nolife.particles", "L 0\nE 0\n"));
  dead->step(2);
  EXPECT_EQ(dead->emittedCount(), 0u);
}

TEST_F(HoParticleSystemTest, ChildSystemsFollowTheirParentAndCyclesAreRefused) {
  writeFile("data/particles/spark.particles", "E 0\nL 1\nO B 1\n");
  HoParticleSystem* fire = system("fire.particles", "E 0\nL 1\nP spark.particles\nP spark.particles\n");
  ASSERT_EQ(fire->childSystems.count, 2);
  HoParticleSystemInstance* i = instance(fire);
  ASSERT_EQ(i->children.count, 2);
  i->positionX = 40;
  i->positionY = -30;
  i->step(2);
  EXPECT_EQ(i->aliveCount(), 3);
  for (int c = 0; c < 2; c++) {
    const HoParticleSystemInstance* child = i->children.data[c];
    EXPECT_EQ(child->positionX, 40);
    EXPECT_EQ(child->positionY, -30);
    // World-space births (option B 1) carry the emitter position.
    const HoParticle* p = child->particles.data[0];
    EXPECT_LE(std::fabs(p->birthX - 40), 10.0f);
    EXPECT_LE(std::fabs(p->birthY + 30), 10.0f);
  }
  // A restart gives the children back to the pool and makes them anew.
  i->start(nullptr, false, 0, nullptr, 0, 0, 0);
  EXPECT_EQ(i->aliveCount(), 0);
  EXPECT_EQ(i->children.count, 2);
  i->killParticles();

  // A file naming itself, or two naming each other, never makes instances without end.
  HoParticleSystem* self = system("self.particles", "E 0\nP self.particles\n");
  EXPECT_EQ(self->childSystems.count, 0);
  writeFile("data/particles/b.particles", "E 0\nP a.particles\n");
  // a loads b, which names a (still loading): b keeps a, and a refuses b, which leads back to it.
  HoParticleSystem* a = system("a.particles", "E 0\nP b.particles\n");
  HoParticleSystem* b = manager->getParticleSystem("data/particles/b.particles");
  EXPECT_EQ(a->childSystems.count, 0);
  ASSERT_EQ(b->childSystems.count, 1);
  EXPECT_EQ(b->childSystems.data[0], a);
  HoParticleSystemInstance* bi = instance(b);
  ASSERT_EQ(bi->children.count, 1);
  EXPECT_EQ(bi->children.data[0]->children.count, 0);
}

TEST_F(HoParticleSystemTest, RingEmitterBirthsFillTheBandAroundTheInnerRectangle) {
  HoParticleSystemInstance* i = instance(system("ring.particles", "H 0\nS 0 20\nT 0 10\n"));
  int wide = 0, placed = 0;
  const int kDraws = 4000;
  for (int n = 0; n < kDraws; n++) {
    HoParticle p;
    ASSERT_TRUE(p.spawn(i));
    placed++;
    ASSERT_LE(std::fabs(p.birthX), 20.0f);
    ASSERT_LE(std::fabs(p.birthY), 10.0f);
    ASSERT_FALSE(std::fabs(p.birthX) < 0.1f && std::fabs(p.birthY) < 0.1f) << p.birthX << "," << p.birthY;
    if (std::fabs(p.birthX) > 10) wide++;
  }
  // Uniform over the ring's area: half of it lies beyond |x| = 10.
  EXPECT_NEAR(wide / double(placed), 0.5, 0.04);

  // Births beyond the instance's limits are not placed.
  i->limitX = 5;
  int kept = 0;
  for (int n = 0; n < 400; n++) {
    HoParticle p;
    if (!p.spawn(i)) continue;
    kept++;
    ASSERT_LT(std::fabs(p.birthX), 5.0f);
  }
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 400);
}

TEST_F(HoParticleSystemTest, EllipseEmitterBirthsLieOnTheOutline) {
  HoParticleSystemInstance* i = instance(system("ellipse.particles", "H 1\nS 30\nT 10\nD 90\nV 200\n"));
  for (int n = 0; n < 500; n++) {
    HoParticle p;
    ASSERT_TRUE(p.spawn(i));
    const double r = std::pow(p.birthX / 30.0, 2) + std::pow(p.birthY / 10.0, 2);
    ASSERT_NEAR(r, 1.0, 1e-3);
    // Direction 90 degrees at speed 2: straight down in game coordinates.
    EXPECT_NEAR(p.velocityX, 0, 1e-3);
    EXPECT_NEAR(p.velocityY, 2, 1e-3);
  }
}

TEST_F(HoParticleSystemTest, WhereAndHowAParticleIsDrawn) {
  HoParticleSystemInstance* i = instance(system(
      "draw.particles", "X 100\nY 40\nR 255 0\nG 0 255\nA 255 0\nW 2 0\nTSX 10\nTFX 1\nS 0 0\nT 0 0\n"));
  i->positionX = 300;
  i->positionY = 200;
  HoParticle p;
  ASSERT_TRUE(p.spawn(i));
  p.birthX = 1;
  p.birthY = 2;
  p.velocityX = 0.5f;
  p.velocityY = 0;
  struct Case {
    int age;
    float progress;
    float x, alpha, red;
  };
  // x = birth + v t + a t^2 / 2 + emitter, plus a triangle wobble of amplitude 10 and period 100 ticks.
  const Case cases[] = {
      {0, 0.0f, 301 - 5, 0.0f, 1.0f},                          // fade-in starts at 0
      {25, 0.1f, 301 + 12.5f + 0.0625f + 0, 0.9f * 0.4f, 0.9f},  // within the fade-in part
      {50, 0.5f, 301 + 25 + 0.25f + 5, 0.5f, 0.5f},
      {80, 0.9f, 301 + 40 + 0.64f - 1, 0.1f * 0.4f, 0.1f},      // within the fade-out part
  };
  for (const Case& c : cases) {
    p.age = c.age;
    p.progress = c.progress;
    HoParticleQuad quad;
    ASSERT_TRUE(i->particleQuad(&p, 1.0f, &quad));
    EXPECT_NEAR(quad.x, c.x, 1e-3) << "age " << c.age;
    EXPECT_NEAR(quad.y, 202, 1e-4);
    EXPECT_FLOAT_EQ(quad.width, 50);  // X 100 draws particles 50 wide
    EXPECT_FLOAT_EQ(quad.height, 20);
    EXPECT_NEAR(quad.colour[0], c.red, 1e-5);
    EXPECT_NEAR(quad.colour[1], 1 - c.red, 1e-5);
    EXPECT_NEAR(quad.colour[3], c.alpha, 1e-5) << "age " << c.age;
  }
  // The draw's alpha and the instance's alpha multiply in.
  i->alpha = 0.5f;
  p.age = 50;
  p.progress = 0.5f;
  HoParticleQuad quad;
  i->particleQuad(&p, 0.5f, &quad);
  EXPECT_NEAR(quad.colour[3], 0.125f, 1e-6);
  // Option A makes the height the width.
  HoParticleSystemInstance* square = instance(system("square.particles", "X 60\nY 10\nO A 1\n"));
  HoParticle q;
  ASSERT_TRUE(q.spawn(square));
  square->particleQuad(&q, 1, &quad);
  EXPECT_FLOAT_EQ(quad.height, 30);
}

TEST_F(HoParticleSystemTest, ASavedElementRestartsItsParticlesOnTheElementRead) {
  HoScene scene(nullptr);
  ESceneElement* owner = scene.elementPool.allocate();
  owner->attach(&scene, "torch");
  ESceneElement* other = scene.elementPool.allocate();
  other->attach(&scene, "lamp");
  EXPECT_EQ(owner->getParticlePlacingElement(), nullptr);
  owner->restartParticles(other);  // neither a content nor an instance: no pool to take from
  EXPECT_EQ(owner->particleInstance, nullptr);

  owner->particleSystem = system("torch.particles", "E 0\nL 1\n");
  HoParticleSystemInstance* first = instance(nullptr);
  first->start(owner, true, 0, owner, 0, 0, 0);
  first->step(2);
  ASSERT_EQ(first->aliveCount(), 1);
  owner->particleInstance = first;
  EXPECT_EQ(owner->getParticlePlacingElement(), owner);

  owner->restartParticles(other);
  HoParticleSystemInstance* second = owner->particleInstance;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second, first);  // the instance given back is the one taken again
  EXPECT_EQ(second->owner, owner);
  EXPECT_EQ(owner->getParticlePlacingElement(), other);
  EXPECT_TRUE(second->started);
  EXPECT_TRUE(second->looping);
  EXPECT_EQ(second->aliveCount(), 0);
  EXPECT_EQ(second->effectiveSystem(), owner->particleSystem);
  second->step(2);
  EXPECT_EQ(second->aliveCount(), 1);
  second->killParticles();
  owner->particleInstance = nullptr;
}

TEST_F(HoParticleSystemTest, SheetNumbersBeyondAByteAreClampedBeforeAnyConversion) {
  // Rows, columns, start frame: clamped to 0..255 as numbers, never converted to int out of its range.
  const HoParticleSystem* s = system("sheet.particles", "I a.png 99999999999 -99999999999 300.7\n");
  ASSERT_NE(s->image, nullptr);
  const auto* image = static_cast<const HoSceneImage*>(s->image);
  EXPECT_EQ(image->rows, 255);
  EXPECT_EQ(image->columns, 0);
  EXPECT_EQ(image->startFrame, 255);
}

TEST_F(HoParticleSystemTest, LiveParticlesOfAnInstanceAndItsChildrenAreBounded) {
  clearLogBuffer();
  // 24 bytes: 100 emissions a second of 10000 particles that live an hour.
  HoParticleSystem* flood = system("flood.particles", "E 100\nC 10000\nL 3600\n");
  HoParticleSystemInstance* i = instance(flood);
  for (int k = 0; k < 300; k++) i->step(2);
  EXPECT_EQ(i->aliveCount(), 10000);
  EXPECT_EQ(i->emittedCount(), 10000u);
  // One log line for the system, however often the bound holds an emission back.
  const std::string log = logText();
  const std::string line = "particle system data/particles/flood.particles: more than 10000 particles alive";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line));

  // A parent and its child share the bound; the child, emitting after its parent, gets what is left.
  writeFile("data/particles/drop.particles", "E 100\nC 4000\nL 3600\n");
  HoParticleSystemInstance* pair = instance(system("rain.particles", "E 100\nC 7000\nL 3600\nP drop.particles\n"));
  ASSERT_EQ(pair->children.count, 1);
  pair->step(2);
  EXPECT_EQ(pair->particles.count, 7000);
  EXPECT_EQ(pair->children.data[0]->particles.count, 3000);
  for (int k = 0; k < 10; k++) pair->step(2);
  EXPECT_EQ(pair->aliveCount(), 10000);

  // Pre-emission stops once it has stepped its share of particles, the instance full.
  clearLogBuffer();
  HoParticleSystemInstance* ahead = instance(system("ahead.particles", "E 100\nC 10000\nL 3600\n"));
  ahead->preEmit();
  EXPECT_EQ(ahead->aliveCount(), 10000);
  EXPECT_NE(logText().find("ahead.particles: pre-emission cut short"), std::string::npos);
}

TEST_F(HoParticleSystemTest, ChildInstancesOfOneInstanceAreBounded) {
  clearLogBuffer();
  writeFile("data/particles/leaf.particles", "E 0\nL 1\n");
  std::string many = "E 0\nL 1\n";
  for (int k = 0; k < 100; k++) many += "P leaf.particles\n";
  HoParticleSystem* tree = system("tree.particles", many);
  ASSERT_EQ(tree->childSystems.count, 100);
  HoParticleSystemInstance* i = instance(tree);
  // The instance itself and 63 children.
  EXPECT_EQ(i->children.count, 63);
  i->step(2);
  EXPECT_EQ(i->aliveCount(), 64);
  EXPECT_NE(logText().find("tree.particles: more than 64 instances of child systems"), std::string::npos);
  // A restart makes the same 63 children again.
  i->start(nullptr, false, 0, nullptr, 0, 0, 0);
  EXPECT_EQ(i->children.count, 63);
}

TEST_F(HoParticleSystemTest, ParticlesComeFromThePoolAndGoBack) {
  HoParticleSystemInstance* i = instance(system("pool.particles", "E 0\nC 3\nL 0.05\n"));
  for (int k = 0; k < 20; k++) i->step(2);
  const int buffers = pools.particles.buffers.count;
  for (int round = 0; round < 5; round++) {
    i->start(nullptr, false, 0, nullptr, 0, 0, 0);
    for (int k = 0; k < 20; k++) i->step(2);
  }
  // Dead and killed particles are taken again: the pool never grows past its first use.
  EXPECT_EQ(pools.particles.buffers.count, buffers);
  i->killParticles();
  int free = 0;
  for (HoParticle* p = pools.particles.freeHead; p; p = *reinterpret_cast<HoParticle**>(p)) free++;
  EXPECT_GE(free, 15);
  EXPECT_EQ(i->aliveCount(), 0);
}

}  // namespace
