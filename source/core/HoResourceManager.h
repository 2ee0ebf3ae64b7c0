// The named, use-counted resource table of an application: one getter per kind, acquire and release by
// use count, the playing-sound lists, video pause and resume, and the unload and reload of images around
// a change of the HD or SD data set.
//
// Threads: the main thread and the content-change thread both get, acquire and release. The table, the
// use counts and the sound lists are guarded by the manager's table lock (recursive, held only briefly);
// loads and unloads run under the process-wide resource load lock. A thread that holds the load lock may
// take the table lock, never the other way round. A second acquirer of a resource that is still loading
// on the other thread waits for that load.
#pragma once

#include <cstdint>

#include "core/EArray.h"
#include "core/EProducer.h"
#include "host/system/HostLock.h"

class HoApplication;
class HoAtlasTexture;
class HoConfiguration;
class HoFont;
class HoParticleSystem;
class HoResource;
class HoSound;
class HoSpineAtlasResource;
class HoTexture;
class HoVideo;
struct EStringBufferInstance;

// Pool indexes, in the order the pools are kept (emptied in reverse).
enum HoResourcePoolIndex {
  HO_POOL_TEXTURES = 0,
  HO_POOL_ATLAS_TEXTURES,
  HO_POOL_PARTICLE_SYSTEMS,
  HO_POOL_SOUNDS,
  HO_POOL_VIDEOS,
  HO_POOL_CONFIGURATIONS,
  HO_POOL_FONTS,
  HO_POOL_SPINE_ATLASES,
  HO_POOL_COUNT
};

// One per-kind object pool, made by the first getter of its kind (so each kind's class is needed only
// where its getter is defined).
struct HoResourcePool {
  void* producer = nullptr;
  void (*destroy)(void* producer) = nullptr;
};

class HoResourceManager {
 public:
  static constexpr int kBucketCount = 6151;

  explicit HoResourceManager(HoApplication* owner);
  ~HoResourceManager();
  HoResourceManager(const HoResourceManager&) = delete;
  HoResourceManager& operator=(const HoResourceManager&) = delete;

  // The current application's manager, null when there is none.
  static HoResourceManager* current();

  // The first resource whose name equals the text (any kind), or null.
  HoResource* findResource(const char* resourceName);

  // Getters: never null; a name no file matches still makes a resource (without data after a load).
  HoTexture* getTexture(const char* resourceName, int unused, bool requireTexture);
  HoAtlasTexture* getAtlasTexture(const char* resourceName);
  HoConfiguration* getConfiguration(const char* resourceName, bool acquireNow);
  HoFont* getFont(const char* resourceName);
  // Defined with their kinds. A sound is set up from its name's marks; a particle system is loaded before the
  // getter returns; a video loads on its first acquire. A resource of another kind under the name is not
  // returned: a new one of the kind hides it (for a Spine atlas too, which is not acquired).
  HoSound* getSound(const char* resourceName, bool acquireNow);
  HoParticleSystem* getParticleSystem(const char* resourceName);
  HoVideo* getVideo(const char* resourceName);
  HoSpineAtlasResource* getSpineAtlas(const char* resourceName);

  // Use count + 1, loading on the first use; use count - 1, unloading at 0. Null is ignored.
  void acquire(HoResource* resource);
  void release(HoResource* resource);

  // Once per logic tick: releases finished sounds under run-time sound loading.
  void releaseFinishedSounds();
  // Re-applies the volume of every looping sound.
  void applyVolumes();
  // Stops every looping sound and empties that list.
  void stopAllSounds();
  // Around an HD/SD switch: unload images and fonts in use (counts kept), then load them again.
  void unloadTextures();
  void reloadChanged();
  // Window focus: pause the videos really playing, then resume only those.
  void pauseVideos();
  void resumeVideos();

  // Creation steps shared by every getter (table lock held by the caller): a pooled object of the kind,
  // initialised; the caller sets it up, then insert() and, when asked, acquire() it.
  template <class T>
  T* newResource(int poolIndex, const char* resourceName, int resourceKind);
  void insert(HoResource* resource);
  // A copy of a path in the manager's path pool.
  const char* storePath(const char* text);

  HostLock& tableLock() { return m_tableLock; }
  int resourceCount() const { return m_count; }
  HoResource* firstResource() const { return m_head; }
  // The volume table "data/sounds/volumes.cfg", acquired at construction.
  HoConfiguration* volumes() const { return m_volumes; }

  HoApplication* application;
  EArray<HoSound*, 0> loopingSounds;
  EArray<HoSound*, 0> oneShotSounds;

 private:
  // Runs `function` on every resource of a kind with users, in creation order.
  template <class F>
  void forEachInUse(int resourceKind, F function);

  EArray<EStringBufferInstance*, 0> m_pathPool;
  HoResource* m_buckets[kBucketCount];
  int m_count = 0;
  HoResource* m_head = nullptr;
  HoResource* m_tail = nullptr;
  HoResourcePool m_pools[HO_POOL_COUNT];
  HoConfiguration* m_volumes = nullptr;
  HostLock m_tableLock;
  uint64_t m_mainThread;  // the thread that made the manager (and owns the window)
};

template <class T>
T* HoResourceManager::newResource(int poolIndex, const char* resourceName, int resourceKind) {
  struct Pool final : EProducer<T> {};
  HoResourcePool& slot = m_pools[poolIndex];
  if (!slot.producer) {
    slot.producer = new Pool();
    slot.destroy = [](void* producer) { delete static_cast<Pool*>(producer); };
  }
  T* resource = static_cast<Pool*>(slot.producer)->allocate();
  resource->init(this, resourceName, resourceKind);
  return resource;
}
