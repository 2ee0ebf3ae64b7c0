// Recursive lock for the engine's critical sections: the owning thread may enter again;
// every enter is paired with a leave.
#pragma once

#include <mutex>

class HostLock {
 public:
  HostLock() = default;
  HostLock(const HostLock&) = delete;
  HostLock& operator=(const HostLock&) = delete;

  void enter() { mutex.lock(); }
  bool tryEnter() { return mutex.try_lock(); }
  void leave() { mutex.unlock(); }

  // BasicLockable, for std::lock_guard and std::scoped_lock.
  void lock() { mutex.lock(); }
  bool try_lock() { return mutex.try_lock(); }
  void unlock() { mutex.unlock(); }

 private:
  std::recursive_mutex mutex;
};

// Enters a lock for the life of a block.
class HostLockGuard {
 public:
  explicit HostLockGuard(HostLock& lock) : held(lock) { held.enter(); }
  ~HostLockGuard() { held.leave(); }
  HostLockGuard(const HostLockGuard&) = delete;
  HostLockGuard& operator=(const HostLockGuard&) = delete;

 private:
  HostLock& held;
};
