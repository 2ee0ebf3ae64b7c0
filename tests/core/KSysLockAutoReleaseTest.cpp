/*
 * Checks that the auto-release guard holds a lock for its whole block and lets go of it on both an
 * early and a normal return, probing the lock from a second thread.
 */
#include "core/KSysLockAutoRelease.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The probe runs on a new thread, so a hold by the calling thread shows as a failed tryEnter.
bool otherThreadCanEnter(HostLock& lock) {
  bool entered = false;
  std::thread([&] {
    entered = lock.tryEnter();
    if (entered) lock.leave();
  }).join();
  return entered;
}

int guardedEarlyReturn(HostLock& lock, bool early, bool* heldInside) {
  KSysLockAutoRelease guard(&lock);
  *heldInside = !otherThreadCanEnter(lock);
  if (early) return 1;
  return 2;
}

}  // namespace

TEST(KSysLockAutoRelease, HoldsTheLockForTheBlockAndReleasesItOnEveryWayOut) {
  HostLock lock;
  for (bool early : {true, false}) {
    bool heldInside = false;
    guardedEarlyReturn(lock, early, &heldInside);
    EXPECT_TRUE(heldInside);
    EXPECT_TRUE(otherThreadCanEnter(lock));
  }
}
