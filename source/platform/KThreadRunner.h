// The record of one engine thread: started through threadEntry, which calls the entry function
// with the user pointer and the second integer and then sets the finished flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class KThreadRunner {
 public:
  using Entry = void (*)(void* user, int value);

  KThreadRunner() = default;
  // Waits for a thread that is still running.
  ~KThreadRunner();
  KThreadRunner(const KThreadRunner&) = delete;
  KThreadRunner& operator=(const KThreadRunner&) = delete;

  // Fills the record (second integer 0, finished clear) and starts the thread. A thread this record
  // started before is waited for first. False when the thread cannot be started.
  bool start(Entry function, void* userPointer);
  // Waits until the thread has ended; nothing when none was started.
  void join();
  bool isFinished() const { return finished.load(std::memory_order_acquire) != 0; }
  bool isRunning() const { return handle.joinable() && !isFinished(); }

  std::thread handle;
  Entry entry = nullptr;
  void* user = nullptr;
  int value = 0;
  std::atomic<uint8_t> finished{0};

 private:
  static void threadEntry(KThreadRunner* record);
};
