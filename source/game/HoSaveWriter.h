// The save writer of a content: XML saves are turned into text on the main thread and queued here; the
// writer's thread writes the files of one save folder together as its next set (core/HoSaveSet.h), and a
// file of no set as a save archive on its own (a temporary file renamed over the target), newest first.
// Its queue, lock and thread are its own: the main thread reaches them only through these calls.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/EArray.h"
#include "platform/KThreadRunner.h"

class HoScene;
struct ZipData;

class HoSaveWriter {
 public:
  HoSaveWriter() = default;
  // Stops the writer: every queued job is written first.
  ~HoSaveWriter() { stop(); }
  HoSaveWriter(const HoSaveWriter&) = delete;
  HoSaveWriter& operator=(const HoSaveWriter&) = delete;

  // Starts the writer thread (once); `owner` names the content in the log.
  void start(const char* owner);
  // Ends the writer once every queued job is written (the files of sets still open too); the jobs of a
  // writer that could not start are written here.
  void stop();
  bool isStarted() const { return started != 0; }
  // Takes the job (starting no thread); a queued job of the same path gets its text instead.
  void queue(ZipData* job);
  // The writer may take the files of the folder's set (queued files of a set wait until it is closed).
  void closeSet(const std::string& folder);
  // Without the thread: writes the next job that can be written (one file, or one closed set); false
  // when there is none.
  bool writeNext();
  // Waits until every job queued so far is written; nothing when the writer never started.
  void flush();
  // Waits while the writer writes the global document (`scene` null) or the scene's file; `owner` names
  // the content in the log.
  void waitWhileSaving(HoScene* scene, const char* owner);
  // Whether a job waits or is being written.
  bool isBusy();
  // An emptied text buffer of a written job (its memory kept), swapped into `text` when `text` has none.
  void takeSpareText(std::string* text);
  // Set when a job could not be written, until cleared (when the failure is published to the scripts).
  bool hasFailed() const { return failed.load(std::memory_order_relaxed) != 0; }
  void clearFailed() { failed.store(0, std::memory_order_release); }
  // Saves that could not be written: the writer's jobs and those counted here (binary saves).
  uint32_t failures() const { return failureCount.load(std::memory_order_acquire); }
  void countFailure() { failureCount.fetch_add(1, std::memory_order_acq_rel); }

 private:
  static void threadMain(void* writer, int);
  // Under the queue lock: the jobs written next (the newest writable job with every queued file of its set;
  // with `stopping`, of open sets too), marked as being saved; none when nothing can be written.
  std::vector<ZipData*> takeJobs(bool stopping);
  // Without the lock: writes them (one file, or one set); a failure is logged and counted.
  void writeJobs(std::vector<ZipData*>& jobs);
  // Under the lock: their marks cleared, their scene texts kept as spares, the jobs deleted.
  void finishJobs(std::vector<ZipData*>& jobs);
  // Takes, writes and finishes the next jobs without the thread; false when there were none.
  bool writeNextJobs(bool stopping);

  std::mutex lock;
  std::condition_variable signal;
  EArray<ZipData*, 0> jobQueue;
  // Save folders whose set is still being queued (closeSet not yet called).
  std::vector<std::string> openSets;
  KThreadRunner thread;
  uint8_t started = 0;
  std::atomic<uint8_t> stopRequested{0};
  std::atomic<uint8_t> savingGlobal{0};
  std::atomic<uint32_t> jobsBeingWritten{0};
  // Text buffers of written jobs, emptied, for the next save's scene texts (under the queue lock).
  std::vector<std::string> spareTexts;
  std::atomic<uint8_t> failed{0};
  std::atomic<uint32_t> failureCount{0};
};
