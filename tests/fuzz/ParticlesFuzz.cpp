// Particle files: the input read as a particle system (with the files it names as children), then an
// instance of it run: pre-emission, logic ticks, and where each particle would be drawn.
#include "FuzzData.h"
#include "SceneObjects/HoParticleSystem.h"
#include "core/HoAngleTables.h"
#include "core/HoResourceManager.h"
#include "host/system/HostRandom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolder& folder = fuzz::data();
  static const bool prepared = [&] {
    buildSineTables();
    const char child[] = "E 50\nC 3\nL 0.5\nS 0 10\n";
    folder.write("data/particles/spark.particles", reinterpret_cast<const uint8_t*>(child), sizeof child - 1);
    return true;
  }();
  (void)prepared;
  runtimeSeedRand(7);
  folder.write("data/particles/fuzz.particles", data, size);
  HoResourceManager manager(nullptr);
  HoParticleSystem* system = manager.getParticleSystem("data/particles/fuzz.particles");
  HoParticlePools pools;
  HoParticleSystemInstance* instance = pools.take(system);
  instance->start(nullptr, true, 0, nullptr, 0, 0, 0);
  instance->preEmit();
  for (int tick = 0; tick < 100; tick++) instance->step(tick == 50 ? 0 : 2);
  HoParticleQuad quad;
  for (int i = 0; i < instance->particles.count; i++) instance->particleQuad(instance->particles.data[i], 1, &quad);
  pools.giveBack(instance);
  return 0;
}
