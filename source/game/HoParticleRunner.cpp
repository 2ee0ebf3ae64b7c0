// The content's own particle instances: started on the "particles" scene's elements, stepped once per tick,
// drawn with the scene of their owner element, and the pools they and every element's instances come from.
#include "game/HoParticleRunner.h"

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "game/HoContent.h"

namespace {

// Removes the instance at the index: the last one takes its place.
void removeRunning(EArray<HoParticleSystemInstance*, 0>& list, int index) {
  // Order is not kept. Callers walk the list backward, so the instance moved into the gap has
  // already been visited.
  list.data[index] = list.data[list.count - 1];
  list.count--;
}

}  // namespace

// The running list grows ten slots at a time.
HoParticleRunner::HoParticleRunner(HoContent* owner) : content(owner) { runningParticles.setGrowBy(10); }

HoParticleRunner::~HoParticleRunner() {
  runningParticles.freeStorage();
  particlePools.instances.reset();
}

HoParticleSystemInstance* HoParticleRunner::startParticles(const char* elementName) {
  HoScene* particlesScene = content->systemScenes.particlesScene;
  // Returns null when the content has no "particles" scene or no element of that name.
  ESceneElement* element = particlesScene ? particlesScene->findElement(HoApplication::intern(elementName)) : nullptr;
  return element ? startParticlesOnElement(element, true) : nullptr;
}

HoParticleSystemInstance* HoParticleRunner::startParticlesOnElement(ESceneElement* element, bool addToRunning) {
  if (!element) return nullptr;
  // Each instance comes from the content's pools and goes back to them when it is removed.
  HoParticleSystemInstance* instance = particlePools.take(nullptr);
  instance->start(element, false, 0, nullptr, 0, 0, -1.0f);
  if (addToRunning) runningParticles.add(instance);
  return instance;
}

void HoParticleRunner::updateParticles() {
  // The walk goes backward so that the swap in removeRunning only moves an instance that has
  // already been stepped.
  for (int i = runningParticles.count - 1; i >= 0; i--) {
    HoParticleSystemInstance* instance = runningParticles.data[i];
    instance->step(2);
    if (!instance->alive) {
      removeRunning(runningParticles, i);
      particlePools.giveBack(instance);
    }
  }
}

void HoParticleRunner::stopParticlesOfElement(ESceneElement* element) {
  if (!element) return;
  for (int i = runningParticles.count - 1; i >= 0; i--) {
    HoParticleSystemInstance* instance = runningParticles.data[i];
    if (instance->owner != element) continue;
    removeRunning(runningParticles, i);
    particlePools.giveBack(instance);
  }
}

void HoParticleRunner::drawParticlesOfScene(HoScene* scene) {
  for (int i = runningParticles.count - 1; i >= 0; i--) {
    HoParticleSystemInstance* instance = runningParticles.data[i];
    // A layer of -1 means no depth of its own. Instances that have a depth are drawn through
    // depthParticlesOfScene instead.
    if (instance->layer == -1 && instance->owner && instance->owner->scene == scene)
      instance->draw(1.0f, 0, false);
  }
  // The batch is flushed so that these particles are drawn before whatever the caller draws next.
  if (content->application) content->application->flushBatch();
}

int HoParticleRunner::depthParticlesOfScene(HoScene* scene, HoParticleSystemInstance** instances, int32_t* depths,
                                            int capacity) {
  int count = 0;
  for (int i = 0; i < runningParticles.count; i++) {
    HoParticleSystemInstance* instance = runningParticles.data[i];
    if (instance->layer == -1 || !instance->owner || instance->owner->scene != scene) continue;
    // The count keeps growing past the capacity, so the caller learns the full number. For
    // example, with a capacity of 4 and 6 matches, 4 are written and 6 is returned.
    if (count < capacity) {
      instances[count] = instance;
      depths[count] = instance->layer;
    }
    count++;
  }
  return count;
}

void HoParticleRunner::releaseTransientEffects() {
  // The picking flights are finished first. The running list is then emptied in one go, after each
  // instance has been given back.
  content->pickings.finishPickingAnimations();
  for (int i = 0; i < runningParticles.count; i++) particlePools.giveBack(runningParticles.data[i]);
  runningParticles.count = 0;
  HoApplication* application = content->application;
  if (application && application->resourceManager) application->resourceManager->stopAllSounds();
}

void HoParticleRunner::prefill() {
  HoParticleSystemInstance* instances[100];
  // All hundred are held at once, so the pool must create that many before any of them is
  // released.
  for (HoParticleSystemInstance*& instance : instances) instance = particlePools.instances.take();
  for (HoParticleSystemInstance* instance : instances) particlePools.instances.release(instance);
}
