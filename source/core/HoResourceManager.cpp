/*
 * Keeps named resources in a chained hash table of kBucketCount buckets and in a creation-ordered
 * singly linked list. Each getter looks a name up and, on a miss, takes an object from its kind's
 * pool, sets its fields and inserts it. acquire and release move use counts under the table lock
 * and do the real load or unload outside it. The first acquirer marks the resource as loading with
 * its thread tag, and acquirers on other threads sleep until that mark clears. Bulk passes walk
 * the creation list to unload, reload and pause or resume videos.
 */
#include "core/HoResourceManager.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "core/EStringBufferInstance.h"
#include "core/HoApplication.h"
#include "core/HoAtlasTexture.h"
#include "core/HoConfiguration.h"
#include "core/HoFont.h"
#include "core/HoGameInfo.h"
#include "core/HoSound.h"
#include "core/HoStringTable.h"
#include "core/HoTexture.h"
#include "core/HoVideo.h"
#include "platform/KGame.h"
#include "platform/KWindow.h"

namespace {

// The address of a thread_local char differs between live threads, so comparing tags tells whether
// two calls run on the same thread.
uint64_t currentThreadTag() {
  static thread_local char tag;
  return reinterpret_cast<uintptr_t>(&tag);
}

// A null name is hashed as empty text instead of being dereferenced.
uint32_t bucketOf(const char* text) { return hashString(text ? text : "") % HoResourceManager::kBucketCount; }

// Two nulls compare equal, and a null never equals a non-null name.
bool namesEqual(const char* a, const char* b) {
  if (a == b) return true;
  return a && b && std::strcmp(a, b) == 0;
}

// Waits while the game window exists and is not the active foreground window; false when the window was
// asked to quit during the wait. Only the thread that owns the window pumps its messages.
bool waitForActiveWindow(bool ownsWindow) {
  for (;;) {
    // With no game or no window yet, there is nothing to wait for.
    KWindow* window = g_game ? g_game->window : nullptr;
    if (!window || window->isForegroundActive()) return true;
    if (window->quitRequested()) return false;
    // Pumping lets the window take the focus change; any other thread only sleeps and polls.
    if (ownsWindow) window->pumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

// acquire compares against m_mainThread to decide whether a waiting load may pump the window's
// messages.
HoResourceManager::HoResourceManager(HoApplication* owner) : application(owner), m_mainThread(currentThreadTag()) {
  std::memset(m_buckets, 0, sizeof m_buckets);
  loopingSounds.setGrowBy(10);
  oneShotSounds.setGrowBy(10);
  // The buckets must be zeroed before this call, because getConfiguration inserts into them and
  // acquires the table at once.
  m_volumes = getConfiguration("data/sounds/volumes.cfg", true);
  m_volumes->valuePool.setGrowBy(50);
}

HoResourceManager::~HoResourceManager() {
  // Every resource in every bucket is released once before the table is cleared.
  for (int i = 0; i < kBucketCount; i++)
    for (HoResource* resource = m_buckets[i]; resource; resource = resource->bucketNext) resource->release(this);
  std::memset(m_buckets, 0, sizeof m_buckets);
  m_count = 0;
  m_head = m_tail = nullptr;
  loopingSounds.freeStorage();
  oneShotSounds.freeStorage();
  // Pools are emptied in reverse index order, and only after the resources above were released,
  // because the resource objects live in the pools.
  for (int i = HO_POOL_COUNT - 1; i >= 0; i--) {
    if (m_pools[i].producer) m_pools[i].destroy(m_pools[i].producer);
    m_pools[i] = HoResourcePool{};
  }
  for (int i = 0; i < m_pathPool.count; i++) ::operator delete(m_pathPool.data[i]);
  m_pathPool.freeStorage();
}

HoResourceManager* HoResourceManager::current() {
  HoApplication* app = HoApplication::instance();
  return app ? app->resourceManager : nullptr;
}

// insert pushes onto the bucket head, so the newest resource under a name is found first. The lock
// is recursive, so getters that already hold it can call this.
HoResource* HoResourceManager::findResource(const char* resourceName) {
  HostLockGuard guard(m_tableLock);
  for (HoResource* resource = m_buckets[bucketOf(resourceName)]; resource; resource = resource->bucketNext)
    if (namesEqual(resource->name, resourceName)) return resource;
  return nullptr;
}

// Duplicates are not checked. The resource goes first in its bucket and last in the creation list,
// and m_count counts insertions.
void HoResourceManager::insert(HoResource* resource) {
  HostLockGuard guard(m_tableLock);
  uint32_t bucket = bucketOf(resource->name);
  resource->bucketNext = m_buckets[bucket];
  m_buckets[bucket] = resource;
  m_count++;
  resource->creationNext = nullptr;
  if (m_tail) m_tail->creationNext = resource;
  else m_head = resource;
  m_tail = resource;
}

const char* HoResourceManager::storePath(const char* text) {
  HostLockGuard guard(m_tableLock);
  return m_pathPool.storeString(text);
}

// The int parameter is ignored. With requireTexture false, a resource of any kind under the name
// is returned. With it true, a non-texture is hidden by a new texture inserted in front of it.
HoTexture* HoResourceManager::getTexture(const char* resourceName, int, bool requireTexture) {
  HostLockGuard guard(m_tableLock);
  HoResource* found = findResource(resourceName);
  if (found && (!requireTexture || found->kind == HO_RESOURCE_TEXTURE)) return static_cast<HoTexture*>(found);
  HoTexture* texture = newResource<HoTexture>(HO_POOL_TEXTURES, resourceName, HO_RESOURCE_TEXTURE);
  texture->graphic = nullptr;
  texture->width = texture->height = 0;
  texture->path = storePath(texture->name);
  insert(texture);
  return texture;
}

HoAtlasTexture* HoResourceManager::getAtlasTexture(const char* resourceName) {
  HostLockGuard guard(m_tableLock);
  HoResource* found = findResource(resourceName);
  if (found && found->kind == HO_RESOURCE_ATLAS_TEXTURE) return static_cast<HoAtlasTexture*>(found);
  HoAtlasTexture* texture = newResource<HoAtlasTexture>(HO_POOL_ATLAS_TEXTURES, resourceName, HO_RESOURCE_ATLAS_TEXTURE);
  texture->clear();
  texture->info = nullptr;
  texture->path = storePath(texture->name);
  insert(texture);
  return texture;
}

HoConfiguration* HoResourceManager::getConfiguration(const char* resourceName, bool acquireNow) {
  HoConfiguration* configuration;
  {
    HostLockGuard guard(m_tableLock);
    // A resource under the name is returned whatever its kind.
    if (HoResource* found = findResource(resourceName)) return static_cast<HoConfiguration*>(found);
    configuration = newResource<HoConfiguration>(HO_POOL_CONFIGURATIONS, resourceName, HO_RESOURCE_CONFIGURATION);
    insert(configuration);
  }
  // Acquired after the insertion, outside the table lock: a load never runs under the table lock.
  if (acquireNow) acquire(configuration);
  return configuration;
}

HoFont* HoResourceManager::getFont(const char* resourceName) {
  HostLockGuard guard(m_tableLock);
  if (HoResource* found = findResource(resourceName)) return static_cast<HoFont*>(found);
  HoFont* font = newResource<HoFont>(HO_POOL_FONTS, resourceName, HO_RESOURCE_FONT);
  font->face = nullptr;
  insert(font);
  return font;
}

// Example: thread A raises the count from 0 to 1, tags the resource and loads outside the lock.
// Thread B then raises it to 2 and loops while the tag is A's. A nested acquire on the loading
// thread returns at once instead of waiting for itself.
void HoResourceManager::acquire(HoResource* resource) {
  if (!resource) return;
  const uint64_t self = currentThreadTag();
  {
    HostLockGuard guard(m_tableLock);
    resource->useCount++;
    if (resource->useCount > 1) {
      // A later user waits for a load still running on another thread.
      while (resource->loading.load(std::memory_order_acquire) &&
             resource->loadingThread.load(std::memory_order_relaxed) != self) {
        // Dropping the lock during the sleep lets other threads get, acquire and release while the
        // load finishes.
        m_tableLock.leave();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_tableLock.enter();
      }
      return;
    }
    resource->loadingThread.store(self, std::memory_order_relaxed);
    resource->loading.store(true, std::memory_order_release);
  }
  // Sounds load without waiting for the window. For other kinds, a quit request during the wait
  // skips the load, but the use count stays raised.
  if (resource->kind == HO_RESOURCE_SOUND || waitForActiveWindow(self == m_mainThread)) resource->acquireData(this);
  // Cleared even when the load was skipped, so that waiting acquirers are released.
  resource->loading.store(false, std::memory_order_release);
}

void HoResourceManager::release(HoResource* resource) {
  if (!resource) return;
  {
    HostLockGuard guard(m_tableLock);
    resource->useCount--;
    if (resource->useCount > 0) return;
    // A release without a matching acquire is clamped back to 0.
    if (resource->useCount < 0) resource->useCount = 0;
  }
  // The load lock is taken before the table lock again, the only order the two may be taken in.
  HostLockGuard load(resourceLoadLock());
  {
    // A new user that came in meanwhile keeps the data.
    HostLockGuard guard(m_tableLock);
    if (resource->useCount > 0) return;
  }
  // The recheck above ran under both locks, so no acquire can have started a new use before this
  // unload.
  resource->unload(this);
  resource->modificationTime = 0;
  resource->dataLoaded = false;
}

template <class F>
void HoResourceManager::forEachInUse(int resourceKind, F function) {
  for (HoResource* resource = firstResource(); resource; resource = resource->creationNext)
    if (resource->kind == resourceKind && resource->useCount > 0) function(resource);
}

// Use counts are left unchanged, so that reloadChanged finds exactly the same resources still in
// use.
void HoResourceManager::unloadTextures() {
  HostLockGuard load(resourceLoadLock());
  for (int kind : {HO_RESOURCE_ATLAS_TEXTURE, HO_RESOURCE_TEXTURE, HO_RESOURCE_FONT})
    forEachInUse(kind, [this](HoResource* resource) {
      resource->unload(this);
      resource->modificationTime = 0;
      resource->dataLoaded = false;
    });
}

// Data is loaded directly through acquireData, without changing use counts and without the window
// wait that acquire has.
void HoResourceManager::reloadChanged() {
  for (int kind : {HO_RESOURCE_TEXTURE, HO_RESOURCE_ATLAS_TEXTURE, HO_RESOURCE_FONT})
    forEachInUse(kind, [this](HoResource* resource) { resource->acquireData(this); });
}

// Every video resource is reached, whatever its use count.
void HoResourceManager::pauseVideos() {
  for (HoResource* resource = firstResource(); resource; resource = resource->creationNext)
    if (resource->kind == HO_RESOURCE_VIDEO) static_cast<HoVideo*>(resource)->pauseBySystem();
}

void HoResourceManager::resumeVideos() {
  for (HoResource* resource = firstResource(); resource; resource = resource->creationNext)
    if (resource->kind == HO_RESOURCE_VIDEO) static_cast<HoVideo*>(resource)->resumeFromSystem();
}

void HoResourceManager::releaseFinishedSounds() {
  if (!HoGameInfo::isRuntimeSoundLoading()) return;
  EArray<HoSound*, 0> finished;
  {
    HostLockGuard guard(m_tableLock);
    EArray<HoSound*, 0>* lists[2] = {&oneShotSounds, &loopingSounds};
    for (int l = 0; l < 2; l++) {
      EArray<HoSound*, 0>& list = *lists[l];
      for (int i = 0; i < list.count;) {
        HoSound* sound = list.data[i];
        // A sound is released only when it is held by scripts, not playing, and not a looping
        // non-music sound in the one-shot list.
        bool keep = (l == 0 && sound->isLooping() && !sound->isMusic()) || sound->isPlaying() ||
                    !sound->isHeldByScripts();
        if (keep) {
          i++;
          continue;
        }
        sound->setHeldByScripts(false);
        finished.add(sound);
        // i is not advanced, because removeAt shifts the next sound into slot i.
        list.removeAt(i);
      }
    }
  }
  // Released outside the table lock: an unload takes the load lock first.
  for (int i = 0; i < finished.count; i++) release(finished.data[i]);
}

void HoResourceManager::applyVolumes() {
  HostLockGuard guard(m_tableLock);
  for (int i = 0; i < loopingSounds.count; i++) {
    HoSound* sound = loopingSounds.data[i];
    // Only looping sounds that have a platform sound get their base volume again.
    if (sound->hasPlatformSound()) sound->applyVolume(application, sound->baseVolume());
  }
}

void HoResourceManager::stopAllSounds() {
  HostLockGuard guard(m_tableLock);
  for (int i = 0; i < loopingSounds.count; i++)
    if (loopingSounds.data[i]->hasPlatformSound()) loopingSounds.data[i]->stop();
  // The list is emptied without release(), so the sounds' use counts are left unchanged.
  loopingSounds.freeStorage();
}
