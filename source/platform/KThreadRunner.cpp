#include "platform/KThreadRunner.h"

#include <system_error>

#include "platform/KSystem.h"

KThreadRunner::~KThreadRunner() { join(); }

bool KThreadRunner::start(Entry function, void* userPointer) {
  join();
  entry = function;
  user = userPointer;
  value = 0;
  finished.store(0, std::memory_order_release);
  // The library reports a failed start only by throwing; this is the one place it is caught.
  try {
    handle = std::thread(threadEntry, this);
  } catch (const std::system_error& error) {
    logError("System: cannot start a thread (%s), FAILED", error.what());
    finished.store(1, std::memory_order_release);
    return false;
  }
  return true;
}

void KThreadRunner::join() {
  if (!handle.joinable()) return;
  if (handle.get_id() == std::this_thread::get_id())
    handle.detach();  // a thread cannot wait for itself
  else
    handle.join();
}

void KThreadRunner::threadEntry(KThreadRunner* record) {
  if (record->entry) record->entry(record->user, record->value);
  record->finished.store(1, std::memory_order_release);
}
