// Enters a lock when made and leaves it when destroyed, so a lock taken in a block is released on
// every way out of the block.
#pragma once

#include "host/system/HostLock.h"

class KSysLockAutoRelease {
 public:
  explicit KSysLockAutoRelease(HostLock* lock) : criticalSection(lock) { criticalSection->enter(); }
  virtual ~KSysLockAutoRelease();
  KSysLockAutoRelease(const KSysLockAutoRelease&) = delete;
  KSysLockAutoRelease& operator=(const KSysLockAutoRelease&) = delete;

 private:
  HostLock* criticalSection;
};
