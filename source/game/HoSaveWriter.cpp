// The save writer (game/HoSaveWriter.h).
#include "game/HoSaveWriter.h"

#include <algorithm>
#include <chrono>

#include "SceneObjects/HoSaveDocument.h"
#include "SceneObjects/HoScene.h"
#include "core/HoSaveFiles.h"
#include "core/HoSaveSet.h"
#include "host/system/HostSystem.h"
#include "platform/KSystem.h"

namespace {

// Spare text buffers kept by a writer: how many, and the largest kept.
constexpr size_t kSpareTexts = 64;
constexpr size_t kSpareTextCapacity = 8u << 20;

}  // namespace

void HoSaveWriter::queue(ZipData* job) {
  if (!job) return;
  {
    std::lock_guard<std::mutex> guard(lock);
    // A file of a set waits until the set is closed: the writer never writes half of one save.
    if (!job->set.empty() && std::find(openSets.begin(), openSets.end(), job->set) == openSets.end())
      openSets.push_back(job->set);
    for (int i = 0; i < jobQueue.count; i++) {
      ZipData* queued = jobQueue.data[i];
      if (queued && queued->path == job->path) {
        queued->text = std::move(job->text);
        queued->document = std::move(job->document);
        delete job;
        return;
      }
    }
    jobQueue.add(job);
  }
  signal.notify_all();
}

void HoSaveWriter::closeSet(const std::string& folder) {
  {
    std::lock_guard<std::mutex> guard(lock);
    openSets.erase(std::remove(openSets.begin(), openSets.end(), folder), openSets.end());
  }
  signal.notify_all();
}

void HoSaveWriter::start(const char* owner) {
  if (started) return;
  started = 1;
  stopRequested.store(0, std::memory_order_release);
  if (!thread.start(&HoSaveWriter::threadMain, this)) {
    logError("ERROR: the save writer of content %s cannot start", owner ? owner : "");
    started = 0;
  }
}

void HoSaveWriter::stop() {
  if (!started) return;
  {
    std::lock_guard<std::mutex> guard(lock);
    stopRequested.store(1, std::memory_order_release);
  }
  signal.notify_all();
  thread.join();
  started = 0;
  // A writer that could not start leaves its jobs: they are written here.
  while (writeNextJobs(true)) {
  }
}

bool HoSaveWriter::writeNext() { return writeNextJobs(false); }

bool HoSaveWriter::writeNextJobs(bool stopping) {
  std::vector<ZipData*> jobs;
  {
    std::lock_guard<std::mutex> guard(lock);
    jobs = takeJobs(stopping);
  }
  if (jobs.empty()) return false;
  writeJobs(jobs);
  {
    std::lock_guard<std::mutex> guard(lock);
    finishJobs(jobs);
  }
  signal.notify_all();
  return true;
}

std::vector<ZipData*> HoSaveWriter::takeJobs(bool stopping) {
  std::vector<ZipData*> jobs;
  // The newest job that can be written: one without a set, or one of a closed set (of any set once the
  // writer stops), which brings every queued file of its set.
  int pick = jobQueue.count - 1;
  for (; pick >= 0; pick--) {
    const ZipData* job = jobQueue.data[pick];
    if (!job || job->set.empty() || stopping ||
        std::find(openSets.begin(), openSets.end(), job->set) == openSets.end())
      break;
  }
  if (pick < 0) return jobs;
  ZipData* picked = jobQueue.removeAt(pick);
  if (!picked) return jobs;
  jobs.push_back(picked);
  if (!picked->set.empty())
    for (int i = jobQueue.count - 1; i >= 0; i--)
      if (jobQueue.data[i] && jobQueue.data[i]->set == picked->set) jobs.push_back(jobQueue.removeAt(i));
  if (stopping) openSets.erase(std::remove(openSets.begin(), openSets.end(), picked->set), openSets.end());
  for (ZipData* job : jobs) (job->scene ? job->scene->saving : savingGlobal).store(1, std::memory_order_release);
  jobsBeingWritten.fetch_add(static_cast<uint32_t>(jobs.size()), std::memory_order_acq_rel);
  return jobs;
}

void HoSaveWriter::writeJobs(std::vector<ZipData*>& jobs) {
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
    failed.store(1, std::memory_order_release);
    failureCount.fetch_add(1, std::memory_order_acq_rel);
  }
}

void HoSaveWriter::finishJobs(std::vector<ZipData*>& jobs) {
  for (ZipData* job : jobs) {
    // A scene's text buffer is kept for a later save: its memory is not given back and mapped again.
    if (job->scene && job->text.capacity() <= kSpareTextCapacity && job->text.capacity() > std::string().capacity() &&
        spareTexts.size() < kSpareTexts) {
      job->text.clear();
      spareTexts.push_back(std::move(job->text));
    }
    (job->scene ? job->scene->saving : savingGlobal).store(0, std::memory_order_release);
    delete job;
  }
  jobsBeingWritten.fetch_sub(static_cast<uint32_t>(jobs.size()), std::memory_order_acq_rel);
  jobs.clear();
}

void HoSaveWriter::threadMain(void* user, int) {
  HoSaveWriter* writer = static_cast<HoSaveWriter*>(user);
  // The writer runs above the game's threads so that a save is on disk soon; where the system refuses
  // that, it keeps the normal priority.
  hostSetThreadPriority(HostThreadPriority::Highest);
  std::unique_lock<std::mutex> guard(writer->lock);
  for (;;) {
    const bool stopping = writer->stopRequested.load(std::memory_order_acquire);
    std::vector<ZipData*> jobs = writer->takeJobs(stopping);
    if (jobs.empty()) {
      // The stop request is honoured only with an empty queue: every job queued before it is written.
      if (stopping && writer->jobQueue.count == 0) break;
      writer->signal.wait_for(guard, std::chrono::milliseconds(100));
      continue;
    }
    guard.unlock();
    writer->writeJobs(jobs);
    guard.lock();
    writer->finishJobs(jobs);
    writer->signal.notify_all();
  }
}

void HoSaveWriter::flush() {
  if (!started) return;
  std::unique_lock<std::mutex> guard(lock);
  signal.wait(guard, [this] { return jobQueue.count == 0 && jobsBeingWritten.load(std::memory_order_acquire) == 0; });
}

void HoSaveWriter::waitWhileSaving(HoScene* scene, const char* owner) {
  std::atomic<uint8_t>& flag = scene ? scene->saving : savingGlobal;
  if (!flag.load(std::memory_order_acquire)) return;
  logMessage("Tryed loading while saving: %s", scene ? (scene->fullName ? scene->fullName : "") : (owner ? owner : ""));
  std::unique_lock<std::mutex> guard(lock);
  signal.wait(guard, [&flag] { return !flag.load(std::memory_order_acquire); });
}

void HoSaveWriter::takeSpareText(std::string* text) {
  if (!text || text->capacity() > std::string().capacity()) return;
  std::lock_guard<std::mutex> guard(lock);
  if (spareTexts.empty()) return;
  text->swap(spareTexts.back());
  spareTexts.pop_back();
}

bool HoSaveWriter::isBusy() {
  std::lock_guard<std::mutex> guard(lock);
  return jobQueue.count > 0 || jobsBeingWritten.load(std::memory_order_acquire) > 0;
}
