// Base of every loadable resource, kept by name and use count in the resource manager's table.
#pragma once

#include <atomic>
#include <cstdint>

class HoResourceManager;

// Resource kinds.
enum HoResourceKind {
  HO_RESOURCE_TEXTURE = 1,
  HO_RESOURCE_PARTICLE_SYSTEM = 2,
  HO_RESOURCE_SOUND = 3,
  HO_RESOURCE_VIDEO = 4,
  HO_RESOURCE_CONFIGURATION = 5,
  HO_RESOURCE_ATLAS_TEXTURE = 6,
  HO_RESOURCE_FONT = 7,
  HO_RESOURCE_SPINE_ATLAS = 8,
};

class HoResource {
 public:
  virtual ~HoResource() = default;
  // Frees the back-end object that holds the loaded data; the base holds none.
  virtual void release(HoResourceManager*) {}
  // 0 never load, 1 load when the file's modification time changed since the last load, 2 always.
  virtual int getLoadMode() { return 1; }
  virtual void load(HoResourceManager* manager) = 0;
  virtual void unload(HoResourceManager* manager) = 0;

  // Clears the links, interns the name (name and path are that text), use count 0, the kind, time 0.
  void init(HoResourceManager* manager, const char* resourceName, int resourceKind);
  // The load step of an acquire, under the resource load lock.
  void acquireData(HoResourceManager* manager);

  HoResource* bucketNext = nullptr;
  HoResource* creationNext = nullptr;
  const char* name = nullptr;  // interned
  const char* path = nullptr;
  int16_t useCount = 0;
  int kind = 0;
  int64_t modificationTime = 0;
  // Mode 1: the file was found and loaded since the last unload, so an equal time means unchanged
  // (a file whose time reads 0 still loads on its first use).
  bool dataLoaded = false;
  // Set while the first acquirer waits for the window or loads; other acquirers wait for it to clear.
  std::atomic<bool> loading{false};
  std::atomic<uint64_t> loadingThread{0};
};

// The process-wide resource load lock (recursive): a resource loads on whichever thread acquires it first.
class HostLock;
HostLock& resourceLoadLock();
