// The save-writer thread of a content: XML saves are turned into text on the main thread and queued here;
// the writer writes the files of one save folder together as its next set (core/HoSaveSet.h), and a file
// of no set as a save archive on its own (a temporary file renamed over the target), newest first.
#include <algorithm>
#include <chrono>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoScene.h"
#include "core/HoSaveFiles.h"
#include "core/HoSaveSet.h"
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
    // A file of a set waits until the set is closed: the writer never writes half of one save.
    if (!job->set.empty() && std::find(openSaveSets.begin(), openSaveSets.end(), job->set) == openSaveSets.end())
      openSaveSets.push_back(job->set);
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

void HoContent::closeSaveSet(const std::string& folder) {
  {
    std::lock_guard<std::mutex> guard(saveQueueLock);
    openSaveSets.erase(std::remove(openSaveSets.begin(), openSaveSets.end(), folder), openSaveSets.end());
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
  for (;;) {
    std::vector<ZipData*> jobs;
    {
      std::lock_guard<std::mutex> guard(saveQueueLock);
      jobs = takeSaveJobs(true);
    }
    if (jobs.empty()) break;
    writeSaveJobs(jobs);
    std::lock_guard<std::mutex> guard(saveQueueLock);
    finishSaveJobs(jobs);
  }
}

std::vector<ZipData*> HoContent::takeSaveJobs(bool stopping) {
  std::vector<ZipData*> jobs;
  // The newest job that can be written: one without a set, or one of a closed set (of any set once the
  // writer stops), which brings every queued file of its set.
  int pick = saveQueue.count - 1;
  for (; pick >= 0; pick--) {
    const ZipData* job = saveQueue.data[pick];
    if (!job || job->set.empty() || stopping ||
        std::find(openSaveSets.begin(), openSaveSets.end(), job->set) == openSaveSets.end())
      break;
  }
  if (pick < 0) return jobs;
  ZipData* picked = saveQueue.removeAt(pick);
  if (!picked) return jobs;
  jobs.push_back(picked);
  if (!picked->set.empty())
    for (int i = saveQueue.count - 1; i >= 0; i--)
      if (saveQueue.data[i] && saveQueue.data[i]->set == picked->set) jobs.push_back(saveQueue.removeAt(i));
  if (stopping) openSaveSets.erase(std::remove(openSaveSets.begin(), openSaveSets.end(), picked->set), openSaveSets.end());
  for (ZipData* job : jobs) (job->scene ? job->scene->saving : savingGlobal).store(1, std::memory_order_release);
  jobsBeingWritten.fetch_add(static_cast<uint32_t>(jobs.size()), std::memory_order_acq_rel);
  return jobs;
}

void HoContent::writeSaveJobs(std::vector<ZipData*>& jobs) {
  for (ZipData* job : jobs)
    if (job->text.empty()) job->text = HoSaveDocument::printDocument(job->document);
  const std::string& set = jobs.front()->set;
  bool written = false;
  if (set.empty()) {
    written = hoWriteSaveArchive(jobs.front()->path.c_str(), jobs.front()->text);
  } else {
    std::vector<HoSaveSetFile> files;
    for (const ZipData* job : jobs)
      if (job->path.size() > set.size() + 1 && job->path.compare(0, set.size() + 1, set + "/") == 0)
        files.push_back(HoSaveSetFile{job->path.substr(set.size() + 1), &job->text});
    // The content's file first, then the others by name: every save is written in the same order.
    std::sort(files.begin(), files.end(), [](const HoSaveSetFile& a, const HoSaveSetFile& b) {
      const bool globalA = a.name == "global.sav", globalB = b.name == "global.sav";
      return globalA != globalB ? globalA : a.name < b.name;
    });
    written = files.size() == jobs.size() && hoWriteSaveSet(set, files);
  }
  if (!written) {
    logError("ERROR: the save writer could not write %s", set.empty() ? jobs.front()->path.c_str() : set.c_str());
    saveWriteFailed.store(1, std::memory_order_release);
    saveWriteFailures.fetch_add(1, std::memory_order_acq_rel);
  }
}

void HoContent::finishSaveJobs(std::vector<ZipData*>& jobs) {
  for (ZipData* job : jobs) {
    // A scene's text buffer is kept for a later save: its memory is not given back and mapped again.
    if (job->scene && job->text.capacity() <= kSpareTextCapacity && job->text.capacity() > std::string().capacity() &&
        spareSaveTexts.size() < kSpareTexts) {
      job->text.clear();
      spareSaveTexts.push_back(std::move(job->text));
    }
    (job->scene ? job->scene->saving : savingGlobal).store(0, std::memory_order_release);
    delete job;
  }
  jobsBeingWritten.fetch_sub(static_cast<uint32_t>(jobs.size()), std::memory_order_acq_rel);
  jobs.clear();
}

void HoContent::saveWriterThread(void* user, int) {
  HoContent* content = static_cast<HoContent*>(user);
  // The writer runs above the game's threads so that a save is on disk soon; where the system refuses
  // that, it keeps the normal priority.
  hostSetThreadPriority(HostThreadPriority::Highest);
  std::unique_lock<std::mutex> lock(content->saveQueueLock);
  for (;;) {
    const bool stopping = content->writerStop.load(std::memory_order_acquire);
    std::vector<ZipData*> jobs = content->takeSaveJobs(stopping);
    if (jobs.empty()) {
      // The stop request is honoured only with an empty queue: every job queued before it is written.
      if (stopping && content->saveQueue.count == 0) break;
      content->saveQueueSignal.wait_for(lock, std::chrono::milliseconds(100));
      continue;
    }
    lock.unlock();
    content->writeSaveJobs(jobs);
    lock.lock();
    content->finishSaveJobs(jobs);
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
