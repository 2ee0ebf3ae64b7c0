// Base of every loadable resource, kept by name and use count in the resource manager's table.
#pragma once

#include <cstdint>

class HoResourceManager;

class HoResource {
 public:
  // Frees the back-end object that holds the loaded data; the base holds none.
  virtual void release(HoResourceManager*) {}
  // 0 never load, 1 load when the file's modification time changed since the last load, 2 always.
  virtual int getLoadMode() { return 1; }
  virtual void load(HoResourceManager* manager) = 0;
  virtual void unload(HoResourceManager* manager) = 0;

  void init(HoResourceManager* manager, const char* resourceName, int resourceKind);
  void acquireData(HoResourceManager* manager);

  HoResource* bucketNext = nullptr;
  HoResource* creationNext = nullptr;
  const char* name = nullptr;  // interned
  const char* path = nullptr;
  int16_t useCount = 0;
  int kind = 0;
  int64_t modificationTime = 0;
};
