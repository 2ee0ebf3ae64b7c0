// The save-writer thread of a content: XML saves are turned into text on the main thread and queued here;
// the writer writes each as a save archive (a temporary file renamed over the target), newest first.
#include <chrono>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoScene.h"
#include "core/HoSaveFiles.h"
#include "game/HoContent.h"
#include "host/system/HostSystem.h"
#include "platform/KSystem.h"

namespace {

// Spare text buffers kept by a content: how many, and the largest kept.
constexpr size_t kSpareTexts = 64;
constexpr size_t kSpareTextCapacity = 8u << 20;

}  // namespace

void HoContent::queueZipData(ZipData* job) {
  if (!job) return;
  if (!writerStarted) startSaveWriter();
  {
    std::lock_guard<std::mutex> guard(saveQueueLock);
    for (int i = 0; i < saveQueue.count; i++) {
      ZipData* queued = saveQueue.data[i];
      if (queued && queued->path == job->path) {
        queued->text = std::move(job->text);
        queued->document = std::move(job->document);
        delete job;
        return;
      }
    }
    saveQueue.add(job);
  }
  saveQueueSignal.notify_all();
}

void HoContent::startSaveWriter() {
  if (writerStarted) return;
  writerStarted = 1;
  writerStop.store(0, std::memory_order_release);
  if (!saveWriter.start(&HoContent::saveWriterThread, this)) {
    logError("ERROR: the save writer of content %s cannot start", name ? name : "");
    writerStarted = 0;
  }
}

void HoContent::stopSaveWriter() {
  if (!writerStarted) return;
  {
    std::lock_guard<std::mutex> guard(saveQueueLock);
    writerStop.store(1, std::memory_order_release);
  }
  saveQueueSignal.notify_all();
  saveWriter.join();
  writerStarted = 0;
  // A writer that could not start leaves its jobs: they are written here.
  while (saveQueue.count > 0) {
    ZipData* job = saveQueue.removeAt(saveQueue.count - 1);
    if (job->text.empty()) job->text = HoSaveDocument::printDocument(job->document);
    if (!hoWriteSaveArchive(job->path.c_str(), job->text)) {
      saveWriteFailed.store(1, std::memory_order_release);
      saveWriteFailures.fetch_add(1, std::memory_order_acq_rel);
    }
    delete job;
  }
}

void HoContent::saveWriterThread(void* user, int) {
  HoContent* content = static_cast<HoContent*>(user);
  // The writer runs above the game's threads so that a save is on disk soon; where the system refuses
  // that, it keeps the normal priority.
  hostSetThreadPriority(HostThreadPriority::Highest);
  std::unique_lock<std::mutex> lock(content->saveQueueLock);
  for (;;) {
    if (content->saveQueue.count == 0) {
      // The stop request is honoured only with an empty queue: every job queued before it is written.
      if (content->writerStop.load(std::memory_order_acquire)) break;
      content->saveQueueSignal.wait_for(lock, std::chrono::milliseconds(100));
      continue;
    }
    ZipData* job = content->saveQueue.removeAt(content->saveQueue.count - 1);
    if (!job) continue;
    std::atomic<uint8_t>& flag = job->scene ? job->scene->saving : content->savingGlobal;
    flag.store(1, std::memory_order_release);
    content->jobsBeingWritten.fetch_add(1, std::memory_order_acq_rel);
    lock.unlock();
    if (job->text.empty()) job->text = HoSaveDocument::printDocument(job->document);
    if (!hoWriteSaveArchive(job->path.c_str(), job->text)) {
      logError("ERROR: the save writer could not write %s", job->path.c_str());
      content->saveWriteFailed.store(1, std::memory_order_release);
      content->saveWriteFailures.fetch_add(1, std::memory_order_acq_rel);
    }
    // A scene's text buffer is kept for a later save: its memory is not given back and mapped again.
    std::string spare;
    if (job->scene && job->text.capacity() <= kSpareTextCapacity) {
      spare = std::move(job->text);
      spare.clear();
    }
    delete job;
    lock.lock();
    if (spare.capacity() > std::string().capacity() && content->spareSaveTexts.size() < kSpareTexts)
      content->spareSaveTexts.push_back(std::move(spare));
    flag.store(0, std::memory_order_release);
    content->jobsBeingWritten.fetch_sub(1, std::memory_order_acq_rel);
    content->saveQueueSignal.notify_all();
  }
}

void HoContent::waitWhileSaving(HoScene* scene) {
  std::atomic<uint8_t>& flag = scene ? scene->saving : savingGlobal;
  if (!flag.load(std::memory_order_acquire)) return;
  logMessage("Tryed loading while saving: %s", scene ? (scene->fullName ? scene->fullName : "") : (name ? name : ""));
  std::unique_lock<std::mutex> lock(saveQueueLock);
  saveQueueSignal.wait(lock, [&flag] { return !flag.load(std::memory_order_acquire); });
}

void HoContent::takeSpareSaveText(std::string* text) {
  if (!text || text->capacity() > std::string().capacity()) return;
  std::lock_guard<std::mutex> guard(saveQueueLock);
  if (spareSaveTexts.empty()) return;
  text->swap(spareSaveTexts.back());
  spareSaveTexts.pop_back();
}

bool HoContent::isSaveWriterBusy() {
  std::lock_guard<std::mutex> guard(saveQueueLock);
  return saveQueue.count > 0 || jobsBeingWritten.load(std::memory_order_acquire) > 0;
}
