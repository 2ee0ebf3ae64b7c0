// Writes script objects to their data stores in the background: the script engine queues a request,
// whose store text was taken from the object on the queuing thread, and one worker thread writes the
// queued stores one after the other. The worker never reads a script object: whether a write finished
// reaches the object ("is_saved" := 1) on the main thread, when it applies the finished writes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/system/HostLock.h"
#include "platform/KThreadRunner.h"

class HoScriptContext;
class HoScriptObject;
class XMLDataStore;

class HoScriptObjectSaveManager {
 public:
  struct Request {
    uint8_t incrementRevision = 0;  // the store's save revision was raised by this save
    std::string storeName;          // the name part of "<folder>/<name>_store.xml"
    std::string folder;             // the store's folder (the game's state folder when empty)
    HoScriptObject* object = nullptr;
    // The object's keys as they were when the request was made, written into the store by the queuing
    // code ("is_saved" 0 and the save revision already in it).
    std::shared_ptr<XMLDataStore> store;
  };

  // The manager, created with its worker on first use; it lives until the process exits.
  static HoScriptObjectSaveManager* instance();
  // The manager when it was ever created, else null.
  static HoScriptObjectSaveManager* existing();

  virtual ~HoScriptObjectSaveManager();
  HoScriptObjectSaveManager(const HoScriptObjectSaveManager&) = delete;
  HoScriptObjectSaveManager& operator=(const HoScriptObjectSaveManager&) = delete;

  // Queues a copy of the request, its store rendered to text now. An equal request (object, revision flag,
  // folder, store name) still waiting takes the new text instead; one equal to the entry being written
  // with the same text is dropped. False when nothing was queued (also for a request without object or
  // store, or with a store name that cannot be a file name).
  bool enqueue(const Request& request);
  // True when the entry being written at this moment has the same object, revision flag, folder and
  // store name; waiting entries are not compared.
  bool isQueued(const Request& request);

  // Main thread: "is_saved" := 1 on the objects whose stores were written since the last call and that
  // have no later save queued.
  void applyFinished();
  // Waits until every queued store is written, then applies them (shutdown, before the objects go).
  void drain();
  // The objects of a script context that goes away: their finished writes are no longer applied.
  void forgetContext(HoScriptContext* context);
  // Entries waiting or being written.
  size_t pending();

  // Calls for the engine, doing nothing when no manager was ever made.
  static void applyFinishedWrites();
  static void drainQueue();
  static void contextDestroyed(HoScriptContext* context);

 private:
  HoScriptObjectSaveManager();
  static void workerEntry(void* user, int value);
  void workerLoop();

  struct Entry {
    uint8_t taken = 0;
    uint8_t incrementRevision = 0;
    std::string storeName, folder, path, text;
    HoScriptObject* object = nullptr;
    HoScriptContext* owner = nullptr;
  };
  struct Finished {
    HoScriptObject* object;
    HoScriptContext* owner;
    bool written;
  };

  std::deque<Entry> requests;
  std::vector<Finished> finished;
  KThreadRunner worker;
  HostLock lock;
  bool stop = false;
  std::condition_variable_any wakeUp;  // notified on every change of the list and of the stop flag
};
