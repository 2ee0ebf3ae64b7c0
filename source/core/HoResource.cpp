#include "core/HoResource.h"

#include "core/HoStringTable.h"
#include "host/system/HostLock.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

HostLock& resourceLoadLock() {
  static HostLock lock;
  return lock;
}

void HoResource::init(HoResourceManager*, const char* resourceName, int resourceKind) {
  bucketNext = nullptr;
  creationNext = nullptr;
  name = HoStringTable::active()->intern(resourceName);
  path = name;
  useCount = 0;
  kind = resourceKind;
  modificationTime = 0;
  dataLoaded = false;
}

void HoResource::acquireData(HoResourceManager* manager) {
  int mode = getLoadMode();
  if (mode == 0) return;
  HostLockGuard guard(resourceLoadLock());
  if (mode == 1) {
    KResourceInfo info;
    char fullPath[260];
    bool found = path && queryResource(makeDataPath(path, fullPath), &info);
    int64_t time = found ? info.modificationTime : 0;
    // An unchanged time skips the load only when that time belongs to a load of a found file; a missing
    // file (time 0, as recorded before any load) never loads.
    if (time == modificationTime && (!found || dataLoaded)) return;
    modificationTime = time;
    dataLoaded = found;
  }
  load(manager);
}
