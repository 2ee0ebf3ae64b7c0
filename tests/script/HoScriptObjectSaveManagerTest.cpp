// The script-object save worker: stores queued from several threads while the objects keep changing are
// all written with the keys they had when queued, and objects learn of finished writes on the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/XMLDataStore.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptNames.h"
#include "script/HoScriptObjectSaveManager.h"
#include "support/TempFolder.h"

namespace {

// What the queuing code does: the object's keys copied into a store on the queuing thread.
HoScriptObjectSaveManager::Request requestFor(HoScriptObject* object, const std::string& folder) {
  HoScriptObjectSaveManager::Request request;
  request.storeName = object->name;
  request.folder = folder;
  request.object = object;
  request.store = std::make_shared<XMLDataStore>(object->name, folder.c_str());
  request.store->clear();
  for (int i = 0; i < object->properties.list.count; i++) {
    HoScriptVariable* property = object->properties.list.data[i];
    if (property->value->kind != EValueKind::Number) continue;
    request.store->setValue(property->name, ("1|" + std::to_string(static_cast<int>(property->value->number))).c_str());
  }
  return request;
}

int storedScore(const std::string& folder, const char* name) {
  XMLDataStore store(name, folder.c_str());
  if (!store.load()) return -1;
  return std::atoi(std::strchr(store.node.child("score").attribute("data").value(), '|') + 1);
}

// One producer: its own script context and objects, changed and queued over and over.
struct Producer {
  explicit Producer(const std::string& prefix) : script(nullptr, nullptr) {
    for (int i = 0; i < 6; i++) objects.push_back(script.getObject((prefix + std::to_string(i)).c_str()));
    last.assign(objects.size(), -1);
  }
  void run(const std::string& folder, int rounds) {
    for (int round = 0; round < rounds; round++) {
      const size_t which = static_cast<size_t>(round) % objects.size();
      HoScriptObject* object = objects[which];
      object->getProperty("score", true)->setNumber(static_cast<float>(round));
      object->getProperty("name", true)->setText(scriptIntern("changing"));
      if (HoScriptObjectSaveManager::instance()->enqueue(requestFor(object, folder))) last[which] = round;
    }
  }
  HoScriptContext script;
  std::vector<HoScriptObject*> objects;
  std::vector<int> last;
};

}  // namespace

TEST(ScriptObjectSaves, ConcurrentQueuesWriteTheLastKeysOfEveryObject) {
  TempFolder folder;
  Producer main("main_"), loader("loader_");
  std::thread second([&] { loader.run(folder.str(), 160); });
  // The main thread also applies finished writes between its changes, as frames do.
  for (int step = 0; step < 4; step++) {
    main.run(folder.str(), 40);
    HoScriptObjectSaveManager::instance()->applyFinished();
  }
  second.join();
  HoScriptObjectSaveManager::instance()->drain();
  EXPECT_EQ(HoScriptObjectSaveManager::instance()->pending(), 0u);

  for (Producer* producer : {&main, &loader}) {
    for (size_t i = 0; i < producer->objects.size(); i++) {
      HoScriptObject* object = producer->objects[i];
      SCOPED_TRACE(object->name);
      ASSERT_GE(producer->last[i], 0);
      EXPECT_EQ(storedScore(folder.str(), object->name), producer->last[i]);
    }
  }
  // Only the main thread's objects were told: "is_saved" is set where the writes were applied.
  for (HoScriptObject* object : main.objects) {
    EValue* saved = object->getProperty("is_saved", false);
    ASSERT_NE(saved, nullptr) << object->name;
    EXPECT_EQ(saved->number, 1.0f);
  }
}

TEST(ScriptObjectSaves, AnObjectThatGoesAwayIsNotToldButItsStoreIsWritten) {
  TempFolder folder;
  auto script = std::make_unique<HoScriptContext>(nullptr, nullptr);
  HoScriptObject* object = script->getObject("leaving");
  object->getProperty("score", true)->setNumber(7);
  ASSERT_TRUE(HoScriptObjectSaveManager::instance()->enqueue(requestFor(object, folder.str())));
  script.reset();  // the object's memory goes with its context
  HoScriptObjectSaveManager::instance()->drain();
  EXPECT_EQ(storedScore(folder.str(), "leaving"), 7);
}

TEST(ScriptObjectSaves, RequestsWithoutAWritableStoreAreRefused) {
  TempFolder folder;
  HoScriptContext script(nullptr, nullptr);
  HoScriptObject* object = script.getObject("refused");
  HoScriptObjectSaveManager::Request request = requestFor(object, folder.str());
  request.store = std::make_shared<XMLDataStore>("../refused", folder.str().c_str());
  EXPECT_FALSE(HoScriptObjectSaveManager::instance()->enqueue(request));
  request.store.reset();
  EXPECT_FALSE(HoScriptObjectSaveManager::instance()->enqueue(request));
  request = requestFor(object, folder.str());
  request.object = nullptr;
  EXPECT_FALSE(HoScriptObjectSaveManager::instance()->enqueue(request));
  HoScriptObjectSaveManager::instance()->drain();
  EXPECT_FALSE(std::filesystem::exists(folder / "refused_store.xml"));
}
