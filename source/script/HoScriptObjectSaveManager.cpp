/*
 * Runs the single background writer of script object stores. instance creates the manager once and
 * publishes it through an atomic pointer, which existing reads. enqueue renders the store to text
 * and appends an entry under the lock. The worker takes the front entry, writes it with the lock
 * released, then records a Finished entry; on the script thread, applyFinished turns that record
 * into "is_saved" 1. forgetContext cuts the object links of a context that goes away, and the
 * destructor lets the worker write everything still queued before it exits.
 */
#include "script/HoScriptObjectSaveManager.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "core/HoSaveFiles.h"
#include "core/KSysLockAutoRelease.h"
#include "core/XMLDataStore.h"
#include "platform/KSystem.h"
#include "script/HoScriptObject.h"

namespace {

std::atomic<HoScriptObjectSaveManager*> g_manager{nullptr};

constexpr auto kIdlePoll = std::chrono::milliseconds(100);

}  // namespace

HoScriptObjectSaveManager* HoScriptObjectSaveManager::instance() {
  static std::once_flag made;
  // Destroyed at process exit, which stops the worker after it wrote what is queued.
  static std::unique_ptr<HoScriptObjectSaveManager> manager;
  // call_once makes concurrent first uses create a single manager, and the release store lets
  // existing, which takes no lock, see it only once it is fully built.
  std::call_once(made, [] {
    manager.reset(new HoScriptObjectSaveManager());
    g_manager.store(manager.get(), std::memory_order_release);
  });
  return manager.get();
}

HoScriptObjectSaveManager* HoScriptObjectSaveManager::existing() { return g_manager.load(std::memory_order_acquire); }

HoScriptObjectSaveManager::HoScriptObjectSaveManager() {
  worker.start(&HoScriptObjectSaveManager::workerEntry, this);
}

HoScriptObjectSaveManager::~HoScriptObjectSaveManager() {
  {
    KSysLockAutoRelease guard(&lock);
    // stop is set under the lock, so the worker's wait predicate cannot miss it between its check
    // and its sleep.
    stop = true;
  }
  wakeUp.notify_all();
  // join returns only after the loop has emptied the queue, because the loop writes the remaining
  // entries before it looks at stop.
  worker.join();
  g_manager.store(nullptr, std::memory_order_release);
  requests.clear();
  finished.clear();
}

void HoScriptObjectSaveManager::workerEntry(void* user, int) {
  static_cast<HoScriptObjectSaveManager*>(user)->workerLoop();
}

bool HoScriptObjectSaveManager::isQueued(const Request& request) {
  KSysLockAutoRelease guard(&lock);
  // Only the front entry can be taken, since the worker always works on requests.front().
  if (requests.empty() || !requests.front().taken) return false;
  const Entry& taken = requests.front();
  return taken.object == request.object && taken.incrementRevision == request.incrementRevision &&
         taken.folder == request.folder && taken.storeName == request.storeName;
}

bool HoScriptObjectSaveManager::enqueue(const Request& request) {
  if (!request.object || !request.store || !request.store->root) return false;
  if (request.store->path.empty()) {
    logError("ERROR: the store '%s' cannot be written", request.storeName.c_str());
    return false;
  }
  Entry entry;
  entry.incrementRevision = request.incrementRevision;
  entry.storeName = request.storeName;
  entry.folder = request.folder;
  entry.path = request.store->path;
  // The text is rendered here, on the calling thread and outside the lock, so the worker never
  // touches the store or the object.
  entry.text = request.store->renderForSave();
  entry.object = request.object;
  entry.owner = request.object->owner;
  {
    KSysLockAutoRelease guard(&lock);
    auto equal = [&entry](const Entry& queued) {
      return queued.object == entry.object && queued.incrementRevision == entry.incrementRevision &&
             queued.folder == entry.folder && queued.storeName == entry.storeName;
    };
    // An equal request still waiting is queued once: it takes the newer keys.
    for (Entry& queued : requests) {
      if (!queued.taken && equal(queued)) {
        // For example, two saves of the same object, folder and name made before the worker
        // reaches the first leave one entry, holding the second save's text.
        queued.text = std::move(entry.text);
        return true;
      }
    }
    // The entry being written already holds these very keys: nothing would change.
    if (!requests.empty() && requests.front().taken && equal(requests.front()) && requests.front().text == entry.text)
      return false;
    requests.push_back(std::move(entry));
  }
  wakeUp.notify_all();
  return true;
}

void HoScriptObjectSaveManager::workerLoop() {
  std::unique_lock<HostLock> held(lock);
  for (;;) {
    if (!requests.empty()) {
      Entry& entry = requests.front();
      // taken marks the entry being written: from now on enqueue no longer replaces its text, and
      // isQueued compares against it.
      entry.taken = 1;
      // The copies let the write run without the lock, during which enqueue and forgetContext may
      // change the queue.
      const std::string path = entry.path, text = entry.text;
      held.unlock();
      const bool written = XMLDataStore::writeStoreFile(path, text);
      held.lock();
      // The front entry is read again after relocking, so a forgetContext that ran during the
      // write leaves a null object here.
      finished.push_back(Finished{requests.front().object, requests.front().owner, written});
      requests.pop_front();
      // The notify also wakes drain, which waits for the queue to become empty.
      wakeUp.notify_all();
      continue;
    }
    // Everything queued before the stop is written first.
    if (stop) break;
    // The timed wait checks again every 100 ms even without a notification.
    wakeUp.wait_for(held, kIdlePoll, [this] { return stop || !requests.empty(); });
  }
}

void HoScriptObjectSaveManager::applyFinished() {
  std::vector<Finished> done;
  {
    KSysLockAutoRelease guard(&lock);
    // Swapping under the lock takes every finished record at once and leaves an empty list for the
    // worker.
    done.swap(finished);
    // An object with a later save still queued is not saved yet.
    for (Finished& write : done)
      for (const Entry& queued : requests)
        if (queued.object == write.object) write.written = false;
  }
  for (const Finished& write : done) {
    // A null object is one whose context was forgotten.
    if (!write.object || !write.written) continue;
    if (EValue* saved = write.object->getProperty("is_saved", true)) saved->setNumber(1);
  }
}

void HoScriptObjectSaveManager::drain() {
  {
    std::unique_lock<HostLock> held(lock);
    // The queue becomes empty only after its last entry was written and its Finished record
    // pushed, so applyFinished then sees every write.
    wakeUp.wait(held, [this] { return requests.empty(); });
  }
  applyFinished();
}

void HoScriptObjectSaveManager::forgetContext(HoScriptContext* context) {
  KSysLockAutoRelease guard(&lock);
  for (Entry& entry : requests)
    if (entry.owner == context) entry.object = nullptr, entry.owner = nullptr;
  for (Finished& write : finished)
    if (write.owner == context) write.object = nullptr, write.owner = nullptr;
}

size_t HoScriptObjectSaveManager::pending() {
  KSysLockAutoRelease guard(&lock);
  return requests.size();
}

void HoScriptObjectSaveManager::applyFinishedWrites() {
  if (HoScriptObjectSaveManager* manager = existing()) manager->applyFinished();
}

void HoScriptObjectSaveManager::drainQueue() {
  if (HoScriptObjectSaveManager* manager = existing()) manager->drain();
}

void HoScriptObjectSaveManager::contextDestroyed(HoScriptContext* context) {
  if (HoScriptObjectSaveManager* manager = existing()) manager->forgetContext(context);
}
