// Particle systems: the emitter description read from a file of one-letter keys (a resource, kind 2), the
// running instance an element owns (stepped once per logic tick, drawn once per frame) and the particles
// it places. Instances and particles come from the content's recycling pools and go back there.
#pragma once

#include <cstdint>

#include "core/EArray.h"
#include "core/ERecyclingProducer.h"
#include "core/HoResource.h"

class ESceneElement;
class HoParticleSystem;
class HoRenderable;
struct HoParticleSystemInstance;

// One live particle. Times are in ticks; the factors are random units drawn at birth.
struct HoParticle {
  int32_t life;
  int32_t age;
  float progress;  // age / life
  float birthX, birthY;
  float velocityX, velocityY;
  float sizeFactor, heightFactor;
  float wobbleXAmplitudeFactor, wobbleYAmplitudeFactor, wobbleXPeriodFactor, wobbleYPeriodFactor;
  float rotationFactor;
  float scaleX, scaleY;  // the owner element's scale captured for flag K; -1 when none

  // Draws life, place, direction and speed for a new particle of the instance; false when it is not placed.
  bool spawn(HoParticleSystemInstance* instance);
};

struct HoParticlePools;

// Where one particle is drawn: the quad's centre, its width and height, its turn in degrees, its colour.
struct HoParticleQuad {
  float x, y, width, height, rotation;
  float colour[4];
};

struct HoParticleSystemInstance {
  HoParticleSystemInstance() = default;
  explicit HoParticleSystemInstance(HoParticleSystem* particleSystem) { init(particleSystem, nullptr); }

  // Initialises a new or recycled instance in full (its lists keep their storage): not started.
  void init(HoParticleSystem* particleSystem, HoParticlePools* particlePools);
  // Starts (or restarts) the instance: the start delay is drawn, earlier particles go back to the pool and
  // one child instance is made per child system. The stored value and number are not used.
  void start(ESceneElement* ownerElement, bool loop, int32_t storedValue, ESceneElement* placingElement,
             float offsetXValue, float offsetYValue, float storedNumber);
  // Runs the emitter ahead for the system's longest particle life.
  void preEmit();
  // One logic tick: mode 0 resets the emission clock, 1 ages the particles, 2 ages and emits.
  void step(int mode);
  // Returns every live particle (children's too) to the pool.
  void killParticles();
  void draw(float drawAlpha, float unused, bool useElementImage);
  // Sets the owner element of this instance and of its children.
  void setElement(ESceneElement* element);
  // Returns the child instances to the pool, with their particles.
  void releaseChildren();

  // The instance's system, else its owner element's; null when neither has one.
  HoParticleSystem* effectiveSystem() const;
  bool hasValidSystem() const;
  // Where and how a particle is drawn (the draw's alpha included).
  bool particleQuad(const HoParticle* particle, float drawAlpha, HoParticleQuad* out) const;
  // Particles alive in this instance and in its children, and placed since the start.
  int aliveCount() const;
  uint32_t emittedCount() const;

  ESceneElement* owner = nullptr;  // first: the pool's free-list link overwrites it
  uint8_t started = 0, alive = 0, looping = 0, stopped = 0;
  int32_t tickCounter = 0;
  float progress = 0;
  int32_t countdown = 0;
  int32_t emissionLeft = 0;
  float alpha = 1.0f;
  ESceneElement* placing = nullptr;
  float offsetX = 0, offsetY = 0;
  float positionX = 0, positionY = 0;  // the emitter, set by the owner each tick
  float limitX = 1000000.0f, limitY = 1000000.0f;
  float multiplier = 1.0f;
  EArray<HoParticle*, 0> particles;
  EArray<HoParticleSystemInstance*, 0> children;
  HoParticleSystem* system = nullptr;
  HoParticlePools* pools = nullptr;
  uint32_t emitted = 0;  // particles placed since the start
  int32_t depth = 0;     // nesting below the instance an element owns
  int32_t layer = -1;    // draw depth given by a script; -1 draws with its owner's scene
  HoParticleSystemInstance* root = nullptr;  // for a child, the instance an element owns; null for that one
  int32_t treeInstances = 1;                 // instances of this one's tree, counted on the top instance

 private:
  // Step 1 of `step`; false when the tick is still in the start delay.
  bool stepSelf(int mode);
  void emit();
  void stepChildren(int mode);
};

// The pools a content keeps for its particle instances and particles, and its particle multiplier
// ("particle_multiplier", 0 to 1).
struct HoParticlePools {
  // A cleared instance of the pool, not started.
  HoParticleSystemInstance* take(HoParticleSystem* particleSystem);
  // The instance with its particles and children back to the pools.
  void giveBack(HoParticleSystemInstance* instance);

  ERecyclingProducer<HoParticle> particles;
  ERecyclingProducer<HoParticleSystemInstance> instances;
  float multiplier = 1.0f;
};

class HoParticleSystem : public HoResource {
 public:
  HoParticleSystem();
  ~HoParticleSystem() override;

  void release(HoResourceManager*) override {}
  int getLoadMode() override { return 1; }
  // Reads the particle file at the path over the current values; a file without any key makes the system
  // invalid.
  void load(HoResourceManager* manager) override;
  // Deletes an owned image (the children stay).
  void unload(HoResourceManager* manager) override;
  // The image's textures and every child system's images.
  virtual void acquireImages(HoResourceManager* manager);
  virtual void releaseImages(HoResourceManager* manager);

  // Every parameter to its default; no image; valid.
  void setDefaults();
  // Reads a particle file's text over the current values.
  void parse(const char* text, HoResourceManager* manager);

  // Q
  int32_t startDelayMin, startDelayMax, emissionDuration, loopPeriod;
  // E
  int32_t intervalMin, intervalMax;
  // C, Z, H
  float countMin, countMax;
  int32_t emissionLimit;
  int32_t shape;
  // Ranges: start min, start max, end min, end max.
  float sizeX[4], sizeY[4], direction[4], speed[4];
  float accelerationX, accelerationY;
  int32_t lifeMin, lifeMax;
  float red[2], green[2], blue[2], opacity[2];  // birth, death
  float fadeIn, fadeOut;
  float width[4], height[4], rotation[4];
  uint8_t scaleByElement, captureScale, directionFromElement;  // M, K, U
  float wobbleAmplitudeX[4], wobbleAmplitudeY[4], wobblePeriodX[4], wobblePeriodY[4];
  uint8_t wobbleX, wobbleY;
  int32_t options[26];
  HoRenderable* image = nullptr;
  uint8_t ownsImage = 0;
  int32_t blendKind = 0;
  EArray<HoParticleSystem*, 0> childSystems;
  uint8_t invalid = 0;
  uint8_t reportedLimits = 0;  // the limits of its instances already logged, one bit each

  int32_t option(char letter) const { return options[letter - 'A']; }
};

// An integer from min to max: truncate(randomUnit() x (max - min + 0.95) + min).
int randomInRange(int min, int max);
