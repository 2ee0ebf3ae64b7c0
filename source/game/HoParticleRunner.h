// The particle instances a content runs itself (started by name on its "particles" scene, by the HUD and by
// scripts), and the pools every particle instance of the content is taken from.
#pragma once

#include <cstdint>

#include "SceneObjects/HoParticleSystem.h"
#include "core/EArray.h"

class ESceneElement;
class HoContent;
class HoScene;

class HoParticleRunner {
 public:
  explicit HoParticleRunner(HoContent* content);
  ~HoParticleRunner();
  HoParticleRunner(const HoParticleRunner&) = delete;
  HoParticleRunner& operator=(const HoParticleRunner&) = delete;

  // A running instance on the element of that name of the "particles" scene; null when there is none.
  HoParticleSystemInstance* startParticles(const char* elementName);
  // An instance started on the element, added to the running ones when asked (else the caller's alone).
  HoParticleSystemInstance* startParticlesOnElement(ESceneElement* element, bool addToRunning);
  // A started instance joins the running ones.
  void addRunning(HoParticleSystemInstance* instance) { runningParticles.add(instance); }
  // One tick of every running instance; those no longer alive go back to the pools.
  void updateParticles();
  // The running instances the element owns go back to the pools.
  void stopParticlesOfElement(ESceneElement* element);
  // Draws the running instances of the scene's elements that have no depth of their own.
  void drawParticlesOfScene(HoScene* scene);
  // The running instances of the scene's elements that have a depth, with their depths (at most
  // `capacity` written); how many there are.
  int depthParticlesOfScene(HoScene* scene, HoParticleSystemInstance** instances, int32_t* depths, int capacity);
  // Ends what only lasts while a scene plays: the picking flights, the running instances and every sound.
  void releaseTransientEffects();
  // Takes and gives back a hundred instances, so that emitting during play takes them without allocating.
  void prefill();

  HoParticlePools* pools() { return &particlePools; }
  const EArray<HoParticleSystemInstance*, 0>& running() const { return runningParticles; }
  // "particle_multiplier", 0 to 1.
  void setMultiplier(float multiplier) { particleMultiplier = multiplier; }
  float multiplier() const { return particleMultiplier; }

 private:
  HoContent* content;
  EArray<HoParticleSystemInstance*, 0> runningParticles;
  float particleMultiplier = 1.0f;
  HoParticlePools particlePools;
};
